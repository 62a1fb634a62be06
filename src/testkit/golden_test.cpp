/*
 * Checks the screen comparison itself against a small box drawn straight into a cell buffer. The
 * matching cases cover padding and unchecked cells; the failing ones pin the wording and layout of
 * the report, so a change to its format has to be made here too.
 */
#include "testkit/golden.h"

#include <gtest/gtest.h>

#include "platform/cells.h"

namespace scv::testkit {
namespace {

using platform::Attr;

// A box six cells wide with its top left corner at column 10, row 5, and no bottom edge. Its frame
// and inner text differ in attribute, which gives the attribute checks something to tell apart.
platform::CellBuffer Boxed() {
  platform::CellBuffer s;
  const uint8_t frame = Attr(platform::kBlue, platform::kCyan), text = Attr(platform::kBlack, platform::kCyan);
  const uint8_t row2[] = {186, ' ', 'O', 'K', ' ', 186};
  for (int c = 0; c < 6; ++c) {
    // In code page 437, 201, 205 and 187 are ╔, ═ and ╗, and 186 is ║.
    s.at(10 + c, 5) = {static_cast<uint8_t>(c == 0 ? 201 : c == 5 ? 187 : 205), frame};
    s.at(10 + c, 6) = {row2[c], c == 0 || c == 5 ? frame : text};
  }
  return s;
}

const AttrLegend kLegend = {{'b', Attr(platform::kBlue, platform::kCyan)},
                            {'k', Attr(platform::kBlack, platform::kCyan)}};

TEST(Golden, ABlockMatchesItsGlyphsAndAttributes) {
  const platform::CellBuffer s = Boxed();
  EXPECT_TRUE(ScreenBlockIs(s, 10, 5, R"(
╔════╗
║ OK ║)"));
  // The rest of a short line counts as blanks; a blank attribute letter is not checked.
  EXPECT_TRUE(ScreenBlockIs(s, 14, 6, " ║\n", "kb", kLegend));
  // The second line is eight cells long, so the block is too, and the two columns right of the box
  // must be blank in both rows. The gap in the letters leaves the inner attributes unchecked.
  EXPECT_TRUE(ScreenBlockIs(s, 10, 5, "╔════╗\n║ OK ║  ", "bbbbbb\nb    b", kLegend));
}

TEST(Golden, AMismatchShowsBothSideBySide) {
  const platform::CellBuffer s = Boxed();
  const ::testing::AssertionResult glyphs = ScreenBlockIs(s, 10, 5, "╔════╗\n║ NO ║");
  ASSERT_FALSE(glyphs);
  EXPECT_STREQ(glyphs.message(),
               "The glyphs of rows 5 to 6 from column 10 differ (expected | shown):\n"
               "    5  ╔════╗ | ╔════╗\n"
               " >  6  ║ NO ║ | ║ OK ║\n");
  // The last letter is wrong on purpose: column 15 is frame, so it shows b where k is expected.
  const ::testing::AssertionResult attrs = ScreenBlockIs(s, 10, 6, "║ OK ║", "bkkkkk", kLegend);
  ASSERT_FALSE(attrs);
  EXPECT_STREQ(attrs.message(),
               "The attributes of rows 6 to 6 from column 10 differ (expected | shown):\n"
               " >  6  bkkkkk | bkkkkb\n");
  // An attribute without a letter shows as '?'.
  const ::testing::AssertionResult unknown = ScreenBlockIs(s, 10, 6, "║", "k", {{'k', kLegend.at('k')}});
  ASSERT_FALSE(unknown);
  EXPECT_NE(std::string(unknown.message()).find(" >  6  k | ?\n"), std::string::npos) << unknown.message();
  // The glyph matches here; the failure comes from x missing in the legend.
  EXPECT_FALSE(ScreenBlockIs(s, 10, 6, "║", "x", kLegend));
}

}  // namespace
}  // namespace scv::testkit
