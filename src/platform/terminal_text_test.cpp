/*
 * Runs EscapedForTerminal over a table of inputs, both harmless text and controls, and compares
 * each result with the exact bytes expected.
 */
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

namespace scv::platform {
namespace {

TEST(EscapedForTerminal, ControlsAreWrittenOutAndTextStays) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // Some literals are split after a hex escape, since \x9b directly followed by 2 would be read as
  // one longer escape. The explicit length of 7 keeps the final null byte, at which a plain
  // literal's conversion would stop.
  const Case cases[] = {
      {"plain text", "Menu pick 1: C:\\DOCS\\A.TXT", "Menu pick 1: C:\\DOCS\\A.TXT"},
      {"a window title (OSC)", "T\x1b]0;owned\x07", "T\\x1B]0;owned\\x07"},
      {"a clear screen (CSI)", "\x1b[2Jgone", "\\x1B[2Jgone"},
      {"a device control string", "\x1bPq#0\x1b\\", "\\x1BPq#0\\x1B\\"},
      {"C1 controls as bytes",
       std::string("\x9b"
                   "2J\x90x\x9c",
                   6),
       "\\x9B2J\\x90x\\x9C"},
      {"C1 controls in UTF-8",
       "\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},
      {"a forged field", "Intro\ndoc.1.print_flag: 0", "Intro\\ndoc.1.print_flag: 0"},
      {"tab, CR, DEL and the null byte", std::string("a\tb\rc\x7f\0", 7), "a\\x09b\\x0Dc\\x7F\\x00"},
      {"UTF-8 letters", "caf\xc3\xa9 \xc2\xa0\xe2\x94\x80", "caf\xc3\xa9 \xc2\xa0\xe2\x94\x80"},
      {"code page 437 letters and lines", "\xa0\xc4\xcd\xdb\xea\xff", "\xa0\xc4\xcd\xdb\xea\xff"},
      {"a lone UTF-8 lead at the end", "x\xc2", "x\xc2"},
      {"continuation bytes outside a character", "\xe2\x94 \x80", "\xe2\\x94 \\x80"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every failing case by its label.
  for (const Case& c : cases) EXPECT_EQ(EscapedForTerminal(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace scv::platform
