// How one document line appears on its row. The HyperText viewer turns the first pair of bars of a line
// into a highlighted button, and a "~" in a line (removed on screen) keeps its bars as they are.
#pragma once

#include <string>
#include <string_view>

#include "viewer/viewer_types.h"

namespace scv::viewer {

struct ShownLine {
  std::string text;    // the characters shown, before padding to 80 columns
  int button_col = 0;  // column of the button's first bar; 0 when the line has no button
  std::string button;  // the button word (at most 29 characters)
};

ShownLine ShowLine(Variant variant, std::string_view stored);

inline constexpr uint8_t kMatchAttr = platform::Attr(platform::kYellow, platform::kRed);
inline constexpr uint8_t kButtonAttr = platform::Attr(platform::kBlack, platform::kLightGray);

// Writes a shown line across the full 80 columns of `row` in text_attr, then the search match (when
// match_col is not 0) on match_row (0: this row), then the button highlight, which covers both bars and
// the word between them. A redraw passes the match with every line, so the match ends up over a button on
// its row unless its line is the last one drawn.
void DrawShownLine(Console& con, int row, const ShownLine& line, uint8_t text_attr, int match_col = 0,
                   std::string_view match_text = {}, int match_row = 0);

}  // namespace scv::viewer
