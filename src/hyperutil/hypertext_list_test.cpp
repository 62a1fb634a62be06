#include "hyperutil/hypertext_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/golden.h"
#include "testkit/screen.h"
#include "tui/draw.h"

namespace scv::hyperutil {
namespace {

using platform::Attr;
namespace keys = platform;

constexpr uint8_t kFrame = Attr(platform::kLightGray, platform::kBlue);
constexpr uint8_t kItem = Attr(platform::kWhite, platform::kBlue);
constexpr uint8_t kCurrent = Attr(platform::kBlue, platform::kLightGray);
constexpr uint8_t kBar = Attr(platform::kBlack, platform::kLightGray);

std::vector<core::EntryRecord> Records(const std::vector<std::string>& buttons) {
  std::vector<core::EntryRecord> records;
  for (const auto& b : buttons) records.push_back({.button = b});
  return records;
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> buttons;
  for (int i = 1; i <= count; ++i) buttons.push_back("Entry " + std::to_string(i));
  return buttons;
}

// The position after one key and the corrections that follow it.
ListPosition After(ListPosition from, int key, const std::vector<core::EntryRecord>& records) {
  MoveInList(from, key, records);
  CorrectListPosition(from, static_cast<int>(records.size()));
  return from;
}

TEST(ListKeys, MoveAndAreBroughtBackIntoRange) {
  const auto twenty = Records(Numbered(20));
  struct Case {
    const char* what;
    ListPosition from;
    int key;
    ListPosition to;
  };
  const Case cases[] = {
      {"down", {1, 1}, keys::kKeyDown, {1, 2}},
      {"mouse down", {1, 1}, keys::kMouseDown, {1, 2}},
      {"up at the first entry stays", {1, 1}, keys::kKeyUp, {1, 1}},
      {"mouse up", {1, 3}, keys::kMouseUp, {1, 2}},
      {"down off the page scrolls by one", {1, 15}, keys::kKeyDown, {2, 16}},
      {"up off the page scrolls back", {2, 2}, keys::kKeyUp, {1, 1}},
      {"down at the last entry stays", {6, 20}, keys::kKeyDown, {6, 20}},
      {"End", {1, 3}, keys::kKeyEnd, {6, 20}},
      {"Home", {6, 17}, keys::kKeyHome, {1, 1}},
      {"PgDn past the end shows the last page on the last entry", {1, 4}, keys::kKeyPgDn, {6, 20}},
      {"PgDn within the list", {1, 1}, keys::kKeyPgDn, {6, 20}},
      {"PgUp to the start lands on the first entry", {6, 20}, keys::kKeyPgUp, {1, 1}},
      {"PgUp from a later page", {5, 19}, keys::kKeyPgUp, {1, 1}},
      {"an unknown key", {3, 5}, 'x' + 1000, {3, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(After(c.from, c.key, twenty), c.to) << c.what;

  // PgDn and PgUp inside the list move a page and keep the highlight's row, unless the page after the
  // one shown would run past the end: then the highlight goes to the last entry.
  const auto more = Records(Numbered(31));
  EXPECT_EQ(After({1, 3}, keys::kKeyPgDn, more), (ListPosition{16, 18}));
  EXPECT_EQ(After({16, 18}, keys::kKeyPgUp, more), (ListPosition{1, 3}));
  EXPECT_EQ(After({1, 3}, keys::kKeyPgDn, Records(Numbered(30))), (ListPosition{16, 30}));
  // A few entries: every page key stays inside them.
  const auto three = Records(Numbered(3));
  EXPECT_EQ(After({1, 1}, keys::kKeyEnd, three), (ListPosition{1, 3}));
  EXPECT_EQ(After({1, 2}, keys::kKeyPgDn, three), (ListPosition{1, 3}));
  EXPECT_EQ(After({1, 3}, keys::kKeyPgUp, three), (ListPosition{1, 1}));
}

TEST(ListKeys, LettersSearchForwardOnly) {
  const auto records = Records({"apple", "Banana", "cherry", "Avocado", "blueberry", "Apricot", "date"});
  EXPECT_EQ(After({1, 1}, 'B', records), (ListPosition{1, 2}));
  EXPECT_EQ(After({1, 2}, 'B', records), (ListPosition{1, 5}));
  EXPECT_EQ(After({1, 5}, 'A', records), (ListPosition{1, 6}));
  EXPECT_EQ(After({1, 6}, 'A', records), (ListPosition{1, 6})) << "an earlier A is not looked for";
  EXPECT_EQ(After({1, 6}, 'C', records), (ListPosition{1, 6}));
  EXPECT_EQ(After({1, 1}, 'Z', records), (ListPosition{1, 1}));

  // A letter makes the entry found the top one, as far as the last page allows.
  auto many = Records(Numbered(30));
  many[9].button = "Kiwi";
  many[27].button = "Kumquat";
  EXPECT_EQ(After({1, 1}, 'K', many), (ListPosition{10, 10}));
  EXPECT_EQ(After({10, 10}, 'K', many), (ListPosition{16, 28}));
}

class ListScreenTest : public ::testing::Test {
 protected:
  void Database(const std::vector<std::string>& buttons) {
    std::string work;
    for (const auto& b : buttons) work += b + "\r\n The entry " + b + ".\r\n\r\n";
    dir_.Write("LIST.HYS", work);
    ASSERT_EQ(core::BuildDatabase(dir_.Path("LIST.HYS"), platform::kWhite, platform::kRed,
                                  [](const std::string& m) { FAIL() << m; }),
              core::BuildResult::kBuilt);
  }
  int Run(ListMode mode) { return HyperTextList(s_.con, dir_.Path("LIST.HYP"), mode); }
  const platform::CellBuffer& First() const { return s_.term.at_reads().front(); }
  const platform::CellBuffer& Last() const { return s_.term.at_reads().back(); }

  testkit::ScratchDir dir_;
  testkit::ScriptedScreen s_;
};

TEST_F(ListScreenTest, TheFrameOfTwentyEntries) {
  Database(Numbered(20));
  s_.term.Keys({keys::kKeyEsc});
  EXPECT_EQ(Run(ListMode::kShow), 0);
  const platform::CellBuffer& screen = First();
  EXPECT_EQ(screen.Text(2, 2, 78), tui::CenterIn("* * *  VIEW  A  HYPERTEXT  ENTRY  * * *", 78));
  // The title and the words are white on blue (I), the current word blue on light grey (C), the frame
  // and the shade around it light grey on blue (F).
  // The frame, columns 23 to 58 and rows 4 to 22, with its rules, on the shade of the title screen; the
  // scroll column shows the block on the first row and the down arrow on the last.
  EXPECT_TRUE(testkit::ScreenBlockIs(screen, 22, 4, R"(
▓╔══════════════════════════════════╗▓
▓║          Hypertext List          ║▓
▓╠════════════════════════════════╦═╣▓
▓║ Entry 1                        ║▓║▓
▓║ Entry 2                        ║ ║▓
▓║ Entry 3                        ║ ║▓
▓║ Entry 4                        ║ ║▓
▓║ Entry 5                        ║ ║▓
▓║ Entry 6                        ║ ║▓
▓║ Entry 7                        ║ ║▓
▓║ Entry 8                        ║ ║▓
▓║ Entry 9                        ║ ║▓
▓║ Entry 10                       ║ ║▓
▓║ Entry 11                       ║ ║▓
▓║ Entry 12                       ║ ║▓
▓║ Entry 13                       ║ ║▓
▓║ Entry 14                       ║ ║▓
▓║ Entry 15                       ║↓║▓
▓╚════════════════════════════════╩═╝▓)",
                                     R"(
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFIIIIIIIIIIIIIIFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF)",
                                     {{'F', kFrame}, {'I', kItem}, {'C', kCurrent}}));
  // The bar on rows 24 and 25.
  EXPECT_EQ(screen.RowText(24),
            tui::CenterIn("\x18 \x19 PgUp PgDn Home End Mouse or First Letter to move Highlight.", 80));
  EXPECT_EQ(screen.RowText(25),
            tui::CenterIn("Enter or Mouse Left Button to Select.  Esc or Mouse Right Button to Quit.", 80));
  EXPECT_EQ(screen.at(1, 24).attr, kBar);
  EXPECT_EQ(screen.at(80, 25).attr, kBar);
  // Closing gives back the screen the list was drawn on.
  EXPECT_EQ(s_.con.screen().at(23, 4).ch, 178);
  EXPECT_EQ(s_.con.screen().at(40, 25).ch, 178);
}

TEST_F(ListScreenTest, TheScrollColumnFollowsTheHighlight) {
  Database(Numbered(20));
  // End: the last entry of the last page; the block on row 7 + trunc(19 x 15 / 20) = 21, which hides
  // the down arrow's place, and the up arrow on row 7.
  s_.term.Keys({keys::kKeyEnd, keys::kKeyUp, keys::kKeyUp, keys::kKeyUp, keys::kKeyUp, keys::kKeyUp, keys::kKeyEsc});
  Run(ListMode::kShow);
  const auto& reads = s_.term.at_reads();
  auto column = [](const platform::CellBuffer& screen) {
    std::string text;
    for (int row = 7; row <= 21; ++row) text += static_cast<char>(screen.at(57, row).ch);
    return text;
  };
  EXPECT_EQ(column(reads[1]), "\x18" + std::string(13, ' ') + "\xb2");
  EXPECT_EQ(reads[1].Text(25, 21, 8), "Entry 20");
  EXPECT_EQ(reads[1].at(25, 21).attr, kCurrent);
  EXPECT_EQ(reads[1].Text(25, 7, 8), "Entry 6 ");
  // Five up: current 15, block on row 7 + trunc(14 x 15 / 20) = 17.
  EXPECT_EQ(column(reads[6]), "\x18" + std::string(9, ' ') + "\xb2" + std::string(4, ' '));
  EXPECT_EQ(reads[6].at(25, 16).attr, kCurrent);
  EXPECT_EQ(reads[6].at(25, 21).attr, kItem);
}

TEST_F(ListScreenTest, AFewEntriesGiveAFrameJustTallEnoughAndNoArrows) {
  Database({"Alpha", "Beta", "Gamma"});
  s_.term.Keys({keys::kKeyDown, keys::kKeyDown, keys::kKeyEsc});
  Run(ListMode::kShow);
  const platform::CellBuffer& screen = Last();
  EXPECT_EQ(screen.at(23, 10).ch, tui::kDoubleBottomLeft);
  EXPECT_EQ(screen.at(56, 10).ch, 202);
  EXPECT_EQ(screen.at(58, 10).ch, tui::kDoubleBottomRight);
  EXPECT_EQ(screen.at(40, 11).ch, 178);
  EXPECT_EQ(screen.Text(57, 7, 1) + screen.Text(57, 8, 1) + screen.Text(57, 9, 1), "  \xb2");
  EXPECT_EQ(screen.at(25, 9).attr, kCurrent);
  EXPECT_EQ(screen.at(25, 7).attr, kItem);
}

TEST_F(ListScreenTest, EnterShowsTheEntryAndTheListStays) {
  Database({"Alpha", "Beta"});
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnter, 'x', keys::kKeyEsc});
  EXPECT_EQ(Run(ListMode::kShow), 0);
  const auto& reads = s_.term.at_reads();
  ASSERT_EQ(reads.size(), 4u);
  // " The entry Beta." in the database's colours, centred.
  EXPECT_NE(reads[2].RowText(12).find(" The entry Beta. "), std::string::npos);
  EXPECT_EQ(reads[2].at(40, 12).attr, Attr(platform::kWhite, platform::kRed));
  EXPECT_EQ(reads[3], reads[1]) << "the box gave the list back";
}

TEST_F(ListScreenTest, ChoosingModeGivesTheEntryOrNothing) {
  Database({"Alpha", "Beta", "Gamma"});
  s_.term.Keys({keys::kKeyDown, keys::kKeyDown, keys::kMouseLeftButton});
  EXPECT_EQ(Run(ListMode::kChoose), 3);
  s_.term.Keys({keys::kKeyDown, keys::kMouseRightButton});
  EXPECT_EQ(Run(ListMode::kChoose), 0);
  s_.term.Keys({'g', keys::kKeyEnter});
  EXPECT_EQ(Run(ListMode::kChoose), 3) << "letters are made capitals";
}

TEST_F(ListScreenTest, ADatabaseThatCannotBeReadIsReported) {
  dir_.Write("LIST.HYP", "not a database at all");
  s_.term.Keys({'x'});
  EXPECT_EQ(Run(ListMode::kChoose), 0);
  EXPECT_NE(Last().RowText(19).find("LIST.HYP is not a Hypertext file."), std::string::npos);
}

}  // namespace
}  // namespace scv::hyperutil
