#include "platform/ncurses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/key_decoder.h"

namespace scv::platform {
namespace {

// What the signal handlers need. A handler cannot be handed anything, so this is the one place where
// the terminal's state is global; only the open NcursesTerminal writes it.
struct SignalState {
  volatile sig_atomic_t interrupted = 0;
  volatile sig_atomic_t resized = 0;
  // The terminal is ours (curses mode): a signal that ends the program must give it back.
  volatile sig_atomic_t active = 0;
  int wake_read = -1;
  int wake_write = -1;
  int tty_fd = -1;
  termios saved{};
  bool have_saved = false;
  // The bytes that leave curses mode, composed while the terminal is taken so that a handler only writes.
  char restore[512] = {};
  size_t restore_len = 0;
};
SignalState g_signals;
bool g_open = false;

constexpr int kExitSignals[] = {SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kHandledSignals[] = {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

constexpr const char* kMouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l";

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}
void WriteAll(int fd, const std::string& s) {
  WriteAll(fd, s.data(), s.size());
}

void Wake() {
  if (g_signals.wake_write >= 0) {
    char b = 1;
    ssize_t ignored = ::write(g_signals.wake_write, &b, 1);
    (void)ignored;
  }
}

// Async-signal-safe: only write and tcsetattr.
void RestoreFromSignal() {
  if (!g_signals.active) return;
  g_signals.active = 0;
  WriteAll(g_signals.tty_fd, g_signals.restore, g_signals.restore_len);
  if (g_signals.have_saved) ::tcsetattr(g_signals.tty_fd, TCSANOW, &g_signals.saved);
}

// A program that ends through exit() skips the terminal's destructor; this gives the terminal back then.
void RestoreAtExit() {
  RestoreFromSignal();
}

void OnInterrupt(int) {
  g_signals.interrupted = 1;
  Wake();
}

void OnResize(int) {
  g_signals.resized = 1;
  Wake();
}

void OnExitSignal(int sig) {
  RemoveTemporaryFiles();
  RestoreFromSignal();
  ::_exit(128 + sig);
}

void OnCrash(int sig) {
  RemoveTemporaryFiles();
  RestoreFromSignal();
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  ::sigaction(sig, &deflt, nullptr);
  ::raise(sig);
}

// A terminfo string without its padding marks ("$<5>"), or empty when the terminal has none.
std::string Capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return std::string();
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

uint64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

// DOS colour numbers 0-7 in curses' numbering.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How one attribute byte is drawn.
struct Look {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  bool blank = false;  // the character cannot be seen in this look: draw a blank
};

}  // namespace

std::string TooSmallMessage(int cols, int rows) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Scrivona needs a terminal of at least %d x %d; this one is %dx%d. Please enlarge it.",
                kMinTerminalCols, kMinTerminalRows, cols, rows);
  return text;
}

struct NcursesTerminal::State {
  SCREEN* screen = nullptr;
  KeyDecoder decoder;
  uint64_t waiting_since = 0;  // when the decoder's unfinished sequence got its last byte
  std::array<Look, 256> looks{};
  std::array<struct sigaction, std::size(kHandledSignals)> old_actions{};
  std::array<bool, std::size(kHandledSignals)> installed{};

  CellBuffer drawn;         // what the terminal shows
  CellBuffer wanted;        // the last cells handed to Present
  CursorState cursor;       // the last cursor handed to Present
  bool full_redraw = true;  // the terminal's contents are unknown
  int shown_visibility = -1;
  int shown_shape = -1;
  std::string shape_normal, shape_block, shape_reset;

  int rows = 0, cols = 0;
  bool too_small = false;
  bool suspended = false;

  void InstallSignals();
  void RestoreSignals();
  void SetUpColors();
  void ComposeRestore();
  void TakeSize();
  void CheckSignals(bool may_throw);
  bool WaitUntilLargeEnough();
  void Draw();
  void DrainWake();
  void ReadInput();
  [[noreturn]] void TerminalGone();
  void LeaveCursesMode();
};

void NcursesTerminal::State::InstallSignals() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    int sig = kHandledSignals[i];
    struct sigaction current {};
    ::sigaction(sig, nullptr, &current);
    // A signal the user chose to ignore (nohup) stays ignored.
    if (current.sa_handler == SIG_IGN && (sig == SIGHUP || sig == SIGINT || sig == SIGTERM)) continue;
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    if (sig == SIGINT) {
      act.sa_handler = OnInterrupt;
      act.sa_flags = SA_RESTART;
    } else if (sig == SIGWINCH) {
      act.sa_handler = OnResize;
      act.sa_flags = SA_RESTART;
    } else if (sig == SIGTERM || sig == SIGHUP) {
      act.sa_handler = OnExitSignal;
    } else {
      act.sa_handler = OnCrash;
      act.sa_flags = SA_RESETHAND | SA_NODEFER;
    }
    if (::sigaction(sig, &act, &old_actions[i]) == 0) installed[i] = true;
  }
}

