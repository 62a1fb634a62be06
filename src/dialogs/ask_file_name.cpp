/*
 * Asks for a file name in a small window and, where the caller offers it, opens the directory
 * picker when the field is left blank. PickFile takes the drive-change setting from the console's
 * services, so AskFileName stores it there before anything else, and it stays for later calls of
 * PickFile.
 */
#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/file_picker.h"
#include "tui/line_input.h"
#include "tui/window.h"

namespace scv::dialogs {
namespace {

constexpr int kFieldWidth = 28;

}  // namespace

std::string PickFile(Console& con, const std::string& mask) {
  return tui::PickFileDialog(con, mask, con.services().picker_may_change_directory);
}

std::string AskFileName(Console& con, const std::string& kind, const std::string& mask, bool offer_directory,
                        bool allow_drive_change) {
  con.services().picker_may_change_directory = allow_drive_change;
  const uint8_t frame = platform::Attr(platform::kYellow, platform::kBlue);
  const uint8_t field = platform::Attr(platform::kYellow, platform::kBlack);
  tui::LineInputResult input;
  {
    tui::Window box(con, {17, 14, 63, 19}, tui::Border::kDouble, frame);
    tui::WriteAt(con, 25, 15, "Enter name of " + kind + " file. ", frame);
    tui::WriteAt(con, 25, 16, std::string(kFieldWidth, ' '), field);
    if (offer_directory) tui::WriteAt(con, 27, 18, "Press Enter for Directory.", frame);
    con.GotoXY(25, 16);
    con.ShowCursor(true);
    const uint8_t saved_attr = con.text_attr();
    con.set_text_attr(field);
    input = tui::LineInput(con, std::string(kFieldWidth, ' '), 25, 16);
    con.set_text_attr(saved_attr);
    con.ShowCursor(false);
  }
  // Tested before the blank field, so Esc gives an empty name even after typing and never leads to
  // the picker.
  if (input.key == platform::kKeyEsc) return {};
  std::string name = input.text;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Without the offer a blank field returns an empty name, which the caller cannot tell from Esc.
  if (offer_directory && name.empty()) return PickFile(con, mask);
  return name;
}

}  // namespace scv::dialogs
