/*
 * Runs the menu on scripted keys and checks the drawn screen and the order in which documents are
 * opened. The callback records a name and reads no key, so the whole script goes to the pick list.
 */
#include "viewer/document_menu.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "testkit/screen.h"
#include "tui/draw.h"

namespace scv::viewer {
namespace {

using namespace platform;

// Builds one document entry per pick, with colours that differ for title and backdrop so that a
// mix-up shows. Each chosen entry is recorded in opened.
struct MenuRig : testkit::ScriptedScreen {
  core::MenuHeader menu;
  std::vector<core::DocEntry> docs;
  std::vector<std::string> opened;

  explicit MenuRig(const std::vector<std::string>& picks) {
    menu.title = "Company Handbook";
    menu.title_color = kYellow;
    menu.title_background = kMagenta;
    menu.fill_color = kLightBlue;
    menu.fill_background = kGreen;
    menu.fill_char = 176;
    for (const std::string& pick : picks) {
      core::DocEntry e;
      e.menu_pick = pick;
      docs.push_back(e);
    }
  }
  void Run() {
    DocumentMenu(con, menu, docs, [&](const core::DocEntry& e) { opened.push_back(e.menu_pick); });
  }
};

TEST(DocumentMenu, ScreenTitleAndBottomLine) {
  MenuRig rig({"Introduction", "Safety rules"});
  rig.term.Keys({kKeyEsc});
  rig.Run();
  const CellBuffer& s = rig.term.at_reads().at(0);
  EXPECT_EQ(s.at(1, 1).ch, tui::kDoubleTopLeft);
  EXPECT_EQ(s.at(80, 3).ch, tui::kDoubleBottomRight);
  EXPECT_EQ(s.at(1, 1).attr, Attr(kWhite, kBlack));
  EXPECT_EQ(s.Text(2, 2, 78), tui::CenterIn("Company Handbook", 78));
  // 16 characters centred in 78 leave 31 blanks on the left; counted from column 2, the title
  // starts at column 33.
  EXPECT_EQ(s.Text(33, 2, 16), "Company Handbook");
  EXPECT_EQ(s.at(2, 2).attr, Attr(kYellow, kMagenta));
  EXPECT_EQ(s.at(79, 2).attr, Attr(kYellow, kMagenta));
  // The backdrop: the fill character everywhere the boxes are not.
  EXPECT_EQ(s.at(1, 4).ch, 176);
  EXPECT_EQ(s.at(80, 24).attr, Attr(kLightBlue, kGreen));
  const std::string bottom = std::string(" \x18\x19") + " to scroll.  Enter to Choose.  Esc to Quit. ";
  ASSERT_EQ(bottom.size(), 47u);
  EXPECT_EQ(MenuBottomLine(), bottom);
  // The 47 characters take columns 17 to 63, and the backdrop shows again at 16 and 64.
  EXPECT_EQ(s.Text(17, 25, 47), bottom);
  EXPECT_EQ(s.at(16, 25).ch, 176);
  EXPECT_EQ(s.at(64, 25).ch, 176);
  EXPECT_EQ(s.at(17, 25).attr, Attr(kYellow, kMagenta));
  // The pick list: top border on row 7, two rows of picks, the first one current.
  const int width = 12 + 7;
  // Both picks have 12 characters, so the list is 19 wide and starts at (80 - 19) / 2 + 1 = 31.
  const int left = (80 - width) / 2 + 1;
  EXPECT_EQ(s.at(left, 7).ch, tui::kSingleTopLeft);
  EXPECT_EQ(s.at(left, 10).ch, tui::kSingleBottomLeft);
  EXPECT_EQ(s.Text(left + 1, 8, 17), "\x10  Introduction \x11");
  EXPECT_EQ(s.Text(left + 1, 9, 17), "   Safety rules  ");
  EXPECT_TRUE(rig.opened.empty());
}

TEST(DocumentMenu, EmptyTitleIsABlankBarInTheTitleColours) {
  MenuRig rig({"A", "B"});
  rig.menu.title.clear();
  rig.term.Keys({kMouseRightButton});
  rig.Run();
  const CellBuffer& s = rig.term.at_reads().at(0);
  EXPECT_EQ(s.Text(2, 2, 78), std::string(78, ' '));
  EXPECT_EQ(s.at(40, 2).attr, Attr(kYellow, kMagenta));
}

TEST(DocumentMenu, ChoosingLeavingAndComingBackKeepsThePickAndTheScroll) {
  std::vector<std::string> picks;
  for (int i = 1; i <= 250; ++i) picks.push_back("Chapter " + std::to_string(i));
  // These are picks 4 and 21. The first has no capital, so the letter c must pass over it.
  picks[3] = "no capital here";
  picks[20] = "Second chapter";
  MenuRig rig(picks);
  // s goes to the next pick whose first capital is S, c to the next C after the current pick.
  rig.term.Keys({kKeyPgDn, kKeyDown, kKeyEnter, kKeyEnter, 's', kKeyEnter, 'n', kKeyHome, 'c', 'c', 'c', 'c', kKeyEnter,
                 kKeyEnd, kKeyEnter, kKeyEsc});
  // PgDn and Down lead to pick 12, which is opened twice, and s leads to pick 21. From Home, the
  // four c keys stop at 2, 3, 5 and 6, and End leads to pick 250.
  rig.Run();
  EXPECT_EQ(rig.opened,
            (std::vector<std::string>{"Chapter 12", "Chapter 12", "Second chapter", "Chapter 6", "Chapter 250"}));
  // Back from a document: the list shows ten rows from where it was scrolled, the same pick current.
  const CellBuffer& back = rig.term.at_reads().at(3);
  // The longest pick is "no capital here" with 15 characters, which gives a width of 22 and a left
  // edge at column 30.
  const int left = (80 - (15 + 7)) / 2 + 1;
  EXPECT_EQ(back.Text(left + 1, 8, 14), "   Chapter 11 ");
  EXPECT_EQ(back.Text(left + 1, 9, 14), "\x10  Chapter 12 ");
  EXPECT_EQ(back.Text(left + 1, 17, 14), "   Chapter 20 ");
  EXPECT_EQ(back.at(left, 18).ch, tui::kSingleBottomLeft);
}

}  // namespace
}  // namespace scv::viewer
