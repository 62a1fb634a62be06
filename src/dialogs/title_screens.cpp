/*
 * Paints full-screen backdrops, titled frames and a hint row straight onto the console. The
 * backdrop painters cover the whole screen before they call TitleBar, because the fill would wipe
 * out a bar drawn earlier. TitledBox draws in the console's current text attribute, so a caller
 * chooses its colours beforehand, for instance through SetTextColors.
 */
#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "tui/draw.h"

namespace scv::dialogs {
namespace {

using platform::Attr;

constexpr uint8_t kDarkShade = 178;

// The boxed bar on rows 1 to 3 that heads the screens: the frame in white on black, and the title's
// row as one bar of the caller's colours across the inside.
void TitleBar(Console& con, const std::string& title, uint8_t bar_attr) {
  const uint8_t frame = Attr(platform::kWhite, platform::kBlack);
  tui::FillRect(con, {2, 2, 79, 2}, ' ', frame);
  tui::DrawFrame(con, {1, 1, 80, 3}, tui::Border::kDouble, frame);
  tui::WriteAt(con, 2, 2, tui::CenterIn(title, 78), bar_attr);
}

}  // namespace

void SetTextColors(Console& con, int fg, int bg) {
  con.set_text_attr(Attr(fg, bg));
}

void TitleScreen(Console& con, const std::string& title, int fg, int bg) {
  tui::ClearScreen(con);
  TitleBar(con, title, Attr(fg, bg));
}

void ShadedTitleScreen(Console& con, const std::string& title, int fg, int bg) {
  tui::FillRect(con, {1, 1, platform::kCols, platform::kRows}, kDarkShade, Attr(platform::kLightGray, platform::kBlue));
  TitleBar(con, title, Attr(fg, bg));
}

void MenuBackdrop(Console& con, const std::string& banner) {
  // Keeps the caller's foreground and turns the background blue; the changed attribute stays in
  // force after the call.
  con.set_text_attr(Attr(platform::Foreground(con.text_attr()), platform::kBlue));
  tui::ClearScreen(con);
  tui::FillRect(con, {1, 1, platform::kCols, platform::kRows}, kDarkShade, Attr(platform::kBlue, platform::kBlack));
  TitleBar(con, banner, Attr(platform::kWhite, platform::kRed));
}

void TitledBox(Console& con, int left, int top, int right, int bottom, const std::string& title) {
  const uint8_t attr = con.text_attr();
  auto put = [&](int col, int row, uint8_t ch) {
    // Cells off the screen are skipped, so a box that reaches past an edge is clipped.
    if (platform::CellBuffer::Contains(col, row)) con.screen().at(col, row) = {ch, attr};
  };
  for (int col = left + 1; col < right; ++col) {
    put(col, top, tui::kDoubleHorizontal);
    put(col, bottom, tui::kDoubleHorizontal);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(left, row, tui::kDoubleVertical);
    put(right, row, tui::kDoubleVertical);
  }
  put(left, top, tui::kDoubleTopLeft);
  put(right, top, tui::kDoubleTopRight);
  put(left, bottom, tui::kDoubleBottomLeft);
  put(right, bottom, tui::kDoubleBottomRight);
  if (title.empty()) return;
  const int len = static_cast<int>(title.size());
  // The label is the title plus one character at either end. With left 10, right 50 and 7 letters
  // it starts at 10 + 20 - 4 = 26 and ends at 34, centred on column 30.
  const int start = left + (right - left) / 2 - (len + 1) / 2;
  std::string label;
  label += static_cast<char>(181);
  label += title;
  label += static_cast<char>(198);
  tui::WriteAt(con, start, top, label, attr);
}

void FormHintLine(Console& con, bool utility_variant) {
  std::string text = utility_variant ? " " : "  ";
  text += '\x18';
  text += '\x19';
  text += ", <ENTER> or MOUSE to move.  F10 or MOUSE right button to continue.";
  // One column further right with one blank fewer: the arrows start in column 11 in both variants.
  tui::WriteAt(con, utility_variant ? 10 : 9, 25, text, Attr(platform::kYellow, platform::kRed));
}

}  // namespace scv::dialogs
