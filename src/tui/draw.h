// Coloured writes on the console's cells. Positions are 1-based; nothing here moves the cursor, and
// whatever falls outside the 80 x 25 screen is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace scv::tui {

using platform::Console;

struct Rect {
  int left, top, right, bottom;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

enum class Border { kNone, kSingle, kDouble };

// Line-drawing characters of code page 437.
inline constexpr uint8_t kDoubleTopLeft = 201, kDoubleTopRight = 187, kDoubleBottomLeft = 200, kDoubleBottomRight = 188,
                         kDoubleHorizontal = 205, kDoubleVertical = 186;
inline constexpr uint8_t kSingleTopLeft = 218, kSingleTopRight = 191, kSingleBottomLeft = 192, kSingleBottomRight = 217,
                         kSingleHorizontal = 196, kSingleVertical = 179;

void WriteAt(Console& con, int col, int row, std::string_view text, uint8_t attr);
// Writes `text` centred between columns left and right (inclusive) on row; a text wider than the span
// starts at left. The start column is left + (width - length) / 2.
void WriteCentered(Console& con, int left, int right, int row, std::string_view text, uint8_t attr);
// `text` centred in a field of `width` blanks: the padding the title bars and menus use.
std::string CenterIn(std::string_view text, int width);
// `text` padded with blanks (or cut) to `width`.
std::string PadTo(std::string_view text, int width);
void FillRect(Console& con, Rect rect, uint8_t ch, uint8_t attr);
// Paints only the attribute of the cells, keeping their characters.
void PaintRect(Console& con, Rect rect, uint8_t attr);
// The border of rect (its outermost cells) in attr; the inside is left alone.
void DrawFrame(Console& con, Rect rect, Border border, uint8_t attr);
// The whole screen in blanks of the current text colour.
void ClearScreen(Console& con);

// The same writes on an off-screen page: a CellBuffer that is drawn on out of sight and then copied to
// the screen (CopyColumns in window.h).
void WriteAt(platform::CellBuffer& page, int col, int row, std::string_view text, uint8_t attr);
void WriteCentered(platform::CellBuffer& page, int left, int right, int row, std::string_view text, uint8_t attr);
void FillRect(platform::CellBuffer& page, Rect rect, uint8_t ch, uint8_t attr);
void DrawFrame(platform::CellBuffer& page, Rect rect, Border border, uint8_t attr);

}  // namespace scv::tui
