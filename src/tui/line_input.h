// Line editing on the screen: the fixed-width field of the dialogs, and the plain line input that the
// viewer's prompts use.
#pragma once

#include <string>

#include "tui/draw.h"

namespace scv::tui {

struct LineInputResult {
  std::string text;  // the field's full width, blanks included
  int key;           // the key that ended the input: kKeyEnter, kKeyEsc, F10, Up, Down, PgUp or PgDn
};

// A field as wide as `text`, at (col, row), drawn in the current text colour. The cursor starts on the
// first character in overwrite mode with its normal shape; Ins toggles insert mode (block cursor).
// Esc and the right button empty the text. The cursor gets its normal shape back at the end.
LineInputResult LineInput(Console& con, const std::string& text, int col, int row);

// Reads a line at the cursor in the current text colour, echoing as typed (Backspace deletes, Enter
// ends), keeping at most max_len characters: the system's ordinary line input.
std::string ReadLine(Console& con, int max_len = 255);

}  // namespace scv::tui
