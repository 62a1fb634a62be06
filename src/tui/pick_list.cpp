/*
 * Shows a framed list of picks and moves a bar through it until one is chosen or the list is left.
 * RunPickList works out the box once, opens a Window that holds the covered cells, then loops: a
 * key proposes a new current pick and first visible pick, the scroll position is adjusted to
 * contain the bar, and DrawList repaints. The position lives in the caller's PickListState and is
 * updated as keys arrive, so it also survives leaving without a choice.
 */
#include "tui/pick_list.h"

#include <algorithm>

#include "platform/keys.h"
#include "tui/hot_letter.h"
#include "tui/window.h"

namespace scv::tui {

namespace k = platform;

namespace {

constexpr uint8_t kCurrentLeft = 16, kCurrentRight = 17;
constexpr uint8_t kMoreAbove = 30, kMoreBelow = 31;
// The box may not be wider than the screen: seven columns go to the border and the padding.
constexpr int kLongestShown = platform::kCols - 7;

// The layout of one run. It refers to the caller's def without copying it, and rows is at least 1
// and at most count.
struct ListView {
  const PickListDef& def;
  int count;
  int longest;
  int rows;
  Rect box;
};

// item and first_visible are 1-based. Both branches surround the padded text with four columns,
// three before and one after, so the bar exactly covers an ordinary row when it moves.
void DrawRow(Console& con, const ListView& v, int item, int first_visible, bool current) {
  const std::string& text = v.def.items[static_cast<size_t>(item - 1)];
  const int row = v.box.top + 1 + (item - first_visible);
  const int col = v.box.left + 1;
  const std::string padded = PadTo(text, v.longest + 1);
  if (current) {
    std::string line(1, static_cast<char>(kCurrentLeft));
    line += "  ";
    line += padded;
    line.push_back(static_cast<char>(kCurrentRight));
    WriteAt(con, col, row, line, v.def.colors.current);
    return;
  }
  WriteAt(con, col, row, "   " + padded + " ", v.def.colors.item);
  // The hot letter is painted over the row just written, past its three leading blanks. In "the
  // Beta two" the B has index 4, so with col 32 it lands in column 39.
  if (const int hot = HotLetterIndex(padded); hot >= 0)
    WriteAt(con, col + 3 + hot, row, padded.substr(static_cast<size_t>(hot), 1), v.def.colors.hot);
}

void DrawList(Console& con, const ListView& v, const PickListState& state) {
  for (int i = 0; i < v.rows; ++i)
    DrawRow(con, v, state.first_visible + i, state.first_visible, state.first_visible + i == state.current);
  // The scroll markers stand on the right border, on the first and last rows of picks.
  DrawFrame(con, v.box, Border::kSingle, v.def.colors.box);
  // Redrawing the frame has wiped the markers of the previous draw, so only those now needed are
  // written. With 12 picks in 10 rows, first_visible 3 shows up to pick 12 and gets no lower
  // marker.
  if (state.first_visible > 1)
    WriteAt(con, v.box.right, v.box.top + 1, std::string(1, static_cast<char>(kMoreAbove)), v.def.colors.box);
  if (state.first_visible + v.rows - 1 < v.count)
    WriteAt(con, v.box.right, v.box.bottom - 1, std::string(1, static_cast<char>(kMoreBelow)), v.def.colors.box);
}

// Repairs a position kept from an earlier run, perhaps of a longer list. It needs count >= 1 and
// rows <= count, or the clamp bounds would cross. For 4 picks in 4 rows, current 9 and
// first_visible 7 become 4 and 1.
void Normalize(PickListState& state, int count, int rows) {
  state.current = std::clamp(state.current, 1, count);
  state.first_visible = std::clamp(state.first_visible, 1, count - rows + 1);
  if (state.current < state.first_visible) state.first_visible = state.current;
  if (state.current > state.first_visible + rows - 1) state.first_visible = state.current - rows + 1;
}

}  // namespace

int RunPickList(Console& con, const PickListDef& def, PickListState& state) {
  const int count = static_cast<int>(def.items.size());
  // Leaves before Normalize, whose clamp to 1..count has no valid range for an empty list; state
  // stays untouched.
  if (count == 0) return 0;
  int longest = 0;
  for (const auto& item : def.items) longest = std::max(longest, static_cast<int>(item.size()));
  longest = std::min(longest, kLongestShown);
  const int rows = std::clamp(std::min(def.max_rows, count), 1, platform::kRows - 2);
  // Two border columns, three before the text, one blank after it and one for the right end of the
  // bar. With longest 12 the width is 19, and on 80 columns left is 31.
  const int width = longest + 7;
  const int left = (platform::kCols - width) / 2 + 1;
  // Keeps the bottom border, at top + rows + 1, on the screen even when top_row asks for a lower
  // place.
  const int top = std::clamp(def.top_row, 1, platform::kRows - rows - 1);
  const ListView v{def, count, longest, rows, {left, top, left + width - 1, top + rows + 1}};
  const bool all_fit = count <= rows;

  Window window(con, v.box, Border::kSingle, def.colors.box);
  Normalize(state, count, rows);
  DrawList(con, v, state);

  for (;;) {
    int key = con.ReadKey();
    int next = state.current;
    int first = state.first_visible;
    switch (key) {
      // The arrow keys wrap only when the whole list is visible; the mouse movements below stop at
      // the ends in either case.
      case k::kKeyUp: next = state.current > 1 ? state.current - 1 : (all_fit ? count : 1); break;
      case k::kKeyDown: next = state.current < count ? state.current + 1 : (all_fit ? 1 : count); break;
      case k::kMouseUp: next = std::max(state.current - 1, 1); break;
      case k::kMouseDown: next = std::min(state.current + 1, count); break;
      case k::kKeyPgUp:
        next = all_fit ? 1 : std::max(state.current - rows, 1);
        first = std::max(state.first_visible - rows, 1);  // the page turns, the bar keeps its row
        break;
      case k::kKeyPgDn:
        next = all_fit ? count : std::min(state.current + rows, count);
        // The last page starts at count - rows + 1. With 25 picks in 10 rows, from current 20 and
        // first 11, the bar goes to 25 and the page to 16, not 21.
        first = std::min(state.first_visible + rows, count - rows + 1);
        break;
      case k::kKeyHome: next = 1; break;
      case k::kKeyEnd: next = count; break;
      case k::kKeyEnter:
      case k::kMouseLeftButton: return state.current;
      case k::kKeyEsc:
      case k::kMouseRightButton: return 0;
      default:
        if (const char letter = HotLetterOfKey(key)) {
          // Starts after the current pick and reaches the current one last, so repeating a letter
          // cycles through its picks. From pick 5 of 5, step 1 gives (4 + 1) % 5 + 1 = 1.
          for (int step = 1; step <= count; ++step) {
            int candidate = (state.current - 1 + step) % count + 1;
            if (HotLetter(def.items[static_cast<size_t>(candidate - 1)]) == letter) {
              next = candidate;
              break;
            }
          }
        }
        break;
    }
    if (next != state.current || first != state.first_visible) {
      state.current = next;
      state.first_visible = first;
      // Home, End, arrows and hot letters set only the pick; here the view follows by the smallest
      // shift that shows it. End in 25 picks with 10 rows gives first_visible 16.
      if (state.current < state.first_visible) state.first_visible = state.current;
      if (state.current > state.first_visible + rows - 1) state.first_visible = state.current - rows + 1;
      DrawList(con, v, state);
    }
  }
}

}  // namespace scv::tui
