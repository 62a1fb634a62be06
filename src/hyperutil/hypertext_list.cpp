/*
 * Shows the button words of a database as a scrolling list in a box and lets the user look at
 * entries or choose one. HyperTextList owns the loop: it reads a key, lets MoveInList apply it to
 * the position, has CorrectListPosition bring that back into range, and redraws through ListScreen
 * as little as the move allows. Entries are numbered from 1 throughout, so entry n is records[n -
 * 1] and 0 is free to mean that nothing was chosen. The number of visible rows comes from
 * VisibleRows in drawing and moving alike, which keeps the two in step.
 */
#include "hyperutil/hypertext_list.h"

#include <algorithm>
#include <optional>

#include "dialogs/dialogs.h"
#include "hypertext/entry_presentation.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/list_viewport.h"
#include "tui/window.h"

namespace scv::hyperutil {

namespace {

using platform::Attr;
namespace k = platform;

constexpr uint8_t kFrameAttr = Attr(platform::kLightGray, platform::kBlue);
constexpr uint8_t kTitleAttr = Attr(platform::kWhite, platform::kBlue);
constexpr uint8_t kItemAttr = Attr(platform::kWhite, platform::kBlue);
constexpr uint8_t kCurrentAttr = Attr(platform::kBlue, platform::kLightGray);
constexpr uint8_t kBarAttr = Attr(platform::kBlack, platform::kLightGray);

// The top border, the title and the rule below it take the three rows before the first entry.
constexpr int kFirstRow = kListTop + 3;               // the row of the first visible entry
constexpr int kItemCol = kListLeft + 2;               // where the button words start
constexpr int kRuleCol = kListLeft + kListWidth + 3;  // the vertical rule beside the words
constexpr int kScrollCol = kRuleCol + 1;              // the scroll column
constexpr int kRight = kListLeft + kListWidth + 5;    // the frame's right edge

constexpr uint8_t kBlock = 178, kArrowUp = 24, kArrowDown = 25;
constexpr uint8_t kJoinLeft = 204, kJoinRight = 185, kJoinDown = 203, kJoinUp = 202;

void Put(Console& con, int col, int row, uint8_t ch, uint8_t attr) {
  con.screen().at(col, row) = {ch, attr};
}

// Draws the list and keeps no position of its own; the caller passes it in. It holds a reference
// to the index's records, so the index must outlive it.
class ListScreen {
 public:
  ListScreen(Console& con, const core::EntryIndex& index)
      : con_(con), records_(index.records), count_(static_cast<int>(records_.size())), rows_(VisibleRows(count_)) {}

  int rows() const { return rows_; }

  // Draws the parts that stay the same while the list scrolls. The box is as tall as the visible
  // rows need; with no entries the bottom border follows directly on the rule below the title. The
  // joints replace characters of the lines they connect, so they come after them.
  void DrawFrame() {
    const int bottom = kFirstRow + rows_;
    const tui::Rect frame{kListLeft, kListTop, kRight, bottom};
    tui::FillRect(con_, frame, ' ', kFrameAttr);
    tui::DrawFrame(con_, frame, tui::Border::kDouble, kFrameAttr);
    Put(con_, kListLeft, kListTop + 2, kJoinLeft, kFrameAttr);
    for (int col = kListLeft + 1; col < kRight; ++col) Put(con_, col, kListTop + 2, tui::kDoubleHorizontal, kFrameAttr);
    Put(con_, kRight, kListTop + 2, kJoinRight, kFrameAttr);
    Put(con_, kRuleCol, kListTop + 2, kJoinDown, kFrameAttr);
    for (int row = kFirstRow; row < bottom; ++row) Put(con_, kRuleCol, row, tui::kDoubleVertical, kFrameAttr);
    Put(con_, kRuleCol, bottom, kJoinUp, kFrameAttr);
    tui::WriteCentered(con_, kListLeft, kRight, kListTop + 1, "Hypertext List", kTitleAttr);

    tui::FillRect(con_, {1, 24, platform::kCols, 25}, ' ', kBarAttr);
    tui::WriteCentered(con_, 1, platform::kCols, 24,
                       "\x18 \x19 PgUp PgDn Home End Mouse or First Letter to move Highlight.", kBarAttr);
    tui::WriteCentered(con_, 1, platform::kCols, 25,
                       "Enter or Mouse Left Button to Select.  Esc or Mouse Right Button to Quit.", kBarAttr);
  }

  // Entries outside the visible window are passed over, so a caller may redraw an entry that has
  // scrolled away. With top 5, entry 7 goes two rows below the first and is taken from records[6].
  // Padding to the full width wipes a longer word drawn there before.
  void DrawEntry(int entry, const ListPosition& at) {
    if (entry < at.top || entry > at.top + rows_ - 1 || entry > count_) return;
    tui::WriteAt(con_, kItemCol, kFirstRow + entry - at.top,
                 tui::PadTo(records_[static_cast<size_t>(entry - 1)].button, kListWidth),
                 entry == at.current ? kCurrentAttr : kItemAttr);
  }

  void DrawEntries(const ListPosition& at) {
    for (int entry = at.top; entry < at.top + rows_; ++entry) DrawEntry(entry, at);
  }

