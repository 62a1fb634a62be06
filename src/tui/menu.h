// The boxed menu: a heading, picks in one or more columns with hot keys, a highlighted pick.
#pragma once

#include <string>
#include <vector>

#include "tui/draw.h"
#include "tui/window.h"

namespace scv::tui {

struct MenuColors {
  uint8_t box;  // box inside and ordinary picks
  uint8_t border;
  uint8_t heading;
  uint8_t hot;        // the hot-key letter of an ordinary pick
  uint8_t highlight;  // the highlighted pick
  uint8_t marker;     // the character 16 in the column before the highlighted pick
};

struct MenuDef {
  std::string heading;
  std::vector<std::string> picks;  // hot key: the first upper-case letter of each
  int columns = 1;                 // picks run across, then down
  int top_row = 1;                 // row of the top border; the box is centred across the screen
  int margin = 3;                  // columns between the border and the picks on each side
  Border border = Border::kDouble;
  Shadow shadow{};
  MenuColors colors{};
  int escape_pick = 0;  // Esc and the right button move the highlight here (1-based); 0: Esc leaves
};

// Draws the menu and runs its keys until a pick is chosen; returns it (1-based), or 0 when Esc left a
// menu without an escape_pick. The box stays on the screen (the caller redraws around it).
// Keys: arrows move (left/right one pick, up/down one row, wrapping), Home/End, space moves on by one,
// mouse movement like the arrows, Enter or the left button chooses, a hot letter (either case) chooses
// at once, any other letter does nothing.
int RunMenu(Console& con, const MenuDef& def, int current);

}  // namespace scv::tui
