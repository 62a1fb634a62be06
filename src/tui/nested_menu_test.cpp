/*
 * Plays scripted keys into RunNestedMenu and checks which pages are chosen, what is drawn and that
 * the screen comes back as it was. HelpMenu builds a two-level menu; Drive queues the keys and
 * runs it with a callback that records each page id and returns true, which keeps the menus open.
 * Such a run needs enough Esc or right-button keys to leave both levels. The last two tests use
 * callbacks that can return false, which ends the run with the chosen id.
 */
#include "tui/nested_menu.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "testkit/screen.h"

namespace scv::tui {
namespace {

using testkit::ScriptedScreen;
namespace k = platform;

// The shape of the editor's help menu.
NestedMenuDef HelpMenu() {
  NestedMenuDef def;
  def.title = "Help Menu";
  def.col = 30;
  def.row = 5;
  // The 7 counts from 0 to the H of "Adding HyperText", so that 'h' chooses page 22 although the
  // pick above also begins with A.
  def.items = {
      Submenu("Editor Help", "Editor Commands",
              {MenuSeparator(), MenuPage("F Key Commands", 1), MenuPage("Movement Commands", 2),
               MenuPage("Editing Commands", 3), MenuPage("Block Commands", 4), MenuPage("ASCII Codes", 5)}),
      MenuSeparator(),
      Submenu("Scrivona", "Scrivona",
              {MenuSeparator(), MenuPage("Adding Text Files", 21), MenuPage("Adding HyperText", 22, 7),
               MenuPage("Editing a FileList", 23)}),
  };
  return def;
}

struct MenuRun {
  int result;
  std::vector<int> pages;
};

// Keys already queued on s are read before the ones given here, so a test may queue its own and
// pass an empty list.
MenuRun Drive(ScriptedScreen& s, const std::vector<int>& keys) {
  for (int key : keys) s.term.Keys({key});
  MenuRun run{0, {}};
  run.result = RunNestedMenu(s.con, HelpMenu(), [&](int id) {
    run.pages.push_back(id);
    return true;
  });
  return run;
}

TEST(NestedMenuTest, ChoosingPagesAndBackingOut) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<int> pages;
  };
  // In down_and_wrap, Up from the first pick wraps to page 5 and Down wraps back to page 1. In
  // right_opens_left_backs, the second Left comes at the top level and must not leave the menu, or
  // the remaining keys would stay unread.
  const Case cases[] = {
      {"first_page_skips_the_separator", {k::kKeyEnter, k::kKeyEnter, k::kKeyEsc, k::kKeyEsc}, {1}},
      {"down_and_wrap",
       {k::kKeyEnter, k::kKeyUp, k::kKeyEnter, k::kKeyDown, k::kKeyEnter, k::kKeyEsc, k::kKeyEsc},
       {5, 1}},
      {"second_submenu_over_the_separator",
       {k::kKeyDown, k::kKeyEnter, k::kKeyDown, k::kKeyEnter, k::kKeyEsc, k::kKeyEsc},
       {22}},
      {"hot_letters", {'s', 'h', 'e', k::kKeyEsc, 'e', 'm', k::kMouseRightButton, k::kKeyEsc}, {22, 23, 2}},
      {"right_opens_left_backs",
       {k::kKeyRight, k::kKeyLeft, k::kKeyLeft, k::kKeyDown, k::kMouseLeftButton, k::kMouseDown, k::kMouseLeftButton,
        k::kKeyEsc, k::kKeyEsc},
       {22}},
  };
  for (const Case& c : cases) {
    ScriptedScreen s;
    s.Pattern();
    const platform::CellBuffer before = s.con.screen();
    MenuRun run = Drive(s, c.keys);
    EXPECT_EQ(run.result, 0) << c.name;
    EXPECT_EQ(run.pages, c.pages) << c.name;
    // A menu that closed too early would leave keys in the queue, even if the pages matched.
    EXPECT_EQ(s.term.keys_left(), 0u) << c.name;
    EXPECT_EQ(s.con.screen(), before) << c.name;
  }
}

TEST(NestedMenuTest, DrawsTitleBarSeparatorAndHotLetters) {
  ScriptedScreen s;
  s.term.Keys({k::kKeyEnter, k::kKeyEsc, k::kKeyEsc});
  Drive(s, {});
  const NestedMenuColors colors;
  // Each entry of at_reads is the screen as it stood when a key was read, so the open menu can be
  // examined after the run has closed it.
  const auto& top = s.term.at_reads()[0];
  // "Editor Help" is the widest line: with its blanks and the arrow column the box is 16 wide.
  EXPECT_EQ(top.at(30, 5).ch, kSingleTopLeft);
  EXPECT_EQ(top.at(45, 5).ch, kSingleTopRight);
  EXPECT_EQ(top.Text(32, 5, 11), " Help Menu ");
  EXPECT_EQ(top.at(30, 5).attr, colors.frame);
  EXPECT_EQ(top.Text(31, 6, 14), " Editor Help \x10");
  EXPECT_EQ(top.at(32, 6).attr, colors.bar);
  EXPECT_EQ(top.at(30, 7).ch, 195);
  EXPECT_EQ(top.at(35, 7).ch, kSingleHorizontal);
  EXPECT_EQ(top.at(35, 7).attr, colors.separator);
  EXPECT_EQ(top.at(32, 8).attr, colors.hot);  // S of Scrivona
  EXPECT_EQ(top.at(33, 8).attr, colors.item);
  // The submenu opens below and right of its pick, its first pick under the bar.
  const auto& sub = s.term.at_reads()[1];
  // The pick is on row 6, so the submenu's border is on row 7, its separator on row 8 and its
  // first pick on row 9.
  EXPECT_EQ(sub.at(33, 7).ch, kSingleTopLeft);
  EXPECT_EQ(sub.Text(35, 9, 14), "F Key Commands");
  EXPECT_EQ(sub.at(35, 9).attr, colors.bar);
}

TEST(NestedMenuTest, AHotLetterSharedByPicksOnlyMoves) {
  NestedMenuDef def;
  def.items = {MenuPage("Apple", 1), MenuPage("Avocado", 2), MenuPage("Banana", 3)};
  // With Apple current, 'a' moves to Avocado and a second 'a' returns to Apple, each needing
  // Enter. Only Banana has B, so 'b' chooses it without Enter.
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{'a', k::kKeyEnter}, 2}, {{'a', 'a', k::kKeyEnter}, 1}, {{'b'}, 3}, {{'A', 'B'}, 3}};
  for (const auto& [keys, chosen] : cases) {
    ScriptedScreen s;
    for (int key : keys) s.term.Keys({key});
    EXPECT_EQ(RunNestedMenu(s.con, def, [](int) { return false; }), chosen);
  }
}

TEST(NestedMenuTest, ACallbackMayCloseEveryMenu) {
  ScriptedScreen s;
  s.Pattern();
  const platform::CellBuffer before = s.con.screen();
  // No Esc is queued: refusing page 2 in the submenu has to close both levels by itself.
  s.term.Keys({k::kKeyEnter, k::kKeyDown, k::kKeyEnter});
  int result = RunNestedMenu(s.con, HelpMenu(), [](int id) { return id != 2; });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(s.con.screen(), before);
}

}  // namespace
}  // namespace scv::tui
