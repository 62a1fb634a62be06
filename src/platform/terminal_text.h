// Text from a file on its way to a terminal or a script that reads lines: nothing in it may act as a
// terminal control (retitle the window, clear the screen, start a device control string) or end its line
// early and so forge the next one.
#pragma once

#include <string>
#include <string_view>

namespace scv::platform {

// `bytes` with every control written out: a line break as \n, the other C0 controls, DEL and the C1
// controls as \xNN. C1 is both a byte 0x80-0x9F outside a UTF-8 character and the UTF-8 form of
// U+0080-U+009F, whose two bytes are then both written so. Every other byte stays as it is: UTF-8
// characters whole, and code page 437 characters, which a UTF-8 terminal shows as no control.
std::string EscapedForTerminal(std::string_view bytes);

}  // namespace scv::platform
