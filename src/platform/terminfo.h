// What a terminal can do, as far as the presenter cares: read from its compiled terminfo description
// (the files curses reads), or, for a well-known family of emulators that this machine has no
// description of, from the name in TERM. The presenter speaks the xterm-compatible sequences that every
// emulator, tmux, screen and the Linux console understand; these facts only choose among them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace scv::platform {

struct TerminalTraits {
  bool cursor_addressing = true;  // without it the screens cannot be drawn
  // 0: no colours (reverse and bold only); 8: bright foregrounds come from bold; 16 or more: all sixteen.
  int colors = 8;
  bool back_color_erase = false;  // erasing fills with the current background, not the terminal's own
  bool alternate_screen = true;
  bool cursor_shape = false;  // takes the cursor-style sequence (CSI n SP q)
};

// The facts in a compiled terminfo entry (either number format, extended names included); nothing
// when the bytes are not one.
std::optional<TerminalTraits> ParseTerminfo(std::span<const uint8_t> bytes);

// The description of `term`: its terminfo entry where one is found ($TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, then the system's directories), else the traits of a well-known emulator family the
// name belongs to. Nothing for an empty or unknown name, or one that is not a plain file name.
std::optional<TerminalTraits> LookUpTerminal(const std::string& term);

}  // namespace scv::platform
