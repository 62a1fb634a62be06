/*
 * Turns texts, fills and borders into single cells of a page, clipping each at the screen's edges
 * before the cell is touched. The Console forms pass con.screen() to the page forms or write to it
 * directly, so both targets follow the same rules. Changes stay in the buffer; nothing here
 * presents them.
 */
#include "tui/draw.h"

#include <algorithm>

namespace scv::tui {

using platform::CellBuffer;

void WriteAt(CellBuffer& page, int col, int row, std::string_view text, uint8_t attr) {
  if (row < 1 || row > platform::kRows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > platform::kCols) break;
    // Skips the cell rather than stopping, so a text that starts left of the screen still shows
    // its tail: "abcd" at column -1 puts "c" in column 1 and "d" in column 2.
    if (c < 1) continue;
    page.at(c, row) = {static_cast<uint8_t>(text[i]), attr};
  }
}

void WriteAt(Console& con, int col, int row, std::string_view text, uint8_t attr) {
  WriteAt(con.screen(), col, row, text, attr);
}

void WriteCentered(CellBuffer& page, int left, int right, int row, std::string_view text, uint8_t attr) {
  int width = right - left + 1;
  int len = static_cast<int>(text.size());
  // An odd blank goes to the right: 11 characters between columns 1 and 80 start at 35, with 34
  // blanks before and 35 after. A text too wide for the span is not cut at right, only at the
  // screen's edge.
  int start = len >= width ? left : left + (width - len) / 2;
  WriteAt(page, start, row, text, attr);
}

void WriteCentered(Console& con, int left, int right, int row, std::string_view text, uint8_t attr) {
  WriteCentered(con.screen(), left, right, row, text, attr);
}

std::string CenterIn(std::string_view text, int width) {
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<size_t>(width)));
  int pad = width - static_cast<int>(text.size());
  std::string out(static_cast<size_t>(pad / 2), ' ');
  out += text;
  // The right side takes what the halving left over: "abc" in 10 gets 3 blanks before and 4 after.
  out.append(static_cast<size_t>(pad - pad / 2), ' ');
  return out;
}

std::string PadTo(std::string_view text, int width) {
  // A negative width counts as 0; cast to size_t as it is, it would become a huge length for the
  // resize below.
  std::string out(text.substr(0, std::min(text.size(), static_cast<size_t>(std::max(width, 0)))));
  out.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return out;
}

void FillRect(CellBuffer& page, Rect rect, uint8_t ch, uint8_t attr) {
  for (int row = std::max(rect.top, 1); row <= std::min(rect.bottom, platform::kRows); ++row)
    for (int col = std::max(rect.left, 1); col <= std::min(rect.right, platform::kCols); ++col)
      page.at(col, row) = {ch, attr};
}

void FillRect(Console& con, Rect rect, uint8_t ch, uint8_t attr) {
  FillRect(con.screen(), rect, ch, attr);
}

void PaintRect(Console& con, Rect rect, uint8_t attr) {
  for (int row = std::max(rect.top, 1); row <= std::min(rect.bottom, platform::kRows); ++row)
    for (int col = std::max(rect.left, 1); col <= std::min(rect.right, platform::kCols); ++col)
      con.screen().at(col, row).attr = attr;
}

void DrawFrame(Console& con, Rect r, Border border, uint8_t attr) {
  DrawFrame(con.screen(), r, border, attr);
}

void DrawFrame(CellBuffer& page, Rect r, Border border, uint8_t attr) {
  if (border == Border::kNone) return;
  bool dbl = border == Border::kDouble;
  uint8_t h = dbl ? kDoubleHorizontal : kSingleHorizontal;
  uint8_t v = dbl ? kDoubleVertical : kSingleVertical;
  // Checks each cell by itself, so a frame partly off the screen still shows the part that is on
  // it.
  auto put = [&](int col, int row, uint8_t ch) {
    if (CellBuffer::Contains(col, row)) page.at(col, row) = {ch, attr};
  };
  for (int col = r.left + 1; col < r.right; ++col) {
    put(col, r.top, h);
    put(col, r.bottom, h);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    put(r.left, row, v);
    put(r.right, row, v);
  }
  put(r.left, r.top, dbl ? kDoubleTopLeft : kSingleTopLeft);
  put(r.right, r.top, dbl ? kDoubleTopRight : kSingleTopRight);
  put(r.left, r.bottom, dbl ? kDoubleBottomLeft : kSingleBottomLeft);
  put(r.right, r.bottom, dbl ? kDoubleBottomRight : kSingleBottomRight);
}

void ClearScreen(Console& con) {
  con.screen().Fill({' ', con.text_attr()});
}

}  // namespace scv::tui
