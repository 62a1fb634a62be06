#include <initializer_list>

#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::dialogs {
namespace {

struct HelpLine {
  int row;
  const char* text;
};

struct HelpPage {
  tui::Rect window;
  int text_col;
  std::initializer_list<HelpLine> lines;
};

const HelpPage kAddingTextFiles{{2, 6, 78, 17},
                                4,
                                {
                                    {7, "From 1 to 250 text files can be combined into a single executable file."},
                                    {8, "If the executable contains more than 1 file, a Menu of all the contained"},
                                    {9, "files will be presented. When a file is displayed, it can be browsed,"},
                                    {10, "searched, printed or copied to disk. Printing and copying can be disabled"},
                                    {11, "on a per file basis. Each file is compressed as it is added, which"},
                                    {12, "effectively encrypts the data. The final executable has an Anti-Virus"},
                                    {13, "check which will display a warning message if the file has been altered."},
                                    {15, "No line can exceed 80 characters and the maximum number of lines in any"},
                                    {16, "file cannot exceed 790."},
                                }};

const HelpPage kAddingHyperText{{3, 8, 78, 16},
                                5,
                                {
                                    {9, "To add HyperText to a text file, mark the beginning and end of the word"},
                                    {10, "or phrase (max 30 characters and spaces) with the | symbol e.g. |Button|"},
                                    {11, "Then use the HyperText Utility to define the material to display. Make"},
                                    {12, "sure that the Button you enter is identical in spelling to the word or"},
                                    {13, "phrase you have marked in the text file."},
                                    {15, "Note that only one HyperText Button can appear on a line."},
                                }};

const HelpPage kEditingFileList{{2, 5, 78, 21},
                                4,
                                {
                                    {6, "The format of a filelist is :"},
                                    {8, "  /Mmenuentry1 /Ffullfilename1 /Y 14 1 0 7"},
                                    {9, "  /Mmenuentry2 /Ffullfilename2 /N 14 1 0 7"},
                                    {11, "The first parameter is /M followed by an entry of up to 40 characters"},
                                    {12, "which will appear on the menu. Then a space and /F followed by the"},
                                    {13, "complete filename then /Y or /N to indicate whether printing is allowed."},
                                    {14, "The next four parameters control the colors. First is the text color,"},
                                    {15, "then background color of the document, then the Information bar text and"},
                                    {16, "Information bar background. Color parameters may be omitted and defaults"},
                                    {17, "14 1 0 7 will be used (yellow text on blue background. Information bar"},
                                    {18, "is black text on grey background).  /M  /F and /Y or /N must be stated."},
                                    {20, "To compile the list, use the Menu option Compile File List."},
                                }};

void ShowPage(Console& con, const HelpPage& page) {
  const uint8_t attr = platform::Attr(platform::kBlack, platform::kLightGray);
  tui::Window box(con, page.window, tui::Border::kDouble, attr);
  for (const HelpLine& line : page.lines) tui::WriteAt(con, page.text_col, line.row, line.text, attr);
  WaitAnyKey(con);
  box.Remove();
}

}  // namespace

void ShowHelpTopic(Console& con, int topic) {
  switch (topic) {
    case 5: AsciiChart(con); break;
    case 21: ShowPage(con, kAddingTextFiles); break;
    case 22: ShowPage(con, kAddingHyperText); break;
    case 23: ShowPage(con, kEditingFileList); break;
    default: break;  // the editor shows its own pages (1 to 4); other numbers have no page
  }
}

}  // namespace scv::dialogs
