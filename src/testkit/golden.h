// Golden screens: a block of the screen compared with a raw-string literal of its glyphs as they show
// (box drawing and all, in UTF-8), and optionally with a literal of attribute letters; a mismatch
// prints what was expected and what was shown side by side.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string_view>

#include "platform/cells.h"

namespace scv::testkit {

// What each letter of an attribute literal stands for. A blank in the literal leaves its cell unchecked.
using AttrLegend = std::map<char, uint8_t>;

// The rows from `row` down, from column `col`, one literal line a row. A line shorter than the block
// (the longest line) is compared as if padded with blanks; a leading and a trailing newline of the
// literal are dropped, so that it can start on the line after R"( and end on a line of its own.
//   EXPECT_TRUE(ScreenBlockIs(screen, 12, 10, R"(
//   ╔═══════╗
//   ║ Menu  ║)"));
::testing::AssertionResult ScreenBlockIs(const platform::CellBuffer& screen, int col, int row, std::string_view glyphs);
::testing::AssertionResult ScreenBlockIs(const platform::CellBuffer& screen, int col, int row, std::string_view glyphs,
                                         std::string_view attrs, const AttrLegend& legend);

}  // namespace scv::testkit
