/*
 * Runs RunMenu on a scripted screen, checking the drawn cells at fixed positions and the pick that
 * a series of keys chooses. MainMenu supplies the definition for the RunMenu tests, and some
 * change a copy of it for uneven rows or an Esc that leaves. The hot letter functions that the
 * menu relies on are tested here as well.
 */
#include "tui/menu.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/keys.h"
#include "testkit/screen.h"
#include "tui/hot_letter.h"

namespace scv::tui {
namespace {

using platform::Attr;
using testkit::ScriptedScreen;
namespace k = platform;

// Eight picks in two columns fill four rows, odd numbers on the left and even ones on the right.
// The widest, "compile Multiple Files " with its trailing blank, has 23 characters and sets the
// pick width; changing it shifts the positions expected below.
MenuDef MainMenu() {
  MenuDef def;
  def.heading = "Scrivona Ver 1.1";
  def.picks = {"Information ",        "create/Edit Text File", "compile One Text File", "compile Multiple Files ",
               "compile a file List", "View Executable File",  "HyperText Utilities",   "Quit"};
  def.columns = 2;
  def.top_row = 10;
  def.margin = 3;
  def.border = Border::kDouble;
  def.shadow = {1, 0, 1};
  def.colors = {Attr(k::kBlack, k::kCyan), Attr(k::kBlue, k::kCyan), Attr(k::kWhite, k::kCyan),
                Attr(k::kWhite, k::kCyan), Attr(k::kWhite, k::kRed), Attr(k::kBlue, k::kRed)};
  // Quit, counted from 1.
  def.escape_pick = 8;
  return def;
}

TEST(HotLetter, TheFirstCapitalAndTheLetterKeysThatChooseIt) {
  EXPECT_EQ(HotLetterIndex("compile One Text File"), 8);
  EXPECT_EQ(HotLetter("compile One Text File"), 'O');
  EXPECT_EQ(HotLetter("no capital here"), 0);
  // A letter key of either case gives the capital, and other keys give 0. The bracket is the
  // character right after Z, so it checks the upper end of the range.
  for (auto [key, letter] : {std::pair{int{'o'}, 'O'},
                             {'O', 'O'},
                             {'z', 'Z'},
                             {'7', 0},
                             {'[', 0},
                             {k::kKeyF1, 0},
                             {k::kMouseLeftButton, 0},
                             {k::HighCharKey(0xE1), 0}})
    EXPECT_EQ(HotLetterOfKey(key), letter) << key;
}

TEST(MenuTest, DrawsTheMainMenu) {
  ScriptedScreen s;
  s.term.Keys({k::kKeyEnter});
  const MenuDef def = MainMenu();
  // Enter comes first, so the current pick is returned as it was passed in and stays the
  // highlighted one.
  ASSERT_EQ(RunMenu(s.con, def, 3), 3);
  // 23-character picks in two columns three apart, three columns of margin: 57 columns, centred.
  EXPECT_EQ(s.Ch(12, 10), kDoubleTopLeft);
  EXPECT_EQ(s.Ch(68, 10), kDoubleTopRight);
  EXPECT_EQ(s.Ch(12, 17), kDoubleBottomLeft);
  EXPECT_EQ(s.AttrAt(12, 10), def.colors.border);
  EXPECT_EQ(s.Text(13, 11, 55), CenterIn("Scrivona Ver 1.1", 55));
  EXPECT_EQ(s.AttrAt(32, 11), def.colors.heading);
  // The blank row that parts the heading from the picks.
  EXPECT_EQ(s.Text(13, 12, 55), std::string(55, ' '));
  EXPECT_EQ(s.Text(16, 13, 23), "Information            ");
  // The second column starts at 16 + 23 + 3 = 42.
  EXPECT_EQ(s.Text(42, 13, 23), "create/Edit Text File  ");
  EXPECT_EQ(s.Text(16, 16, 23), "HyperText Utilities    ");
  EXPECT_EQ(s.Text(42, 16, 4), "Quit");
  // Pick 3 highlighted with the marker before it.
  EXPECT_EQ(s.Ch(15, 14), 16);
  EXPECT_EQ(s.AttrAt(15, 14), def.colors.marker);
  EXPECT_EQ(s.AttrAt(16, 14), def.colors.highlight);
  // The last of the 23 columns from 16 on: the highlight covers the padding as well as the text.
  EXPECT_EQ(s.AttrAt(38, 14), def.colors.highlight);
  // Hot letters of ordinary picks.
  EXPECT_EQ(s.AttrAt(16, 13), def.colors.hot);  // I
  EXPECT_EQ(s.AttrAt(17, 13), def.colors.box);
  EXPECT_EQ(s.AttrAt(49, 13), def.colors.hot);  // the E of create/Edit
  // The shadow: the column left of the box and the row below it.
  EXPECT_EQ(s.AttrAt(11, 11), Attr(k::kBlack, k::kBlack));
  EXPECT_EQ(s.AttrAt(11, 18), Attr(k::kBlack, k::kBlack));
  EXPECT_EQ(s.AttrAt(67, 18), Attr(k::kBlack, k::kBlack));
  // The shadow reaches one column beyond the box on the left, so it stops one short of the right
  // border at 68.
  EXPECT_NE(s.AttrAt(68, 18), Attr(k::kBlack, k::kBlack));
}

TEST(MenuTest, MovingTheHighlightRedrawsThePicks) {
  ScriptedScreen s;
  s.term.Keys({k::kKeyRight, k::kKeyEnter});
  const MenuDef def = MainMenu();
  ASSERT_EQ(RunMenu(s.con, def, 1), 2);
  // The pick left behind must lose its marker and get its hot letter colour back.
  EXPECT_EQ(s.Ch(15, 13), ' ');
  EXPECT_EQ(s.AttrAt(16, 13), def.colors.hot);
  EXPECT_EQ(s.Ch(41, 13), 16);
  EXPECT_EQ(s.AttrAt(42, 13), def.colors.highlight);
}

struct KeyCase {
  const char* name;
  // The current pick handed to RunMenu, counted from 1 like chosen.
  int start;
  std::vector<int> keys;
  int chosen;
};

class MenuKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MenuKeyTest, ChoosesThePick) {
  const KeyCase& c = GetParam();
  ScriptedScreen s;
  for (int key : c.keys) s.term.Keys({key});
  EXPECT_EQ(RunMenu(s.con, MainMenu(), c.start), c.chosen);
  // A hot letter case holds no Enter, so the menu must return on the letter itself; in the other
  // cases a key that returned too early would leave some unread.
  EXPECT_EQ(s.term.keys_left(), 0u);
}

// Test logs name a case by its name, not by the bytes of the record.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

// Traces through the eight picks: in "mouse_moves_like_arrows" Down goes from 1 to 3 and Right to
// 4; in "up_wraps" pick 2 is at the top of the right column, whose lowest pick is 8. In
// "esc_only_moves_to_quit" the second Esc finds the highlight already on 8 and changes nothing, so
// Enter is still needed.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeyTest,
    ::testing::Values(KeyCase{"right", 1, {k::kKeyRight, k::kKeyEnter}, 2},
                      KeyCase{"right_wraps", 8, {k::kKeyRight, k::kKeyEnter}, 1},
                      KeyCase{"left_wraps", 1, {k::kKeyLeft, k::kKeyEnter}, 8},
                      KeyCase{"down_by_a_row", 2, {k::kKeyDown, k::kKeyEnter}, 4},
                      KeyCase{"down_wraps", 7, {k::kKeyDown, k::kKeyEnter}, 1},
                      KeyCase{"up_wraps", 2, {k::kKeyUp, k::kKeyEnter}, 8},
                      KeyCase{"home", 6, {k::kKeyHome, k::kKeyEnter}, 1},
                      KeyCase{"end", 2, {k::kKeyEnd, k::kKeyEnter}, 8},
                      KeyCase{"space_moves_on", 8, {' ', ' ', k::kKeyEnter}, 2},
                      KeyCase{"mouse_moves_like_arrows", 1, {k::kMouseDown, k::kMouseRight, k::kMouseLeftButton}, 4},
                      KeyCase{"hot_letter_chooses_at_once", 1, {'q'}, 8}, KeyCase{"hot_letter_upper_case", 1, {'V'}, 6},
                      KeyCase{"other_letter_does_nothing", 2, {'x', 'z', k::kKeyEnter}, 2},
                      KeyCase{"esc_only_moves_to_quit", 3, {k::kKeyEsc, k::kKeyEsc, k::kKeyEnter}, 8},
                      KeyCase{"right_button_like_esc", 3, {k::kMouseRightButton, k::kMouseLeftButton}, 8},
                      KeyCase{"current_out_of_range_starts_at_1", 42, {k::kKeyEnter}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuTest, UnevenLastRowWrapsWithinTheColumn) {
  MenuDef def = MainMenu();
  // Leaves a gap in the second row: One and Two are above, and Three stands alone under One.
  def.picks = {"One", "Two", "Three"};
  def.escape_pick = 0;
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{k::kKeyDown, k::kKeyEnter}, 2},             // from Two: nothing below, back to its own column's top
      {{k::kKeyLeft, k::kKeyUp, k::kKeyEnter}, 3},  // One, then up to the lowest of column 1
  };
  for (const auto& [keys, chosen] : cases) {
    // A new screen for each case, so that no key or cell carries over from the one before.
    ScriptedScreen s;
    for (int key : keys) s.term.Keys({key});
    EXPECT_EQ(RunMenu(s.con, def, 2), chosen);
  }
}

TEST(MenuTest, EscLeavesAMenuWithoutEscapePick) {
  ScriptedScreen s;
  MenuDef def = MainMenu();
  def.escape_pick = 0;
  // Down first moves the highlight to pick 3, which shows that Esc returns 0 and not the
  // highlighted pick.
  s.term.Keys({k::kKeyDown, k::kKeyEsc});
  EXPECT_EQ(RunMenu(s.con, def, 1), 0);
}

}  // namespace
}  // namespace scv::tui
