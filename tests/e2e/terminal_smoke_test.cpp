// The terminal layer on a real pseudo-terminal: glyphs, colours, keys, the mouse, a child program,
// the small-terminal request and every way out giving the terminal back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "harness/pty_screen.h"
#include "platform/cells.h"
#include "platform/keys.h"

namespace scv::e2e {
namespace {

using namespace scv::platform;

constexpr int kWait = 5000;

std::vector<std::string> Probe() {
  return {SCV_TERMINAL_PROBE};
}

// The key codes the probe lists, in order.
std::vector<int> KeysShown(const PtyScreen& s) {
  std::string text;
  for (int row = 10; row <= 13; ++row) text += s.RowText(row);
  std::istringstream in(text);
  std::vector<int> keys;
  for (int k; in >> k;) keys.push_back(k);
  return keys;
}

// The count comes first on the screen: the list below it is complete once the output goes quiet.
bool WaitForKeyCount(PtyScreen& s, int n) {
  return s.WaitForText("KEYS " + std::to_string(n) + " ", kWait) && s.WaitQuiet(50, kWait);
}

void ExpectGivenBack(const PtyScreen& s) {
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.MouseMode(), 0);
  EXPECT_TRUE(s.CursorVisible());
}

TEST(TerminalSmoke, GlyphsAndColours) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_TRUE(s.AltScreen());
  EXPECT_NE(s.MouseMode(), 0);
  for (int b = 1; b < 256; ++b) EXPECT_EQ(s.Cp437At(1 + b % 80, 1 + b / 80), b) << "byte " << b;
  EXPECT_EQ(s.Cp437At(1, 1), ' ');  // byte 0 shows as a blank
  EXPECT_EQ(s.RowText(1).rfind(" ☺☻♥♦♣♠•◘○", 0), 0u) << s.RowText(1);
  for (int fg = 0; fg < 16; ++fg) {
    EXPECT_EQ(s.FgAt(1 + fg, 5), fg) << "foreground " << fg;
    EXPECT_EQ(s.BgAt(1 + fg, 5), kBlack);
  }
  for (int bg = 0; bg < 8; ++bg) {
    EXPECT_EQ(s.BgAt(1 + bg, 6), bg) << "background " << bg;
    EXPECT_EQ(s.FgAt(1 + bg, 6), kWhite);
  }
  EXPECT_EQ(s.FgAt(1, 8), kYellow);
  EXPECT_EQ(s.BgAt(1, 8), kBlue);
  // The bottom-right cell is drawn too.
  EXPECT_EQ(s.Cp437At(80, 25), 'Z');
  EXPECT_EQ(s.FgAt(80, 25), kLightCyan);
  EXPECT_EQ(s.BgAt(80, 25), kRed);
  EXPECT_EQ(s.CursorCol(), 10);
  EXPECT_EQ(s.CursorRow(), 22);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  ExpectGivenBack(s);
}

TEST(TerminalSmoke, EightColourTerminalGetsBrightColoursFromBold) {
  PtyScreen s(Probe(), "/tmp", {{"TERM", "xterm"}});
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  for (int fg = 0; fg < 16; ++fg) EXPECT_EQ(s.FgAt(1 + fg, 5), fg) << "foreground " << fg;
  for (int bg = 0; bg < 8; ++bg) EXPECT_EQ(s.BgAt(1 + bg, 6), bg) << "background " << bg;
  EXPECT_EQ(s.FgAt(80, 25), kLightCyan);
  EXPECT_EQ(s.BgAt(80, 25), kRed);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  ExpectGivenBack(s);
}

TEST(TerminalSmoke, KeysArriveAsTheirCodes) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.SendText("a\xc3\xa9");
  s.SendKey(PtyKey::kF1);
  s.SendKey(PtyKey::kF10);
  s.SendKey(PtyKey::kUp);
  s.SendKey(PtyKey::kPgDn);
  s.SendKey(PtyKey::kDel);
  s.SendKey(PtyKey::kShiftTab);
  s.SendKey(PtyKey::kBackspace);
  s.SendKey(PtyKey::kEnter);
  s.SendAlt('p');
  s.SendRaw("\x1b[1;5C");
  ASSERT_TRUE(WaitForKeyCount(s, 12)) << s.ScreenText();
  s.SendKey(PtyKey::kEsc);  // alone: decided after the escape wait
  ASSERT_TRUE(WaitForKeyCount(s, 13)) << s.ScreenText();
  EXPECT_EQ(KeysShown(s),
            (std::vector<int>{'a', HighCharKey(130), kKeyF1, kKeyF10, kKeyUp, kKeyPgDn, kKeyDel, kKeyShiftTab,
                              kKeyBackspace, kKeyEnter, AltKey('P'), kKeyCtrlRight, kKeyEsc}));
  s.SendText("x");
  EXPECT_EQ(s.WaitExit(kWait), 3);
  ExpectGivenBack(s);
}

TEST(TerminalSmoke, FlushDropsWhatWasTypedAhead) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.SendText("f\x1b[1;5Azzz");  // read in one piece: everything after the f goes
  ASSERT_TRUE(WaitForKeyCount(s, 1)) << s.ScreenText();
  s.SendText("a");
  ASSERT_TRUE(WaitForKeyCount(s, 2)) << s.ScreenText();
  EXPECT_EQ(KeysShown(s), (std::vector<int>{'f', 'a'}));
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

