/*
 * Runs a scrolling list of picks in a window until one is chosen or the list is left. RunPickList
 * works out the box once, then offers each key to MoveByKey and, when that refuses it, to the hot
 * letter search. Both change only the ListViewport, and the list is redrawn when that differs from
 * its value before the key. The caller's state is read at the start and written on the way out.
 */
#include "tui/pick_list.h"

#include <algorithm>

#include "platform/keys.h"
#include "tui/hot_letter.h"
#include "tui/list_viewport.h"
#include "tui/window.h"

namespace scv::tui {

namespace k = platform;

namespace {

constexpr uint8_t kCurrentLeft = 16, kCurrentRight = 17;
constexpr uint8_t kMoreAbove = 30, kMoreBelow = 31;
// The box may not be wider than the screen: seven columns go to the border and the padding.
constexpr int kLongestShown = platform::kCols - 7;

// The layout of one run, fixed before the first drawing. It holds a reference to the caller's
// definition, so it must not outlive it.
struct ListView {
  const PickListDef& def;
  int count;
  int longest;
  int rows;
  Rect box;
};

void DrawRow(Console& con, const ListView& v, int item, int first_visible, bool current) {
  const std::string& text = v.def.items[static_cast<size_t>(item - 1)];
  const int row = v.box.top + 1 + (item - first_visible);
  const int col = v.box.left + 1;
  // Three columns before the text, longest + 1 for the text and one after it fill the longest + 5
  // columns inside the border.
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
  if (const int hot = HotLetterIndex(padded); hot >= 0)
    WriteAt(con, col + 3 + hot, row, padded.substr(static_cast<size_t>(hot), 1), v.def.colors.hot);
}

void DrawList(Console& con, const ListView& v, const ListViewport& view) {
  // rows is at most count and the view is clamped, so each item number drawn here is in the list.
  for (int i = 0; i < v.rows; ++i) DrawRow(con, v, view.first + i, view.first, view.first + i == view.current);
  // The scroll markers stand on the right border, on the first and last rows of picks.
  DrawFrame(con, v.box, Border::kSingle, v.def.colors.box);
  if (view.more_above())
    WriteAt(con, v.box.right, v.box.top + 1, std::string(1, static_cast<char>(kMoreAbove)), v.def.colors.box);
  if (view.more_below())
    WriteAt(con, v.box.right, v.box.bottom - 1, std::string(1, static_cast<char>(kMoreBelow)), v.def.colors.box);
}

// The next pick after the current one, round the end, whose hot letter is `letter`; the current one
// where there is none.
int NextWithHotLetter(const PickListDef& def, int current, char letter) {
  const int count = static_cast<int>(def.items.size());
  for (int step = 1; step <= count; ++step) {
    // With 5 items and current 4, steps 1 and 2 give 5 and 1; the last step comes back to the
    // current pick itself.
    const int candidate = (current - 1 + step) % count + 1;
    if (HotLetter(def.items[static_cast<size_t>(candidate - 1)]) == letter) return candidate;
  }
  return current;
}

}  // namespace

int RunPickList(Console& con, const PickListDef& def, PickListState& state) {
  const int count = static_cast<int>(def.items.size());
  // An empty list returns before the state is touched.
  if (count == 0) return 0;
  int longest = 0;
  for (const auto& item : def.items) longest = std::max(longest, static_cast<int>(item.size()));
  longest = std::min(longest, kLongestShown);
  const int rows = std::clamp(std::min(def.max_rows, count), 1, platform::kRows - 2);
  const int width = longest + 7;
  const int left = (platform::kCols - width) / 2 + 1;
  // The bottom border stands at top + rows + 1, so this upper limit keeps it on the screen's last
  // row at the latest.
  const int top = std::clamp(def.top_row, 1, platform::kRows - rows - 1);
  const ListView v{def, count, longest, rows, {left, top, left + width - 1, top + rows + 1}};

  Window window(con, v.box, Border::kSingle, def.colors.box);
  // The state may come from a run over a longer list, so it is clamped before anything is drawn.
  ListViewport view{count, rows, state.first_visible, state.current};
  view.Clamp();
  DrawList(con, v, view);

  for (;;) {
    const int key = con.ReadKey();
    const ListViewport before = view;
    switch (key) {
      case k::kKeyEnter:
      case k::kMouseLeftButton: state = {view.current, view.first}; return view.current;
      case k::kKeyEsc:
      case k::kMouseRightButton: state = {view.current, view.first}; return 0;
      default:
        if (!MoveByKey(view, key)) {
          // A hot letter only moves the bar here; Enter or the left button still has to choose the
          // pick.
          if (const char letter = HotLetterOfKey(key)) {
            view.current = NextWithHotLetter(def, view.current, letter);
            view.Clamp();
          }
        }
        break;
    }
    if (view.current != before.current || view.first != before.first) DrawList(con, v, view);
  }
}

}  // namespace scv::tui
