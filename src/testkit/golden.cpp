/*
 * Compares a block of screen cells with text literals and builds a readable report of the
 * differences. Both literals are cut into rows and then into one string per cell, the glyphs by
 * UTF-8 character and the attributes by letter. CompareBlock then walks these beside the screen,
 * asking a callback what each cell shows. The callback is what differs between the two kinds of
 * check, along with the padding: short glyph rows expect blanks, while short attribute rows expect
 * nothing.
 */
#include "testkit/golden.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace scv::testkit {
namespace {

// The lines of a literal, less the newline it may start and end with.
std::vector<std::string_view> LinesOf(std::string_view text) {
  // Just one newline goes from each end, so further ones count as empty rows. Empty text still
  // yields one empty row.
  if (text.starts_with('\n')) text.remove_prefix(1);
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string_view> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// A line of UTF-8 split into its characters, one a cell.
std::vector<std::string> GlyphsOf(std::string_view line) {
  std::vector<std::string> glyphs;
  for (char c : line) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and join the glyph before them, so the
    // three bytes of ║ make one cell.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !glyphs.empty())
      glyphs.back() += c;
    else
      glyphs.emplace_back(1, c);
  }
  return glyphs;
}

std::string GlyphOf(uint8_t ch) {
  // A cell holding 0 counts as a blank, so a literal can match it with a space.
  return ch == 0 ? std::string(" ") : platform::EncodeUtf8(platform::Cp437ToUnicode(ch));
}

// The text of one row of a side-by-side report, padded to the block's width.
std::string Padded(const std::vector<std::string>& cells, size_t width) {
  std::string text;
  for (const std::string& cell : cells) text += cell;
  // The width is counted in cells, since the byte length of box-drawing text would put the columns
  // out of line.
  return text + std::string(width > cells.size() ? width - cells.size() : 0, ' ');
}

// Compares `expected` (one vector of cell texts a row, short rows made up with `pad`) with what a
// function of each cell gives, and reports the block side by side when they differ. An empty expected
// cell text is not checked.
template <typename Shown>
::testing::AssertionResult CompareBlock(const std::vector<std::vector<std::string>>& expected, const std::string& pad,
                                        int col, int row, const char* what, Shown shown) {
  size_t width = 0;
  for (const auto& line : expected) width = std::max(width, line.size());
  bool same = true;
  std::string report;
  for (size_t r = 0; r < expected.size(); ++r) {
    std::vector<std::string> want = expected[r], got;
    want.resize(width, pad);
    bool row_same = true;
    for (size_t c = 0; c < width; ++c) {
      const int at_col = col + static_cast<int>(c), at_row = row + static_cast<int>(r);
      // A cell beyond the screen's edge shows as ~, so a block that runs off the screen is
      // reported and the screen is not read out of range.
      got.push_back(platform::CellBuffer::Contains(at_col, at_row) ? shown(at_col, at_row) : "~");
      if (want[c].empty()) {
        // Unchecked cells are blanked on both sides, so that the report draws no attention to
        // them.
        want[c] = " ";
        got.back() = " ";
      } else if (want[c] != got.back()) {
        row_same = false;
      }
    }
    same = same && row_same;
    const std::string number = std::to_string(row + static_cast<int>(r));
    // Matching rows are reported too, as context for those marked with >. One-digit row numbers
    // get an extra blank: row 5 takes the same room as row 12.
    report += (row_same ? "   " : " > ") + std::string(number.size() < 2 ? 1 : 0, ' ') + number + "  " +
              Padded(want, width) + " | " + Padded(got, width) + "\n";
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " of rows " << row << " to "
                                       << row + static_cast<int>(expected.size()) - 1 << " from column " << col
                                       << " differ (expected | shown):\n"
                                       << report;
}

}  // namespace

::testing::AssertionResult ScreenBlockIs(const platform::CellBuffer& screen, int col, int row,
                                         std::string_view glyphs) {
  std::vector<std::vector<std::string>> expected;
  for (std::string_view line : LinesOf(glyphs)) expected.push_back(GlyphsOf(line));
  return CompareBlock(expected, " ", col, row, "The glyphs", [&](int c, int r) { return GlyphOf(screen.at(c, r).ch); });
}

::testing::AssertionResult ScreenBlockIs(const platform::CellBuffer& screen, int col, int row, std::string_view glyphs,
                                         std::string_view attrs, const AttrLegend& legend) {
  ::testing::AssertionResult glyph_result = ScreenBlockIs(screen, col, row, glyphs);
  std::vector<std::vector<std::string>> expected;
  for (std::string_view line : LinesOf(attrs)) {
    std::vector<std::string>& cells = expected.emplace_back();
    for (char letter : line) {
      // A mistyped letter fails at once with its own message, even when the glyphs differ as well.
      if (letter != ' ' && !legend.contains(letter))
        return ::testing::AssertionFailure() << "the attribute letter '" << letter << "' is not in the legend";
      // A blank turns into the empty text that CompareBlock skips.
      cells.push_back(letter == ' ' ? std::string() : std::string(1, letter));
    }
  }
  ::testing::AssertionResult attr_result = CompareBlock(expected, "", col, row, "The attributes", [&](int c, int r) {
    const uint8_t attr = screen.at(c, r).attr;
    // The first letter in map order with this value wins. If two letters shared a value, a literal
    // using the later one would not match, so values in a legend need to be distinct.
    for (const auto& [letter, value] : legend)
      if (value == attr) return std::string(1, letter);
    return std::string("?");
  });
  if (glyph_result && attr_result) return glyph_result;
  ::testing::AssertionResult failed = ::testing::AssertionFailure();
  // Both reports go into one failure, so a single run shows wrong glyphs and wrong attributes
  // together.
  if (!glyph_result) failed << glyph_result.message();
  if (!attr_result) failed << attr_result.message();
  return failed;
}

}  // namespace scv::testkit