TEST(TerminalSmoke, MouseMovesAndClicks) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.WaitQuiet(50, kWait);
  s.MouseMove(10, 10);  // the first report only tells where the pointer is
  s.MouseMove(12, 9);
  s.MouseClick(12, 9, false);
  s.MouseClick(12, 9, true);
  ASSERT_TRUE(WaitForKeyCount(s, 5)) << s.ScreenText();
  EXPECT_EQ(KeysShown(s), (std::vector<int>{kMouseUp, kMouseRight, kMouseRight, kMouseLeftButton, kMouseRightButton}));
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

TEST(TerminalSmoke, ChildGetsTheTerminalAndTheScreenComesBack) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.SendText("b");
  ASSERT_TRUE(WaitForKeyCount(s, 1));
  s.WaitQuiet(50, kWait);
  EXPECT_EQ(s.CursorShape(), 1);  // VTERM_PROP_CURSORSHAPE_BLOCK
  s.SendText("r");
  ASSERT_TRUE(s.WaitForText("child-ran", kWait)) << s.ScreenText();
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.MouseMode(), 0);
  ASSERT_TRUE(s.WaitForText("BACK FROM CHILD", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_TRUE(s.AltScreen());
  EXPECT_NE(s.MouseMode(), 0);
  EXPECT_EQ(s.Cp437At(1 + 201 % 80, 1 + 201 / 80), 201);  // every cell drawn anew
  EXPECT_EQ(s.FgAt(1, 8), kYellow);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  ExpectGivenBack(s);
}

TEST(TerminalSmoke, SmallTerminalAsksToBeEnlarged) {
  PtyScreen s(Probe(), "/tmp", {}, 20, 70);
  ASSERT_TRUE(s.WaitForText("Scrivona needs a terminal of at least 80 x 25; this one", kWait)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("70x20"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.ScreenText().find("PROBE READY"), std::string::npos);
  s.Resize(24, 100);
  ASSERT_TRUE(s.WaitForText("100x24", kWait)) << s.ScreenText();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_EQ(s.Cp437At(80, 25), 'Z');
  // Shrunk again while running: the request comes back, and the keys typed meanwhile go unseen.
  s.Resize(25, 79);
  ASSERT_TRUE(s.WaitForText("79x25", kWait)) << s.ScreenText();
  s.SendText("k");
  s.WaitQuiet(100, kWait);
  s.Resize(30, 90);
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << s.ScreenText();
  s.SendText("a");
  ASSERT_TRUE(WaitForKeyCount(s, 1)) << s.ScreenText();
  EXPECT_EQ(KeysShown(s), std::vector<int>{'a'});
  s.SendText("x");
  EXPECT_EQ(s.WaitExit(kWait), 3);
}

TEST(TerminalSmoke, SignalsGiveTheTerminalBack) {
  struct Case {
    int sig;
    int exit_code;
  };
  // SIGINT is the break key (the program's top reports 255); SIGTERM and SIGHUP end it at once; a crash
  // still dies of its signal.
  for (Case c :
       {Case{SIGINT, 255}, Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP}, Case{SIGSEGV, 128 + SIGSEGV}}) {
    PtyScreen s(Probe(), "/tmp");
    ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
    s.WaitQuiet(50, kWait);
    ASSERT_TRUE(s.AltScreen());
    if (c.sig == SIGSEGV) {
      s.SendText("c");
    } else {
      s.Signal(c.sig);
    }
    EXPECT_EQ(s.WaitExit(kWait), c.exit_code) << "signal " << c.sig;
    ExpectGivenBack(s);
  }
}

// With the editor's keys on, the control keys that otherwise stop output, stop the program or break
// arrive as keys.
TEST(TerminalSmoke, EditorKeysArriveAsKeys) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.SendText("k");
  ASSERT_TRUE(WaitForKeyCount(s, 1));
  s.SendRaw("\x13\x11\x1a\x03\x1c");
  ASSERT_TRUE(WaitForKeyCount(s, 6)) << s.ScreenText();
  EXPECT_EQ(KeysShown(s), (std::vector<int>{'k', 19, 17, 26, 3, 28}));
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// The screen goes to the standard output's terminal; the keys come from the standard input's. Here
// they are two terminals, and nothing may be written to the one the keys come from.
TEST(TerminalSmoke, DrawsOnTheOutputNotTheInput) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string output;
  auto drain = [&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  };
  {
    PtyScreen keys({"/bin/sh", "-c", "exec \"$0\" >\"$1\"", SCV_TERMINAL_PROBE, ::ptsname(master)}, "/tmp");
    for (int i = 0; i < 100 && output.find("PROBE READY") == std::string::npos; ++i) {
      keys.Pump(20);
      drain();
    }
    EXPECT_NE(output.find("PROBE READY"), std::string::npos);
    EXPECT_NE(output.find("\x1b[?1003h"), std::string::npos) << "mouse reporting asked for on the output";
    keys.SendText("q");
    EXPECT_EQ(keys.WaitExit(kWait), 0);
    drain();
    EXPECT_NE(output.find("\x1b[?1003l"), std::string::npos) << "and turned off there";
    EXPECT_EQ(keys.bytes_received(), 0u) << "the input's terminal was written to";
  }
  ::close(slave);
  ::close(master);
}

// A signal handler that runs between a failing call and the look at errno must leave errno alone.
TEST(TerminalSmoke, SignalHandlersKeepErrno) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.SendText("e");
  ASSERT_TRUE(s.WaitForText("ERRNO ", kWait)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("ERRNO KEPT"), std::string::npos) << s.RowText(15);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

}  // namespace
}  // namespace scv::e2e