  void DrawScrollColumn(const ListPosition& at) {
    // There are no rows only when there are no entries, so this also keeps the division by count_
    // below from dividing by zero.
    if (rows_ == 0) return;
    for (int row = kFirstRow; row < kFirstRow + rows_; ++row) Put(con_, kScrollCol, row, ' ', kFrameAttr);
    if (at.top > 1) Put(con_, kScrollCol, kFirstRow, kArrowUp, kFrameAttr);
    if (at.top + rows_ - 1 < count_) Put(con_, kScrollCol, kFirstRow + rows_ - 1, kArrowDown, kFrameAttr);
    // Scales the position to the column: with 50 entries in 10 rows, entry 26 gives 25 * 10 / 50 =
    // 5, the sixth row. The last entry gives 9, so the block stays inside. Drawn last, it covers
    // an arrow on the same row.
    Put(con_, kScrollCol, kFirstRow + (at.current - 1) * rows_ / count_, kBlock, kFrameAttr);
  }

 private:
  Console& con_;
  const std::vector<core::EntryRecord>& records_;
  int count_;
  int rows_;
};

}  // namespace

int VisibleRows(int count) {
  return std::clamp(count, 0, kListRows);
}

// True means the key belongs to the list, even if the position did not change. The position may be
// left out of range, for instance current 0 after Up on the first entry, so CorrectListPosition
// has to follow.
bool MoveInList(ListPosition& p, int key, const std::vector<core::EntryRecord>& records) {
  const int count = static_cast<int>(records.size());
  const int rows = VisibleRows(count);
  switch (key) {
    case k::kKeyUp:
    case k::kMouseUp: --p.current; return true;
    case k::kKeyDown:
    case k::kMouseDown: ++p.current; return true;
    case k::kKeyHome: p.top = p.current = 1; return true;
    case k::kKeyEnd:
      p.current = count;
      // Puts the last entry on the bottom row: 50 entries in 10 rows give top 41.
      p.top = count - rows + 1;
      return true;
    case k::kKeyPgUp:
      p.top -= rows;
      p.current -= rows;
      // With 10 rows, top 5 and current 8 become -5 and -2; the highlight is then set to entry 1
      // and top is left for the correction.
      if (p.top <= 0) p.current = 1;
      return true;
    case k::kKeyPgDn:
      p.top += rows;
      p.current += rows;
      // Reaching the last page moves the highlight to the last entry. With 50 entries in 10 rows,
      // top 31 becomes 41, and 51 is beyond 50, so current is 50.
      if (p.top + rows > count) p.current = count;
      return true;
    default: break;
  }
  // Only capitals are accepted; HyperTextList has already turned small letters into them.
  if (key < 'A' || key > 'Z') return false;
  // Starts after the current entry, so pressing a letter again goes to the next word with it.
  // There is no return to the start of the list: without a further match the position stays.
  for (int entry = p.current + 1; entry <= count; ++entry) {
    const std::string& button = records[static_cast<size_t>(entry - 1)].button;
    if (!button.empty() && platform::AsciiUpper(button[0]) == key) {
      p.top = p.current = entry;
      break;
    }
  }
  return true;
}

void CorrectListPosition(ListPosition& p, int count) {
  tui::ListViewport view{count, VisibleRows(count), p.top, p.current};
  view.Clamp();
  p = {view.first, view.current};
}

// Returns the number of the chosen entry, or 0 when the index could not be read or the user quit.
// In a mode other than kChoose, Enter shows the entry and the list goes on.
int HyperTextList(Console& con, const std::string& name, ListMode mode) {
  dialogs::ShadedTitleScreen(con, "* * *  VIEW  A  HYPERTEXT  ENTRY  * * *", platform::kWhite, platform::kBlue);
  con.ShowCursor(false);
  const std::optional<core::EntryIndex> index =
      core::ReadEntryIndex(name, [&con](const std::string& message) { dialogs::ErrorBox(con, message); });
  if (!index) return 0;
  const int count = static_cast<int>(index->records.size());

  // Saved after the title screen is drawn, so leaving the list brings back that screen without the
  // box, not what the caller had before.
  const tui::ScreenSlot saved = tui::SaveScreen(con);
  ListScreen list(con, *index);
  list.DrawFrame();
  ListPosition at;
  list.DrawEntries(at);
  int chosen = 0;
  for (;;) {
    list.DrawScrollColumn(at);
    int key = con.ReadKey();
    // Lets small letters find entries too. Codes from 128 up are left alone, since the cast to
    // char would change them.
    if (key < 128) key = platform::AsciiUpper(static_cast<char>(key));
    if (key == k::kKeyEsc || key == k::kMouseRightButton) break;
    if (key == k::kKeyEnter || key == k::kMouseLeftButton) {
      if (count == 0) continue;
      if (mode == ListMode::kChoose) {
        chosen = at.current;
        break;
      }
      {
        // Opened anew for each showing; the inner block ends the file object's life before the
        // next key is awaited.
        platform::File db(name, platform::File::Mode::kRead);
        hypertext::ShowIndexedEntry(con, db, *index, at.current, hypertext::ShownBy::kAuthoring);
      }
      con.ShowCursor(false);
      continue;
    }
    const ListPosition before = at;
    if (!MoveInList(at, key, index->records)) continue;
    CorrectListPosition(at, count);
    // If the window has moved, all its rows change. Otherwise two entries are enough: the old one,
    // now drawn without the highlight, and the new one.
    if (at.top != before.top) {
      list.DrawEntries(at);
    } else {
      list.DrawEntry(before.current, at);
      list.DrawEntry(at.current, at);
    }
  }
  tui::RestoreScreen(con, saved);
  return chosen;
}

}  // namespace scv::hyperutil
