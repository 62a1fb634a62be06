/*
 * Keeps the reader's key list for each variant and presents it in two forms: a framed box over the
 * document and the usage text of the program. Both take their lines from ViewerHelpLines, so a
 * change there reaches both, but the box has a fixed size that must be kept in step with it.
 */
#include "viewer/help_box.h"

#include "platform/cp437.h"
#include "platform/exit_codes.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::viewer {

std::vector<std::string> ViewerHelpLines(Variant variant) {
  // \x18 and \x19 are the up and down arrows of code page 437.
  const std::string scroll = "Scroll            -   \x18\x19 PgUp PgDn Home End";
  if (variant == Variant::kHyperText)
    return {"Quit              -   Q",
            scroll,
            "HyperText         -   H      [if visible]",
            "Goto Line#        -   G",
            "Find              -   F",
            "Find Next         -   N",
            "Print Screen      -   P      [if enabled]",
            "Print All         -   Alt-P  [if enabled]",
            "Print to Disk     -   Alt-D  [if enabled]",
            "More Information  -   M"};
  return {"Quit              -   Q",
          scroll,
          "Goto Line#        -   G",
          "Find              -   F",
          "Find Next         -   N",
          "Print Screen      -   P        [if enabled]",
          "Print All         -   Alt-P    [if enabled]",
          "Print to Disk     -   Alt-D    [if enabled]",
          "More Information  -   M"};
}

void ViewerHelpBox(Console& con, Variant variant, uint8_t attr) {
  const std::vector<std::string> lines = ViewerHelpLines(variant);
  // The frame's last row follows from the number of lines: ten from row 8 end at 17, nine at 16. A
  // line added to a list needs this row moved down too.
  const int bottom = variant == Variant::kHyperText ? 18 : 17;
  tui::Window box(con, tui::Rect{17, 7, 63, bottom}, tui::Border::kDouble, attr);
  int row = 8;
  for (const std::string& line : lines) tui::WriteAt(con, 19, row++, line, attr);
  // The key's value is dropped, so a Q here closes only the box. The window lives until the
  // function returns, which keeps it on the screen during the wait.
  con.ReadKey();
}

std::string ViewerUsage(Variant variant, const std::string& program_name) {
  std::string text = "Usage: " + program_name +
                     " [--help | --text [N]]\n\n"
                     "An executable text file: started without options it shows its documents in the\n"
                     "terminal, which must be at least 80 columns by 25 rows. Other arguments are\n"
                     "ignored. A file of several documents opens with their menu: the arrow keys or a\n"
                     "pick's first letter to choose, Enter to open it, Esc to end.\n\n"
                     "When its output is no terminal (a file, a pipe), or with --text, it writes its\n"
                     "documents as text in the locale's encoding, as a print has them: several each\n"
                     "under a line with its pick, in menu order; --text N writes document N alone.\n"
                     "A document whose author has not allowed copying is not written (exit code 1).\n\n"
                     "Keys in a document:\n";
  // The lines are in code page 437 for the screen; the usage text is UTF-8, so each is converted.
  for (const std::string& line : ViewerHelpLines(variant)) text += "  " + platform::Cp437ToUtf8(line) + "\n";
  // F1 is not in the shared list, so it is added here.
  text += "  Help              -   F1\n\n";
  return text + platform::kExitCodeTable;
}

}  // namespace scv::viewer
