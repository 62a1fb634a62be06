/*
 * Checks that windows give back what they cover, that shadows darken only their own strips, and
 * that a page can be slid onto the screen. The window tests fill the screen with a pattern, copy
 * it, and compare the whole screen after closing, so a stray write outside the box shows as well.
 * The shadow test calls DrawShadow alone, cell by cell against a table of rectangles.
 */
#include "tui/window.h"

#include <gtest/gtest.h>

#include <ostream>

#include "testkit/screen.h"

namespace scv::tui {
namespace {

using platform::Attr;
using testkit::ScriptedScreen;

constexpr uint8_t kBlack = Attr(platform::kBlack, platform::kBlack);

TEST(WindowTest, DrawsBoxAndGivesBackEveryCellItCovered) {
  ScriptedScreen s;
  s.Pattern();
  const platform::CellBuffer before = s.con.screen();
  const uint8_t attr = Attr(platform::kYellow, platform::kBlue);
  {
    // The shadow widens the saved area to columns 19 to 60 and rows 10 to 15. The window closes at
    // the end of this block, through its destructor.
    Window w(s.con, {20, 10, 60, 14}, Border::kDouble, attr, Shadow{1, 0, 1});
    EXPECT_EQ(s.Ch(20, 10), kDoubleTopLeft);
    EXPECT_EQ(s.Ch(60, 14), kDoubleBottomRight);
    EXPECT_EQ(s.Ch(40, 10), kDoubleHorizontal);
    EXPECT_EQ(s.Ch(20, 12), kDoubleVertical);
    EXPECT_EQ(s.Text(21, 12, 39), std::string(39, ' '));
    EXPECT_EQ(s.AttrAt(30, 12), attr);
    // The shadow keeps the characters under it.
    EXPECT_EQ(s.Ch(19, 12), before.at(19, 12).ch);
    EXPECT_EQ(s.AttrAt(19, 12), kBlack);
  }
  EXPECT_EQ(s.con.screen(), before);
}

TEST(WindowTest, NestedWindowsRestoreEachLayerInTurn) {
  ScriptedScreen s;
  s.Pattern();
  const platform::CellBuffer bottom = s.con.screen();
  Window outer(s.con, {5, 5, 50, 15}, Border::kSingle, Attr(platform::kWhite, platform::kRed));
  const platform::CellBuffer with_outer = s.con.screen();
  {
    // Overlaps the outer window in columns 30 to 50 and rows 10 to 15 and also reaches beyond it,
    // so closing it must bring back both outer window cells and pattern cells.
    Window inner(s.con, {30, 10, 70, 20}, Border::kDouble, Attr(platform::kBlack, platform::kCyan), Shadow{0, 2, 1});
    EXPECT_NE(s.con.screen(), with_outer);
  }
  EXPECT_EQ(s.con.screen(), with_outer);
  outer.Remove();
  EXPECT_EQ(s.con.screen(), bottom);
  outer.Remove();  // a second Remove changes nothing
  EXPECT_EQ(s.con.screen(), bottom);
}

struct ShadowCase {
  Rect box;
  Shadow shadow;
  // The rectangles may overlap, as at a corner; a cell counts as shadow if it lies in at least
  // one.
  std::vector<Rect> black;  // where the shadow lies
};

class ShadowTest : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowTest, PaintsExactlyItsStrips) {
  const ShadowCase& c = GetParam();
  ScriptedScreen s;
  // One character and one attribute that is not black everywhere, so a black cell can only come
  // from DrawShadow. The box itself is not drawn, which exposes shadow painted inside it.
  s.con.screen().Fill({'.', Attr(platform::kLightGray, platform::kBlue)});
  DrawShadow(s.con, c.box, c.shadow);
  for (int row = 1; row <= platform::kRows; ++row)
    for (int col = 1; col <= platform::kCols; ++col) {
      bool in = false;
      for (const Rect& r : c.black) in = in || (col >= r.left && col <= r.right && row >= r.top && row <= r.bottom);
      EXPECT_EQ(s.AttrAt(col, row) == kBlack, in) << "col " << col << " row " << row;
      EXPECT_EQ(s.Ch(col, row), '.');
    }
}

// Test logs name a case by its box and shadow, not by the bytes of the record.
void PrintTo(const ShadowCase& c, std::ostream* os) {
  *os << "box " << c.box.left << "," << c.box.top << "-" << c.box.right << "," << c.box.bottom << " shadow "
      << c.shadow.left << "/" << c.shadow.right << "/" << c.shadow.below;
}

// In the first case the lower strip is the box's columns 12 to 68 moved one to the left, 11 to 67,
// so column 68 of row 18 stays lit. In the second it moves two to the right, 10 to 73, and meets
// the side strip at columns 72 and 73 of row 15. A shadow of all zeros paints nothing.
INSTANTIATE_TEST_SUITE_P(
    Shadows, ShadowTest,
    ::testing::Values(
        // The main menu's: one column on the left, one row below.
        ShadowCase{{12, 10, 68, 17}, {1, 0, 1}, {{11, 11, 11, 18}, {11, 18, 67, 18}}},
        // The maker panel's: two columns on the right (72 and 73, rows 5 to 15), row 15 from column 10.
        ShadowCase{{8, 4, 71, 14}, {0, 2, 1}, {{72, 5, 73, 15}, {10, 15, 73, 15}}},
        ShadowCase{{8, 4, 71, 14}, {0, 0, 0}, {}}));

TEST(CopyColumnsTest, SlidesAPageInFromTheRight) {
  ScriptedScreen s;
  platform::CellBuffer page;
  page.Fill({' ', Attr(platform::kWhite, platform::kBlue)});
  WriteAt(page, 1, 4, "SCRIVONA", Attr(platform::kWhite, platform::kBlue));
  WriteAt(page, 77, 21, "tm", Attr(platform::kWhite, platform::kBlue));
  // Source columns 1 to 3 land in 78 to 80, the last three of the screen.
  CopyColumns(s.con, page, 1, 3, 78);
  EXPECT_EQ(s.Text(78, 4, 3), "SCR");
  EXPECT_EQ(s.Text(1, 4, 3), "   ");
  // Step i puts the page's first i columns in columns 81 - i to 80. Each step overwrites the one
  // before, and at i = 80 every column stands in its own place.
  for (int i = 1; i <= 80; ++i) CopyColumns(s.con, page, 1, i, 81 - i);
  EXPECT_EQ(s.con.screen(), page);
}

}  // namespace
}  // namespace scv::tui
