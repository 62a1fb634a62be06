#include "platform/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "testkit/files.h"

namespace scv::platform {
namespace {

struct Expected {
  const char* term;
  int colors;
  bool bce, alternate, shape;
};

// The descriptions every Debian system carries (ncurses-base), read as curses reads them.
TEST(TerminfoTest, ReadsTheSystemsDescriptions) {
  for (const Expected& e :
       {Expected{"xterm-256color", 256, true, true, true}, Expected{"xterm", 8, true, true, true},
        Expected{"tmux-256color", 256, false, true, true}, Expected{"screen", 8, false, true, false},
        Expected{"linux", 8, true, false, false}, Expected{"vt100", 0, false, false, false}}) {
    std::optional<TerminalTraits> t = LookUpTerminal(e.term);
    ASSERT_TRUE(t.has_value()) << e.term;
    EXPECT_TRUE(t->cursor_addressing) << e.term;
    EXPECT_EQ(t->colors, e.colors) << e.term;
    EXPECT_EQ(t->back_color_erase, e.bce) << e.term;
    EXPECT_EQ(t->alternate_screen, e.alternate) << e.term;
    EXPECT_EQ(t->cursor_shape, e.shape) << e.term;
  }
  std::optional<TerminalTraits> dumb = LookUpTerminal("dumb");
  ASSERT_TRUE(dumb.has_value());
  EXPECT_FALSE(dumb->cursor_addressing);
}

TEST(TerminfoTest, UnknownAndUnsafeNamesAndFamilies) {
  for (const char* name : {"", "no-such-terminal", "../../etc/passwd", "x/../../xterm", ".", ".."})
    EXPECT_FALSE(LookUpTerminal(name).has_value()) << name;
  // An emulator whose description this machine may lack is still known by its family.
  std::optional<TerminalTraits> t = LookUpTerminal("alacritty");
  ASSERT_TRUE(t.has_value());
  EXPECT_TRUE(t->cursor_addressing);
  EXPECT_GE(t->colors, 16);
}

TEST(TerminfoTest, OwnDirectoryComesFirstAndDamagedEntriesAreNone) {
  std::ifstream in("/lib/terminfo/x/xterm-256color", std::ios::binary);
  std::vector<uint8_t> entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(entry.size(), 100u);
  // Every cut of a real entry reads without going past it (the sanitizer build watches) and the
  // header alone is no entry.
  for (size_t n = 0; n < entry.size(); ++n) ParseTerminfo(std::span(entry.data(), n));
  EXPECT_FALSE(ParseTerminfo(std::span(entry.data(), 11)).has_value());

  // $TERMINFO is searched first: a damaged entry there makes the name unknown.
  testkit::ScratchDir dir;
  std::string damaged(entry.begin(), entry.begin() + 40);
  damaged[0] = 0;
  std::filesystem::create_directory(dir.path() / "x");
  dir.Write("x/xterm-256color", damaged);
  setenv("TERMINFO", dir.path().c_str(), 1);
  EXPECT_FALSE(LookUpTerminal("xterm-256color").has_value());
  unsetenv("TERMINFO");
  EXPECT_TRUE(LookUpTerminal("xterm-256color").has_value());
}

// An entry is read whole whatever its size, up to the 32 KB no compiled entry exceeds; a larger file is
// no entry. (Filled up behind a real entry, which its reader ignores.)
TEST(TerminfoTest, EntriesOfEverySizeUpToTheLimit) {
  std::ifstream in("/lib/terminfo/x/xterm-256color", std::ios::binary);
  const std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_LT(entry.size(), 4096u);
  testkit::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "x");
  setenv("TERMINFO", dir.path().c_str(), 1);
  for (auto [size, known] : {std::pair{4095, true},
                             {4096, true},
                             {4097, true},
                             {12289, true},
                             {32768, true},
                             {32769, false},
                             {100000, false}}) {
    std::string padded = entry;
    padded.resize(static_cast<size_t>(size), '\0');
    dir.Write("x/xtest-padded", padded);
    std::optional<TerminalTraits> t = LookUpTerminal("xtest-padded");
    EXPECT_EQ(t.has_value(), known) << size;
    if (t) {
      EXPECT_EQ(t->colors, 256) << size;
    }
  }
  unsetenv("TERMINFO");
}

}  // namespace
}  // namespace scv::platform
