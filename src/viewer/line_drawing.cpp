/*
 * Turns a stored document line into the text and button position to show, then paints the result
 * on a row in layers, each later write covering the earlier ones.
 */
#include "viewer/line_drawing.h"

#include "core/button_check.h"
#include "tui/draw.h"

namespace scv::viewer {

ShownLine ShowLine(Variant variant, std::string_view stored) {
  ShownLine shown;
  shown.text.assign(stored);
  if (variant == Variant::kPlain) return shown;

  std::string& s = shown.text;
  const core::LineBars bars = core::FindLineBars(stored);
  if (bars.tilde != core::LineBars::npos) {
    // The author's escape: a line with "~" shows its bars as typed.
    s.erase(bars.tilde, 1);
    return shown;
  }
  if (bars.first == core::LineBars::npos) return shown;
  s[bars.first] = ' ';
  // A lone bar is already blanked here but makes no button: "a|b" shows as "a b" with button_col
  // 0.
  if (bars.second == core::LineBars::npos) return shown;
  s[bars.second] = ' ';
  // Bar positions count from 0 and screen columns from 1: in "See |Printing| first" the first bar
  // is at 4, so button_col is 5.
  shown.button_col = static_cast<int>(bars.first) + 1;
  shown.button = s.substr(bars.first + 1, bars.second - bars.first - 1);
  return shown;
}

void DrawShownLine(Console& con, int row, const ShownLine& line, uint8_t text_attr, int match_col,
                   std::string_view match_text, int match_row) {
  tui::WriteAt(con, 1, row, tui::PadTo(line.text, platform::kCols), text_attr);
  if (match_col != 0) tui::WriteAt(con, match_col, match_row != 0 ? match_row : row, match_text, kMatchAttr);
  if (line.button_col != 0) tui::WriteAt(con, line.button_col, row, " " + line.button + " ", kButtonAttr);
}

}  // namespace scv::viewer
