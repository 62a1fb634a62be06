// The screen the toolkit's tests drive: a console over a scripted terminal and virtual clock.
#pragma once

#include <string>

#include "platform/cells.h"
#include "platform/console.h"
#include "platform/scripted_terminal.h"

namespace scv::tui::testing {

struct TestScreen : platform::ScriptedScreen {
  std::string Text(int col, int row, int len) const { return con.screen().Text(col, row, len); }
  uint8_t Ch(int col, int row) const { return con.screen().at(col, row).ch; }
  uint8_t AttrAt(int col, int row) const { return con.screen().at(col, row).attr; }
  // A screen full of distinct characters, so that a wrong restore shows.
  void Pattern() {
    for (int row = 1; row <= platform::kRows; ++row)
      for (int col = 1; col <= platform::kCols; ++col)
        con.screen().at(col, row) = {static_cast<uint8_t>('!' + (col + row) % 90),
                                     static_cast<uint8_t>((col * 7 + row) & 0x7f)};
  }
};

}  // namespace scv::tui::testing
