// The terminal layer on a real pseudo-terminal: glyphs, colours, keys, the mouse, a child program,
// the small-terminal request and every way out giving the terminal back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/pty_screen.h"
#include "platform/cells.h"
#include "platform/exit_codes.h"
#include "platform/keys.h"

namespace scv::e2e {
namespace {

using namespace scv::platform;

constexpr int kWait = 5000;

std::vector<std::string> Probe() {
  return {SCV_TERMINAL_PROBE};
}

// The key codes the probe lists, in order; its screen's top-left cell on the terminal at (left+1, top+1).
std::vector<int> KeysShown(const PtyScreen& s, int left = 0, int top = 0) {
  std::string text;
  for (int row = 10; row <= 13; ++row) text += s.RowText(top + row).substr(static_cast<size_t>(left), kCols);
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
  ASSERT_TRUE(s.WaitForText("child-ran flow=ixon", kWait)) << s.ScreenText();  // the terminal's own setting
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

// The rows of the screen that hold text, without the blanks around them.
std::vector<std::string> MessageLines(const PtyScreen& s, int rows) {
  std::vector<std::string> lines;
  for (int row = 1; row <= rows; ++row) {
    std::string text = s.RowText(row);
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    if (first != std::string::npos) lines.push_back(text.substr(first, last - first + 1));
  }
  return lines;
}

// Too small a terminal: asked first to take 80 x 25; when it does not, a message that fits it, broken
// at words and centred, says what is needed and what there is; resizing goes on where the program was.
TEST(TerminalSmoke, SmallTerminalAsksToBeEnlarged) {
  PtyScreen s(Probe(), "/tmp", {}, 10, 36);
  ASSERT_TRUE(s.WaitForText("Q to quit", kWait)) << s.ScreenText();
  EXPECT_NE(s.received().find("\x1b[8;25;80t"), std::string::npos) << "the window-size request";
  EXPECT_EQ(s.ScreenText().find("PROBE READY"), std::string::npos);
  std::string joined;
  for (const std::string& line : MessageLines(s, 10)) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, "Scrivona needs a terminal of at least 80 x 25; this one is 36 x 10. Please enlarge it. Q to quit.")
      << s.ScreenText();
  for (int row = 1; row <= 10; ++row) {
    const std::string text = s.RowText(row);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const size_t right = text.size() - 1 - text.find_last_not_of(' ');
    EXPECT_LE(first > right ? first - right : right - first, 1u) << "centred: " << text;
  }
  s.Resize(24, 100);
  ASSERT_TRUE(s.WaitForText("100 x 24", kWait)) << s.ScreenText();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_EQ(s.Cp437At(80, 25), 'Z');
  // Shrunk again while running: the message comes back, and keys other than those that quit go unseen.
  s.Resize(25, 79);
  ASSERT_TRUE(s.WaitForText("79 x 25", kWait)) << s.ScreenText();
  s.SendText("k");
  s.WaitQuiet(100, kWait);
  s.Resize(30, 90);
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << s.ScreenText();
  s.SendText("a");
  ASSERT_TRUE(WaitForKeyCount(s, 1)) << s.ScreenText();
  EXPECT_EQ(KeysShown(s, 5, 2), std::vector<int>{'a'});  // the screen in the middle of 90 x 30
  s.SendText("x");
  EXPECT_EQ(s.WaitExit(kWait), 3);
}

// The usual 80 x 24: a terminal that takes the size asked for shows the screen; from the message of
// one that does not, Q, Esc and Ctrl-C end the program with the terminal given back.
TEST(TerminalSmoke, EightyByTwentyFourIsNoTrap) {
  {
    PtyScreen s(Probe(), "/tmp", {}, 24, 80);
    for (int i = 0; i < 100 && s.received().find("\x1b[8;25;80t") == std::string::npos; ++i) s.Pump(20);
    ASSERT_NE(s.received().find("\x1b[8;25;80t"), std::string::npos) << s.ScreenText();
    s.Resize(25, 80);  // as an emulator that honours the request
    ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << s.ScreenText();
    EXPECT_EQ(s.received().find("Q to quit"), std::string::npos);
    s.SendText("q");
    EXPECT_EQ(s.WaitExit(kWait), 0);
  }
  struct Case {
    const char* key;
    int exit_code;
  };
  for (Case c : {Case{"q", kExitNoTerminal}, Case{"Q", kExitNoTerminal}, Case{"\x1b", kExitNoTerminal},
                 Case{"\x03", kExitAbnormal}}) {
    PtyScreen s(Probe(), "/tmp", {}, 24, 80);
    ASSERT_TRUE(s.WaitForText("Q to quit", kWait)) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find("this one is 80 x 24"), std::string::npos) << s.ScreenText();
    s.SendRaw(c.key);
    EXPECT_EQ(s.WaitExit(kWait), c.exit_code) << "key " << int{c.key[0]};
    ExpectGivenBack(s);
  }
}

// A larger terminal shows the screen in its middle, the rest blank, and the mouse moves as on it.
TEST(TerminalSmoke, LargerTerminalShowsTheScreenCentred) {
  PtyScreen s(Probe(), "/tmp", {}, 31, 100);  // the screen from column 11, row 4
  ASSERT_TRUE(s.WaitForRow(11, "PROBE READY", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  for (int b = 1; b < 256; ++b) EXPECT_EQ(s.Cp437At(11 + b % 80, 4 + b / 80), b) << "byte " << b;
  EXPECT_EQ(s.Cp437At(90, 28), 'Z');
  EXPECT_EQ(s.BgAt(90, 28), kRed);
  for (int row : {1, 3, 29, 31}) EXPECT_EQ(s.RowText(row), std::string(100, ' ')) << "row " << row;
  EXPECT_EQ(s.RowText(11).substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(s.CursorCol(), 20);
  EXPECT_EQ(s.CursorRow(), 25);
  s.MouseMove(20, 13);
  s.MouseMove(22, 12);
  s.MouseClick(22, 12, false);
  // Outside the screen the pointer is held at its edge: no movement past it.
  s.MouseMove(5, 12);
  s.MouseMove(3, 12);
  ASSERT_TRUE(WaitForKeyCount(s, 4 + 8)) << s.ScreenText();
  std::vector<int> want{kMouseUp, kMouseRight, kMouseRight, kMouseLeftButton};
  want.insert(want.end(), 8, kMouseLeft);  // from column 12 of the screen to its first: 8 steps at most
  EXPECT_EQ(KeysShown(s, 10, 3), want);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

TEST(TerminalSmoke, SignalsGiveTheTerminalBack) {
  struct Case {
    int sig;
    int exit_code;
  };
  // SIGINT is the break key (the program's top reports 255); the signals that end a program end it at
  // once; a crash still dies of its signal.
  for (Case c : {Case{SIGINT, 255}, Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP},
                 Case{SIGQUIT, 128 + SIGQUIT}, Case{SIGUSR1, 128 + SIGUSR1}, Case{SIGUSR2, 128 + SIGUSR2},
                 Case{SIGALRM, 128 + SIGALRM}, Case{SIGPIPE, 128 + SIGPIPE}, Case{SIGSEGV, 128 + SIGSEGV}}) {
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

// A file-size limit makes a write fail as an error of the program's own (101, disk write error), where
// its signal would have ended the program.
TEST(TerminalSmoke, AFileSizeLimitIsAWriteError) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.SendText("z");
  ASSERT_TRUE(s.WaitForText("WRITE ", kWait)) << s.ScreenText();
  EXPECT_NE(s.RowText(16).find("WRITE ERROR 101"), std::string::npos) << s.RowText(16);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// True once the process is stopped (or, with stopped false, running again) within the time.
bool WaitStopped(pid_t pid, bool stopped) {
  for (int i = 0; i < 250; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    if (paren != std::string::npos && paren + 2 < text.size() && (text[paren + 2] == 'T') == stopped) return true;
    ::usleep(20000);
  }
  return false;
}

// Stopped (SIGTSTP, or Ctrl-Z), the program gives the terminal back, mouse reporting off; continued, it
// takes it again and draws its screen anew.
TEST(TerminalSmoke, StopAndContinue) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.WaitQuiet(50, kWait);
  for (const std::string how : {"signal", "ctrl-z"}) {
    if (how == "signal") {
      s.Signal(SIGTSTP);
    } else {
      s.SendRaw("\x1a");
    }
    ASSERT_TRUE(WaitStopped(s.pid(), true)) << how;
    s.WaitQuiet(50, kWait);
    EXPECT_EQ(s.MouseMode(), 0) << how;
    EXPECT_FALSE(s.AltScreen()) << how;
    s.Signal(SIGCONT);
    ASSERT_TRUE(WaitStopped(s.pid(), false)) << how;
    ASSERT_TRUE(s.WaitForText("PROBE READY", kWait)) << how << "\n" << s.ScreenText();
    s.WaitQuiet(50, kWait);
    EXPECT_NE(s.MouseMode(), 0) << how;
    EXPECT_TRUE(s.AltScreen()) << how;
    EXPECT_EQ(s.Cp437At(80, 25), 'Z') << how;
  }
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  ExpectGivenBack(s);
}

// An arrow key whose bytes come 40 ms apart (a slow link) is still the arrow; $ESCDELAY sets the wait.
TEST(TerminalSmoke, EscapeWaitsForASlowLink) {
  struct Case {
    const char* escdelay;
    std::vector<int> keys;
  };
  for (const Case& c : {Case{nullptr, {kKeyUp}}, Case{"10", {kKeyEsc, 'O', 'A'}}}) {
    std::vector<std::pair<std::string, std::string>> env;
    if (c.escdelay) env.emplace_back("ESCDELAY", c.escdelay);
    PtyScreen s(Probe(), "/tmp", env);
    ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
    s.WaitQuiet(50, kWait);
    s.SendRaw("\x1b");
    ::usleep(40000);
    s.SendRaw("OA");  // the up arrow in the application mode the probe sets
    ASSERT_TRUE(WaitForKeyCount(s, static_cast<int>(c.keys.size()))) << s.ScreenText();
    s.WaitQuiet(150, kWait);
    EXPECT_EQ(KeysShown(s), c.keys) << (c.escdelay ? c.escdelay : "default");
    s.SendText("q");
    EXPECT_EQ(s.WaitExit(kWait), 0);
  }
}

// The wheel scrolls as the mouse moving up and down; the buttons beyond the third (8 to 11) are no click.
TEST(TerminalSmoke, WheelScrollsAndExtraButtonsDoNothing) {
  PtyScreen s(Probe(), "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.WaitQuiet(50, kWait);
  s.SendRaw("\x1b[<64;10;10M\x1b[<65;10;10M");  // wheel up, wheel down
  for (int button : {128, 129, 130, 131}) {
    const std::string b = std::to_string(button);
    s.SendRaw("\x1b[<" + b + ";10;10M\x1b[<" + b + ";10;10m");
  }
  s.SendText("a");
  ASSERT_TRUE(WaitForKeyCount(s, 3)) << s.ScreenText();
  s.WaitQuiet(100, kWait);
  EXPECT_EQ(KeysShown(s), (std::vector<int>{kMouseUp, kMouseDown, 'a'}));
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// A terminal without cursor addressing, or one nobody knows, is refused with its name; without a
// terminal type (TERM unset or empty) the message says so and how to set one.
TEST(TerminalSmoke, UnusableTerminalsAreRefusedByName) {
  struct Case {
    std::optional<std::string> term;  // none: TERM unset
    std::string told;
  };
  const std::string not_set =
      "the terminal type is not set (TERM); set TERM to the terminal's type, such as xterm-256color";
  for (const Case& c : {Case{"dumb", "the terminal type \"dumb\" cannot place the cursor (TERM)"},
                        Case{"no-such-terminal", "the terminal type \"no-such-terminal\" is unknown (TERM)"},
                        Case{"", not_set}, Case{std::nullopt, not_set}}) {
    const std::string name = c.term.value_or("(unset)");
    std::vector<std::string> argv = Probe();
    if (!c.term) argv.insert(argv.begin(), {"env", "-u", "TERM"});
    PtyScreen s(argv, "/tmp", {{"TERM", c.term.value_or("")}}, 25, 120);
    EXPECT_EQ(s.WaitExit(kWait), 1) << name;
    EXPECT_NE(s.ScreenText().find("terminal_probe: " + c.told), std::string::npos) << name << "\n" << s.ScreenText();
  }
}

// Ctrl-S and Ctrl-Q do not stop and start the output: they arrive as keys (which the screens outside
// the editor ignore), and what comes after them shows. The terminal's flow control, which the program
// turned off, is the terminal's own again once the program has ended.
TEST(TerminalSmoke, FlowControlKeysDoNotStopTheOutput) {
  PtyScreen s({"/bin/sh", "-c", "\"$0\"; echo after flow=$(stty -a | tr ' ;' '\\n\\n' | grep -x -- '-*ixon')",
               SCV_TERMINAL_PROBE},
              "/tmp");
  ASSERT_TRUE(s.WaitForText("PROBE READY", kWait));
  s.SendRaw("\x13");
  s.SendText("a");
  ASSERT_TRUE(WaitForKeyCount(s, 2)) << s.ScreenText();
  s.SendRaw("\x11");
  s.SendText("b");
  ASSERT_TRUE(WaitForKeyCount(s, 4)) << s.ScreenText();
  EXPECT_EQ(KeysShown(s), (std::vector<int>{19, 'a', 17, 'b'}));
  s.SendText("q");
  EXPECT_TRUE(s.WaitForText("after flow=ixon", kWait)) << s.ScreenText();
  EXPECT_EQ(s.WaitExit(kWait), 0);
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
