/*
 * Draws two reference charts, one of the 16 text colours and one of character codes, each in a
 * window over the current screen. Both hide the cursor, write their rows, wait and then remove the
 * window; neither shows the cursor again. The colour chart also closes by itself after a minute,
 * while the character chart stays until a key or mouse button is pressed.
 */
#include <cstdio>

#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::dialogs {
namespace {

constexpr const char* kColorNames[16] = {"Black",    "Blue",         "Green",    "Cyan",      "Red",        "Magenta",
                                         "Brown",    "Gray",         "DarkGray", "LightBlue", "LightGreen", "LightCyan",
                                         "LightRed", "LightMagenta", "Yellow",   "White"};

constexpr int kChartWaitMs = 60000;

// One line of the colour chart from column 10: background number in column 15, text colour number
// ending in column 37, name from column 58.
std::string ColorLine(int color) {
  std::string line(48, ' ');
  // Only colours 0 to 7 get a background number; the column stays blank for the others.
  if (color <= 7) line[5] = static_cast<char>('0' + color);
  const std::string number = std::to_string(color);
  // Right-aligned, with the last digit at index 27: for colour 12 the text starts at index 26,
  // which puts the 1 in column 36 and the 2 in column 37.
  line.replace(28 - number.size(), number.size(), number);
  return line + kColorNames[color];
}

}  // namespace

void ColorChart(Console& con) {
  const uint8_t attr = platform::Attr(platform::kYellow, platform::kBlack);
  // The charts cover the form field that asked for them; its cursor would stand in the middle of them.
  con.ShowCursor(false);
  tui::Window box(con, {1, 4, 80, 24}, tui::Border::kDouble, attr);
  tui::WriteAt(con, 10, 5, " Background               Text                  Color", attr);
  for (int color = 0; color < 16; ++color) {
    const int row = 7 + color;
    tui::WriteAt(con, 10, row, ColorLine(color), attr);
    // Text and background share the colour, so the three blanks show as a solid patch. Patch and
    // sample overwrite blanks of the row and must be drawn after it.
    if (color >= 1 && color <= 7) tui::WriteAt(con, 21, row, "   ", platform::Attr(color, color));
    if (color >= 1) tui::WriteAt(con, 44, row, "Text", platform::Attr(color, platform::kBlack));
  }
  tui::WriteAt(con, 30, 24, "  Press any key  ", platform::Attr(platform::kYellow, platform::kRed));
  WaitKeyOrTime(con, kChartWaitMs);
  box.Remove();
}

void AsciiChart(Console& con) {
  const uint8_t attr = platform::Attr(platform::kBlack, platform::kLightGray);
  con.ShowCursor(false);
  tui::Window box(con, {10, 4, 70, 21}, tui::Border::kDouble, attr);
  for (int line = 0; line < 16; ++line) {
    std::string text = " ";
    for (int i = 0; i < 8; ++i) {
      // Codes run along the row: the first holds 127 to 134, and the last ends at 127 + 15 * 8 + 7
      // = 254.
      const int code = 127 + line * 8 + i;
      char entry[8];
      std::snprintf(entry, sizeof entry, "%03d ", code);
      if (i > 0) text += "  ";
      text += entry;
      text += static_cast<char>(code);
    }
    // A row is 1 + 8 * 5 + 7 * 2 = 55 characters, filling columns 12 to 66 inside the box.
    tui::WriteAt(con, 12, 5 + line, text, attr);
  }
  WaitAnyKey(con);
  box.Remove();
}

}  // namespace scv::dialogs
