// The editor's screen around the engine: row 1 with the help key, the title, the clock and the lock
// indicators; the editor's window on rows 2 to 24; the function-key line on row 25; saving, the help
// menu and the function keys' commands.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

namespace scv::editor {

using platform::Console;

// What the status callback keeps for the whole run of the program: a counter that has the clock read on
// the first call and then on every 2501st.
class StatusClock {
 public:
  // The editor calls this while it waits: the clock at column 65 of row 1 when the counter comes round,
  // and for kind 1 the lock indicators at column 72 ("CL", " NL", " SL", blanks for a lock that is off).
  void Call(Console& con, int kind, uint8_t shift_state);
  int counter() const { return counter_; }

 private:
  static constexpr int kLimit = 2500;
  int counter_ = kLimit;
};

// Edits the file `name` (it need not exist yet) and returns when the author leaves the editor. The
// screen is left to the caller to draw again.
void EditTextFile(Console& con, const std::string& name, StatusClock& clock);

// Row 1 without the clock and the lock indicators, and row 25.
void DrawEditorRows(Console& con);
void FunctionKeyLine(Console& con);
// The clock text: a blank, hh:mm, a blank.
std::string ClockText(const platform::TimeOfDay& time);
// F1: the help menu with its two nested menus and their pages; returns when the author backs out.
void EditorHelpMenu(Console& con);

}  // namespace scv::editor
