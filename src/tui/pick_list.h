// The pick list of the document menu and the button list: a centred box of picks, ten rows at most,
// scrolling, hot letters by each pick's first upper-case letter.
#pragma once

#include <string>
#include <vector>

#include "tui/draw.h"

namespace scv::tui {

struct PickListColors {
  uint8_t box = platform::Attr(platform::kYellow, platform::kBlue);      // border
  uint8_t item = platform::Attr(platform::kLightGray, platform::kBlue);  // ordinary pick
  uint8_t hot = platform::Attr(platform::kWhite, platform::kBlue);       // its first capital letter
  uint8_t current = platform::Attr(platform::kWhite, platform::kRed);    // the current pick
};

// Kept by the caller between runs, so that a list comes back where it was left.
struct PickListState {
  int current = 1;        // 1-based
  int first_visible = 1;  // 1-based
};

struct PickListDef {
  std::vector<std::string> items;
  int top_row = 7;    // row of the top border
  int max_rows = 10;  // picks visible at once
  PickListColors colors{};
};

// Shows the list and runs its keys; returns the chosen pick (1-based) and leaves state on it, or 0 when
// the list was left with Esc or the right button. The screen under the box is given back on return.
int RunPickList(Console& con, const PickListDef& def, PickListState& state);

}  // namespace scv::tui
