/*
 * Shows the notice that a program failed its self-check, waits up to ten seconds for a key, then
 * removes the window and turns the cursor back on.
 */
#include "dialogs/dialogs.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::dialogs {

using platform::Attr;

// Drops the directories and the last extension: "/bin/tool.old.exe" gives "tool.old". A dot in
// first place is no extension, so ".tool" stays whole.
std::string ProgramBaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

void SelfVerificationWarning(Console& con, const std::string& base_name) {
  const uint8_t box = Attr(platform::kWhite, platform::kRed);
  const uint8_t text = Attr(platform::kYellow, platform::kRed);
  con.set_text_attr(Attr(platform::kLightGray, platform::kBlack));
  tui::ClearScreen(con);
  con.ShowCursor(false);
  const tui::Rect rect{10, 8, 70, 15};
  tui::Window window(con, rect, tui::Border::kDouble, box);
  tui::WriteAt(con, 34, 8, " WARNING!!! ", text);
  // A long program name is cut at the border rather than written over it.
  auto line = [&](int row, const std::string& s) {
    // Room for 70 - 14 = 56 characters, columns 14 to 69, with the border in column 70.
    tui::WriteAt(con, 14, row, s.substr(0, static_cast<size_t>(rect.right - 14)), text);
  };
  line(10, base_name + " has failed the self-verification test!!");
  line(11, "The program may have been accidentally corrupted, or");
  line(12, "it may have been infected by a computer virus.");
  line(13, "Please run your Anti-virus program to check your PC.");
  WaitKeyOrTime(con, 10000);
  window.Remove();
  con.ShowCursor(true);
  con.set_text_attr(Attr(platform::kLightGray, platform::kBlack));
}

}  // namespace scv::dialogs
