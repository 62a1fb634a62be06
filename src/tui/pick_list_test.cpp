/*
 * Runs the pick list on scripted keys and checks its drawing, its movement and the position it
 * leaves in the caller's state. Numbered supplies lists of a chosen length, and the movement table
 * runs through one parameterized test that adds the final Enter. Drawing is checked on the screens
 * recorded at each key read, since the box is gone from the console once RunPickList returns.
 */
#include "tui/pick_list.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/keys.h"
#include "testkit/screen.h"

namespace scv::tui {
namespace {

using platform::Attr;
using testkit::ScriptedScreen;
namespace k = platform;

// The default max_rows of 10 applies, so a list of up to 10 picks fits whole and a longer one
// scrolls.
PickListDef Numbered(int count) {
  PickListDef def;
  for (int i = 1; i <= count; ++i) def.items.push_back("Document " + std::to_string(i));
  return def;
}

TEST(PickListTest, DrawsTheBoxPicksAndCurrentBar) {
  ScriptedScreen s;
  s.Pattern();
  const platform::CellBuffer before = s.con.screen();
  PickListDef def;
  def.items = {"Alpha", "the Beta two"};  // longest 12: box 19 wide, columns 31 to 49
  PickListState state;
  platform::CellBuffer shown;
  s.term.Keys({k::kKeyEnter});
  ASSERT_EQ(RunPickList(s.con, def, state), 1);
  // The screen as Enter was read, with the box still open; the console itself already shows the
  // restored cells.
  shown = s.term.at_reads().back();
  auto text = [&](int col, int row, int len) { return shown.Text(col, row, len); };
  EXPECT_EQ(shown.at(31, 7).ch, kSingleTopLeft);
  EXPECT_EQ(shown.at(49, 7).ch, kSingleTopRight);
  EXPECT_EQ(shown.at(31, 10).ch, kSingleBottomLeft);
  EXPECT_EQ(shown.at(31, 7).attr, def.colors.box);
  // Inside the 19-column box are 17 columns: the left mark, two blanks, the text padded to 13 and
  // the right mark.
  EXPECT_EQ(text(32, 8, 17), "\x10  Alpha        \x11");
  EXPECT_EQ(shown.at(32, 8).attr, def.colors.current);
  EXPECT_EQ(shown.at(48, 8).attr, def.colors.current);
  EXPECT_EQ(text(32, 9, 17), "   the Beta two  ");
  EXPECT_EQ(shown.at(32, 9).attr, def.colors.item);
  EXPECT_EQ(shown.at(39, 9).attr, def.colors.hot);  // B, its first capital
  EXPECT_EQ(shown.at(35, 9).attr, def.colors.item);
  // No scroll markers when everything fits.
  EXPECT_EQ(shown.at(49, 8).ch, kSingleVertical);
  EXPECT_EQ(shown.at(49, 9).ch, kSingleVertical);
  EXPECT_EQ(s.con.screen(), before);  // given back on return
}

// One movement: start is the state handed in, while chosen and first_visible are the position
// expected after the keys and Enter.
struct MoveCase {
  const char* name;
  int count;
  PickListState start;
  std::vector<int> keys;  // then Enter
  int chosen;
  int first_visible;
};

class PickListMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(PickListMoveTest, EndsOnThePick) {
  const MoveCase& c = GetParam();
  ScriptedScreen s;
  for (int key : c.keys) s.term.Keys({key});
  s.term.Keys({k::kKeyEnter});
  // RunPickList writes to the state, so it gets a copy of the constant parameter.
  PickListState state = c.start;
  EXPECT_EQ(RunPickList(s.con, Numbered(c.count), state), c.chosen);
  EXPECT_EQ(state.current, c.chosen);
  // The scroll position is checked apart from the pick, because the same pick can be shown at
  // several scroll positions.
  EXPECT_EQ(state.first_visible, c.first_visible);
}

// Test logs name a case by its name, not by the bytes of the record.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

// Lists of 12, 25 and 250 scroll, those of 3 to 5 fit. down_scrolls_one moves from pick 10 to 11,
// so the view goes from 1-10 to 2-11. pgup_by_a_boxful takes 10 off both numbers: 25 and 16 become
// 15 and 6. state_from_caller_is_kept starts with pick 120 inside the view 115-124, so nothing
// shifts. The names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Moves, PickListMoveTest,
    ::testing::Values(MoveCase{"up_wraps_when_all_fit", 3, {1, 1}, {k::kKeyUp}, 3, 1},
                      MoveCase{"down_wraps_when_all_fit", 3, {3, 1}, {k::kKeyDown}, 1, 1},
                      MoveCase{"up_stops_when_scrolling", 12, {1, 1}, {k::kKeyUp}, 1, 1},
                      MoveCase{"down_stops_when_scrolling", 12, {12, 3}, {k::kKeyDown}, 12, 3},
                      MoveCase{"down_scrolls_one", 12, {10, 1}, {k::kKeyDown}, 11, 2},
                      MoveCase{"mouse_stops_even_when_all_fit", 3, {3, 1}, {k::kMouseDown, k::kMouseRight}, 3, 1},
                      MoveCase{"mouse_up_stops", 3, {1, 1}, {k::kMouseUp}, 1, 1},
                      MoveCase{"pgdn_all_fit_to_last", 5, {2, 1}, {k::kKeyPgDn}, 5, 1},
                      MoveCase{"pgup_all_fit_to_first", 5, {4, 1}, {k::kKeyPgUp}, 1, 1},
                      MoveCase{"pgdn_by_a_boxful", 25, {1, 1}, {k::kKeyPgDn}, 11, 11},
                      MoveCase{"pgdn_at_the_end", 25, {20, 11}, {k::kKeyPgDn}, 25, 16},
                      MoveCase{"pgup_by_a_boxful", 25, {25, 16}, {k::kKeyPgUp}, 15, 6},
                      MoveCase{"home_and_end", 25, {7, 1}, {k::kKeyEnd}, 25, 16},
                      MoveCase{"home", 25, {25, 16}, {k::kKeyHome}, 1, 1},
                      MoveCase{"state_from_caller_is_kept", 250, {120, 115}, {}, 120, 115},
                      MoveCase{"state_out_of_range_is_repaired", 4, {9, 7}, {}, 4, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickListTest, HotLetterGoesToTheNextPickWithThatCapitalInTurn) {
  PickListDef def;
  // The capital counts, not the first letter: "an Avocado" answers to A. From Apple, three presses
  // of 'a' go to 3, 5 and round to 1.
  def.items = {"Apple", "Banana", "an Avocado", "cherry", "Apricot"};
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{'a'}, 3}, {{'A', 'a'}, 5}, {{'a', 'a', 'a'}, 1}, {{'b'}, 2}, {{'c'}, 1} /* no capital C */,
  };
  for (const auto& [keys, chosen] : cases) {
    ScriptedScreen s;
    for (int key : keys) s.term.Keys({key});
    // Unlike in the nested menu, a hot letter here only moves the bar, even when one pick alone
    // has it, so Enter is still needed.
    s.term.Keys({k::kKeyEnter});
    PickListState state;
    EXPECT_EQ(RunPickList(s.con, def, state), chosen);
  }
}

TEST(PickListTest, ScrollMarkersShowPicksAboveAndBelow) {
  ScriptedScreen s;
  PickListState state;
  // End puts the bar on 12 with the view at 3-12. Ten Ups bring it to 2, and only the last of them
  // moves the view, to start at 2. Esc is the twelfth key, so reads[11] shows that final state.
  s.term.Keys({k::kKeyEnd, k::kKeyUp, k::kKeyUp, k::kKeyUp, k::kKeyUp, k::kKeyUp, k::kKeyUp, k::kKeyUp, k::kKeyUp,
               k::kKeyUp, k::kKeyUp, k::kKeyEsc});
  EXPECT_EQ(RunPickList(s.con, Numbered(12), state), 0);
  const auto& reads = s.term.at_reads();
  // "Document 12": 11 long, so the box is 18 wide from column 32; rows 8 to 17 hold picks.
  const int right = 32 + 18 - 1;
  EXPECT_EQ(reads[0].at(right, 8).ch, kSingleVertical);
  EXPECT_EQ(reads[0].at(right, 17).ch, 31);  // more below
  EXPECT_EQ(reads[1].at(right, 8).ch, 30);   // at the end: more above
  EXPECT_EQ(reads[1].at(right, 17).ch, kSingleVertical);
  EXPECT_EQ(reads[11].at(right, 8).ch, 30);  // first visible 2: still one above, two below
  EXPECT_EQ(reads[11].at(right, 17).ch, 31);
  // Leaving with Esc returns 0 but keeps the position the bar had reached.
  EXPECT_EQ(state.current, 2);
}

TEST(PickListTest, EscAndRightButtonLeave) {
  for (int key : {k::kKeyEsc, k::kMouseRightButton}) {
    ScriptedScreen s;
    // Starts on pick 2, so a run that reset the state to its default of 1 would be noticed.
    PickListState state{2, 1};
    s.term.Keys({key});
    EXPECT_EQ(RunPickList(s.con, Numbered(3), state), 0);
    EXPECT_EQ(state.current, 2);
  }
  ScriptedScreen s;
  PickListState state;
  // The left button takes the current pick, like Enter; the Down before it makes that pick 2.
  s.term.Keys({k::kKeyDown, k::kMouseLeftButton});
  EXPECT_EQ(RunPickList(s.con, Numbered(3), state), 2);
}

// No key is queued, because the call has to return without reading one.
TEST(PickListTest, EmptyListReturnsAtOnce) {
  ScriptedScreen s;
  PickListState state;
  EXPECT_EQ(RunPickList(s.con, PickListDef{}, state), 0);
}

}  // namespace
}  // namespace scv::tui
