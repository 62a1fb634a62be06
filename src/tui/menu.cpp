/*
 * Draws a boxed menu once and then runs its keys, repainting just the two picks that a move
 * affects. Layout works out all positions up front, and drawing and key handling share that one
 * result. Picks are counted from 0 inside and from 1 in what the caller passes and gets back.
 */
#include "tui/menu.h"

#include <algorithm>

#include "platform/keys.h"
#include "tui/hot_letter.h"

namespace scv::tui {

namespace k = platform;

namespace {

constexpr uint8_t kMarker = 16;
// Between two columns of picks: the highlight's marker and two blanks.
constexpr int kColumnGap = 3;

struct MenuLayout {
  Rect box;
  int pick_width;
  int rows;
  int columns;
  int first_col;  // column of the first pick's first character
  int first_row;

  // Picks run across first: with two columns, first_col 16 and picks 23 wide, index 3 is in column
  // 16 + 1 * 26 = 42, one row down.
  int ColOf(int index) const { return first_col + (index % columns) * (pick_width + kColumnGap); }
  int RowOf(int index) const { return first_row + index / columns; }
};

// Example: eight picks up to 23 wide in two columns with margin 3 span 49 columns, so the inside
// is 55 and the box 57. On 80 columns it runs from 12 to 68, with the first pick at 16.
MenuLayout Layout(const MenuDef& def) {
  MenuLayout m;
  const int count = static_cast<int>(def.picks.size());
  // At least one column, since rows, ColOf and RowOf divide by it; RunMenu must use this value and
  // not def.columns.
  m.columns = std::max(def.columns, 1);
  // Rounds up, so three picks in two columns take two rows.
  m.rows = (count + m.columns - 1) / m.columns;
  m.pick_width = 0;
  for (const auto& pick : def.picks) m.pick_width = std::max(m.pick_width, static_cast<int>(pick.size()));
  const int margin = std::max(def.margin, 0);
  const int picks_span = m.columns * m.pick_width + (m.columns - 1) * kColumnGap;
  const int inside = std::max(picks_span + 2 * margin, static_cast<int>(def.heading.size()) + 2);
  const int width = inside + 2;
  const int left = (platform::kCols - width) / 2 + 1;
  // Besides the picks there are four rows: the top border, the heading, a blank row and the bottom
  // border.
  m.box = {left, def.top_row, left + width - 1, def.top_row + 3 + m.rows};
  // A heading wider than the picks widens the box; the picks then stay in its middle.
  m.first_col = left + 1 + margin + (inside - 2 * margin - picks_span) / 2;
  m.first_row = def.top_row + 3;
  return m;
}

void DrawPick(Console& con, const MenuDef& def, const MenuLayout& m, int index, bool highlighted) {
  const std::string& pick = def.picks[static_cast<size_t>(index)];
  const int col = m.ColOf(index), row = m.RowOf(index);
  const std::string text = PadTo(pick, m.pick_width);
  if (highlighted) {
    WriteAt(con, col - 1, row, std::string(1, static_cast<char>(kMarker)), def.colors.marker);
    WriteAt(con, col, row, text, def.colors.highlight);
    return;
  }
  // Wipes the marker left from when this pick was highlighted.
  WriteAt(con, col - 1, row, " ", def.colors.box);
  WriteAt(con, col, row, text, def.colors.box);
  if (const int hot = HotLetterIndex(pick); hot >= 0)
    WriteAt(con, col + hot, row, pick.substr(static_cast<size_t>(hot), 1), def.colors.hot);
}

// Below the last pick it returns to the top of the same column: with three picks in two columns,
// index 1 has nothing at 3 and stays on 1.
int MoveDown(int index, int count, int columns) {
  int next = index + columns;
  return next < count ? next : index % columns;
}

int MoveUp(int index, int count, int columns) {
  if (index >= columns) return index - columns;
  int last = index + ((count - 1 - index) / columns) * columns;  // the lowest pick of this column
  return last;
}

}  // namespace

int RunMenu(Console& con, const MenuDef& def, int current) {
  const int count = static_cast<int>(def.picks.size());
  // Must come before the key loop, whose wrapping divides by count.
  if (count == 0) return 0;
  const MenuLayout m = Layout(def);
  DrawShadow(con, m.box, def.shadow);
  // Fills the border cells too, so the frame, heading and picks have to follow it.
  FillRect(con, m.box, ' ', def.colors.box);
  DrawFrame(con, m.box, def.border, def.colors.border);
  WriteCentered(con, m.box.left + 1, m.box.right - 1, m.box.top + 1, def.heading, def.colors.heading);

  int index = (current >= 1 && current <= count) ? current - 1 : 0;
  for (int i = 0; i < count; ++i) DrawPick(con, def, m, i, i == index);

  const int columns = m.columns;
  for (;;) {
    int key = con.ReadKey();
    int next = index;
    switch (key) {
      case k::kKeyRight:
      case k::kMouseRight:
      case ' ': next = (index + 1) % count; break;
      // Adding count keeps the value from going negative at index 0.
      case k::kKeyLeft:
      case k::kMouseLeft: next = (index + count - 1) % count; break;
      case k::kKeyDown:
      case k::kMouseDown: next = MoveDown(index, count, columns); break;
      case k::kKeyUp:
      case k::kMouseUp: next = MoveUp(index, count, columns); break;
      case k::kKeyHome: next = 0; break;
      case k::kKeyEnd: next = count - 1; break;
      case k::kKeyEnter:
      case k::kMouseLeftButton: return index + 1;
      case k::kKeyEsc:
      case k::kMouseRightButton:
        // With a valid escape_pick, Esc only moves the highlight; the menu goes on until something
        // is chosen.
        if (def.escape_pick < 1 || def.escape_pick > count) return 0;
        next = def.escape_pick - 1;
        break;
      default:
        if (const char letter = HotLetterOfKey(key)) {
          for (int i = 0; i < count; ++i) {
            // When picks share a letter, the first in the list wins. The highlight moves there
            // before returning because the box stays on the screen.
            if (HotLetter(def.picks[static_cast<size_t>(i)]) == letter) {
              DrawPick(con, def, m, index, false);
              DrawPick(con, def, m, i, true);
              return i + 1;
            }
          }
        }
        break;
    }
    if (next != index) {
      DrawPick(con, def, m, index, false);
      DrawPick(con, def, m, next, true);
      index = next;
    }
  }
}

}  // namespace scv::tui