void NcursesTerminal::State::RestoreSignals() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    if (installed[i]) ::sigaction(kHandledSignals[i], &old_actions[i], nullptr);
    installed[i] = false;
  }
}

void NcursesTerminal::State::SetUpColors() {
  if (has_colors()) start_color();  // COLORS and COLOR_PAIRS are known only after this
  for (int a = 0; a < 256; ++a) {
    int fg = a & 15, bg = (a >> 4) & 7;
    Look& look = looks[a];
    if (!has_colors()) {
      if (bg != 0) look.attrs |= A_REVERSE;
      if (fg >= 8) look.attrs |= A_BOLD;
      look.blank = (fg & 7) == bg && fg < 8;
      continue;
    }
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      look.pair = static_cast<short>(1 + fg * 8 + bg);
    } else {
      // Eight colours: bright foregrounds come from bold. That leaves 64 pairs of which curses keeps
      // pair 0 for the terminal's own colours; magenta on magenta gives its pair up and is drawn as blanks
      // (light magenta on magenta as white on magenta).
      int f = fg & 7;
      if (f == kMagenta && bg == kMagenta) {
        look.blank = fg < 8;
        f = kLightGray;
      }
      int index = f * 8 + bg;
      look.pair = static_cast<short>(index < kMagenta * 8 + kMagenta ? index + 1 : index);
      if (fg >= 8) look.attrs |= A_BOLD;
    }
  }
  if (!has_colors()) return;
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        init_pair(static_cast<short>(1 + fg * 8 + bg), static_cast<short>(kCursesColor[fg & 7] + (fg & 8)),
                  kCursesColor[bg]);
  } else {
    for (int f = 0; f < 8; ++f)
      for (int bg = 0; bg < 8; ++bg) {
        int index = f * 8 + bg;
        if (index == kMagenta * 8 + kMagenta) continue;
        short pair = static_cast<short>(index < kMagenta * 8 + kMagenta ? index + 1 : index);
        if (pair < COLOR_PAIRS) init_pair(pair, kCursesColor[f], kCursesColor[bg]);
      }
  }
}

void NcursesTerminal::State::ComposeRestore() {
  std::string seq = kMouseOff;
  if (!shape_normal.empty()) seq += shape_reset;
  seq += Capability("sgr0");
  seq += Capability("cnorm");
  seq += Capability("rmkx");
  std::string rmcup = Capability("rmcup");
  seq += rmcup.empty() ? std::string("\r\n") : rmcup;
  size_t n = seq.size() < sizeof g_signals.restore ? seq.size() : sizeof g_signals.restore;
  std::memcpy(g_signals.restore, seq.data(), n);
  g_signals.restore_len = n;
}

void NcursesTerminal::State::TakeSize() {
  winsize ws{};
  int r = LINES, c = COLS;
  if (::ioctl(g_signals.tty_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    r = ws.ws_row;
    c = ws.ws_col;
  }
  if (r != LINES || c != COLS) resizeterm(r, c);
  rows = r;
  cols = c;
  too_small = rows < kMinTerminalRows || cols < kMinTerminalCols;
  full_redraw = true;
}

void NcursesTerminal::State::CheckSignals(bool may_throw) {
  if (g_signals.resized) {
    g_signals.resized = 0;
    TakeSize();
  }
  if (may_throw && g_signals.interrupted) {
    g_signals.interrupted = 0;
    throw ProgramExit(255);
  }
}

void NcursesTerminal::State::DrainWake() {
  char buffer[64];
  while (::read(g_signals.wake_read, buffer, sizeof buffer) > 0) {
  }
}

void NcursesTerminal::State::TerminalGone() {
  // Nobody is left to read a report; give back what can be given back and end as on a hang-up.
  RestoreFromSignal();
  std::_Exit(128 + SIGHUP);
}

// Shows the request to enlarge the terminal until it is large enough; keys typed meanwhile go unseen.
// False when the break key came first (the caller's next key read reports it).
bool NcursesTerminal::State::WaitUntilLargeEnough() {
  while (too_small) {
    std::string message = TooSmallMessage(cols, rows);
    erase();
    attrset(A_NORMAL);
    mvaddstr(0, 0, message.c_str());
    curs_set(0);
    shown_visibility = 0;
    refresh();
    pollfd fds[2] = {{g_signals.tty_fd, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
    while (!g_signals.resized && !g_signals.interrupted) {
      int n = ::poll(fds, 2, -1);
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) continue;
      if (fds[1].revents & POLLIN) DrainWake();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[256];
        ssize_t got = ::read(g_signals.tty_fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) TerminalGone();
      }
    }
    if (g_signals.interrupted) return false;
    g_signals.resized = 0;
    TakeSize();
  }
  decoder.Clear();
  erase();
  full_redraw = true;
  return true;
}

void NcursesTerminal::State::Draw() {
  // Each row's changed span goes in as one run of cells: the window takes them as they are (no cursor
  // to advance, no wrap at the bottom-right cell), which costs a fraction of adding them one by one.
  // Its attributes and background stay the defaults, so nothing is merged into the cells either way.
  cchar_t run[kCols];
  for (int row = 1; row <= kRows; ++row) {
    int first = 1, last = kCols;
    if (!full_redraw) {
      while (first <= kCols && wanted.at(first, row) == drawn.at(first, row)) ++first;
      if (first > kCols) continue;
      while (wanted.at(last, row) == drawn.at(last, row)) --last;
    }
    for (int col = first; col <= last; ++col) {
      const Cell& cell = wanted.at(col, row);
      const Look& look = looks[cell.attr];
      char32_t glyph = Cp437ToUnicode(cell.ch);
      wchar_t text[2] = {static_cast<wchar_t>(glyph == 0 || look.blank ? U' ' : glyph), 0};
      setcchar(&run[col - first], text, look.attrs, look.pair, nullptr);
    }
    mvwadd_wchnstr(stdscr, row - 1, first - 1, run, last - first + 1);
  }
  if (full_redraw) clearok(curscr, TRUE);
  drawn = wanted;
  full_redraw = false;

  int visibility = cursor.visible ? 1 : 0;
  if (visibility != shown_visibility) {
    curs_set(visibility);
    shown_visibility = visibility;
  }
  // A hidden cursor is left where the drawing put it rather than sent back to the window's cursor.
  leaveok(stdscr, cursor.visible ? FALSE : TRUE);
  if (cursor.visible) {
    int r = cursor.row < 1 ? 1 : cursor.row > kRows ? kRows : cursor.row;
    int c = cursor.col < 1 ? 1 : cursor.col > kCols ? kCols : cursor.col;
    wmove(stdscr, r - 1, c - 1);
  }
  refresh();
  int shape = cursor.shape == CursorShape::kBlock ? 1 : 0;
  if (!shape_normal.empty() && shape != shown_shape) {
    WriteAll(g_signals.tty_fd, shape == 1 ? shape_block : shape_normal);
    shown_shape = shape;
  }
}

void NcursesTerminal::State::ReadInput() {
  uint8_t buffer[512];
  ssize_t got = ::read(g_signals.tty_fd, buffer, sizeof buffer);
  if (got > 0) {
    decoder.Feed(buffer, static_cast<size_t>(got));
    if (decoder.Waiting()) waiting_since = NowMs();
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    TerminalGone();
  }
}

void NcursesTerminal::State::LeaveCursesMode() {
  WriteAll(g_signals.tty_fd, kMouseOff);
  if (!shape_normal.empty()) WriteAll(g_signals.tty_fd, shape_reset);
  shown_shape = -1;
  g_signals.active = 0;
  endwin();
}

NcursesTerminal::NcursesTerminal() : s_(std::make_unique<State>()) {
  if (g_open) throw std::runtime_error("the terminal is already open");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error("the standard input and output must be a terminal");
  g_signals.tty_fd = STDIN_FILENO;
  g_signals.have_saved = ::tcgetattr(STDIN_FILENO, &g_signals.saved) == 0;

  // Only the character encoding is taken from the environment: the screens, messages and numbers are
  // the program's own in every locale, and loading the other categories cost a dozen files at each start.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    // The glyphs need UTF-8; a terminal of today reads it even where the locale does not say so.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  }

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
  g_signals.wake_read = wake[0];
  g_signals.wake_write = wake[1];
  g_signals.interrupted = 0;
  g_signals.resized = 0;
  // Ours before curses starts, so that it leaves SIGWINCH, SIGINT and SIGTERM to us.
  s_->InstallSignals();

  s_->screen = newterm(nullptr, stdout, stdin);
  if (s_->screen == nullptr) {
    s_->RestoreSignals();
    ::close(wake[0]);
    ::close(wake[1]);
    g_signals.wake_read = g_signals.wake_write = -1;
    throw std::runtime_error("the terminal type is unknown (TERM)");
  }
  g_open = true;
  static const bool at_exit_registered = std::atexit(RestoreAtExit) == 0;
  (void)at_exit_registered;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  typeahead(-1);  // curses must never read the input: that is the decoder's
  s_->SetUpColors();

  std::string set_shape = Capability("Ss");
  if (!set_shape.empty()) {
    s_->shape_normal = tiparm(set_shape.c_str(), 3);  // blinking underline, as the PC's cursor
    s_->shape_block = tiparm(set_shape.c_str(), 1);   // blinking block
    s_->shape_reset = Capability("Se");
    if (s_->shape_reset.empty()) s_->shape_reset = "\x1b[0 q";
  }
  s_->ComposeRestore();

  s_->rows = LINES;
  s_->cols = COLS;
  // No refresh here: the first Present clears the screen as it draws, and clearing it now as well sent
  // the clear twice and cost a second update before the first screen.
  s_->TakeSize();
  g_signals.active = 1;
  WriteAll(g_signals.tty_fd, kMouseOn);
}

NcursesTerminal::~NcursesTerminal() {
  if (!s_->suspended) s_->LeaveCursesMode();
  delscreen(s_->screen);
  if (g_signals.have_saved) ::tcsetattr(g_signals.tty_fd, TCSANOW, &g_signals.saved);
  s_->RestoreSignals();
  ::close(g_signals.wake_read);
  ::close(g_signals.wake_write);
  g_signals.wake_read = g_signals.wake_write = -1;
  g_open = false;
}

void NcursesTerminal::Present(const CellBuffer& cells, const CursorState& cursor) {
  s_->wanted = cells;
  s_->cursor = cursor;
  if (s_->suspended) return;
  s_->CheckSignals(false);
  if (s_->too_small && !s_->WaitUntilLargeEnough()) return;
  s_->Draw();
}

std::optional<int> NcursesTerminal::ReadKey(int timeout_ms) {
  State& s = *s_;
  const uint64_t start = NowMs();
  for (;;) {
    if (!s.suspended) {
      bool was_small = s.too_small;
      s.CheckSignals(true);
      if (s.too_small) {
        if (!s.WaitUntilLargeEnough()) continue;  // the break key: reported at the top of the loop
        was_small = true;
      }
      if (was_small || s.full_redraw) s.Draw();
    } else {
      s.CheckSignals(true);
    }
    if (auto key = s.decoder.Next()) return key;

    int wait = -1;
    if (timeout_ms >= 0) {
      uint64_t spent = NowMs() - start;
      wait = spent >= static_cast<uint64_t>(timeout_ms) ? 0 : static_cast<int>(timeout_ms - spent);
    }
    if (s.decoder.Waiting()) {
      uint64_t since = NowMs() - s.waiting_since;
      if (since >= static_cast<uint64_t>(KeyDecoder::kEscTimeoutMs)) {
        s.decoder.Timeout();
        continue;
      }
      int left = KeyDecoder::kEscTimeoutMs - static_cast<int>(since);
      if (wait < 0 || left < wait) wait = left;
    }

    pollfd fds[2] = {{g_signals.tty_fd, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
    int n = ::poll(fds, 2, wait);
    if (n < 0 && errno != EINTR) return std::nullopt;
    if (n > 0) {
      if (fds[1].revents & POLLIN) s.DrainWake();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) s.ReadInput();
      continue;
    }
    if (n == 0 && s.decoder.Waiting()) continue;  // the escape wait ran out: decided on the next turn
    if (timeout_ms >= 0 && NowMs() - start >= static_cast<uint64_t>(timeout_ms)) {
      if (auto key = s.decoder.Next()) return key;
      if (g_signals.interrupted || g_signals.resized) continue;
      return std::nullopt;
    }
  }
}

void NcursesTerminal::FlushInput() {
  ::tcflush(g_signals.tty_fd, TCIFLUSH);
  s_->decoder.Clear();
}

void NcursesTerminal::Suspend() {
  if (s_->suspended) return;
  s_->LeaveCursesMode();
  s_->suspended = true;
}

void NcursesTerminal::Resume() {
  if (!s_->suspended) return;
  s_->suspended = false;
  reset_prog_mode();
  g_signals.active = 1;
  WriteAll(g_signals.tty_fd, kMouseOn);
  s_->shown_visibility = -1;
  s_->shown_shape = -1;
  s_->decoder.ForgetPointer();
  s_->TakeSize();  // the child may have left the terminal another size
  clearok(curscr, TRUE);
}

std::unique_ptr<Terminal> OpenTerminal() {
  return std::make_unique<NcursesTerminal>();
}

}  // namespace scv::platform
