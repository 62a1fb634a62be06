#include "platform/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/key_decoder.h"
#include "platform/presenter.h"
#include "platform/terminfo.h"

namespace scv::platform {
namespace {

// What the signal handlers need. A handler cannot be handed anything, so this is the one place where
// the terminal's state is global; only the open TtyTerminal writes it.
struct SignalState {
  volatile sig_atomic_t interrupted = 0;
  volatile sig_atomic_t resized = 0;
  // The terminal's settings are ours: a signal that ends the program must put the saved ones back.
  volatile sig_atomic_t taken = 0;
  // Our modes (alternate screen, mouse, ...) are on: a signal that ends the program must turn them off.
  volatile sig_atomic_t modes_on = 0;
  int wake_read = -1;
  int wake_write = -1;
  int input_fd = -1;
  int output_fd = -1;
  termios saved{};
  bool have_saved = false;
  // The bytes that leave our modes, composed when the terminal is taken so that a handler only writes.
  char restore[128] = {};
  size_t restore_len = 0;
};
SignalState g_signals;
bool g_open = false;

constexpr int kHandledSignals[] = {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
// Application cursor keys and keypad (as curses programs set them), no autowrap (the presenter writes
// every cell, the bottom-right one too), mouse reporting with motion in SGR form.
constexpr char kEnterModes[] = "\x1b[?1h\x1b=\x1b[?7l\x1b[?1003h\x1b[?1006h";
constexpr char kAlternateOn[] = "\x1b[?1049h";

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

// Async-signal-safe: only write and tcsetattr.
void RestoreFromSignal() {
  if (g_signals.modes_on) {
    g_signals.modes_on = 0;
    WriteAll(g_signals.output_fd, g_signals.restore, g_signals.restore_len);
  }
  if (g_signals.taken) {
    g_signals.taken = 0;
    if (g_signals.have_saved) ::tcsetattr(g_signals.input_fd, TCSANOW, &g_signals.saved);
  }
}

// A program that ends through exit() skips the terminal's destructor; this gives the terminal back then.
void RestoreAtExit() {
  RestoreFromSignal();
}

// The handlers that return keep errno as they found it: they interrupt code between a failing call and
// its look at errno.
void Wake() {
  if (g_signals.wake_write >= 0) {
    char b = 1;
    ssize_t ignored = ::write(g_signals.wake_write, &b, 1);
    (void)ignored;
  }
}

void OnInterrupt(int) {
  const int saved_errno = errno;
  g_signals.interrupted = 1;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_signals.resized = 1;
  Wake();
  errno = saved_errno;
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

uint64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

TerminalTraits TraitsOfTerm() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) term = "";
  std::optional<TerminalTraits> traits = LookUpTerminal(term);
  if (!traits) throw TerminalUnavailable("is unknown", term);
  if (!traits->cursor_addressing) throw TerminalUnavailable("cannot place the cursor", term);
  return *traits;
}

}  // namespace

TerminalUnavailable::TerminalUnavailable(const char* why, const char* term) {
  if (term != nullptr) {
    std::snprintf(text_, sizeof text_, "the terminal type \"%.100s\" %s (TERM)", term, why);
  } else {
    std::snprintf(text_, sizeof text_, "%s", why);
  }
}

std::string TooSmallMessage(int cols, int rows) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Scrivona needs a terminal of at least %d x %d; this one is %dx%d. Please enlarge it.",
                kMinTerminalCols, kMinTerminalRows, cols, rows);
  return text;
}

struct TtyTerminal::State {
  explicit State(const TerminalTraits& t) : traits(t), presenter(t) {}

  TerminalTraits traits;
  Presenter presenter;
  KeyDecoder decoder;
  uint64_t waiting_since = 0;  // when the decoder's unfinished sequence got its last byte
  std::array<struct sigaction, std::size(kHandledSignals)> old_actions{};
  std::array<bool, std::size(kHandledSignals)> installed{};

  CellBuffer wanted;    // the last cells handed to Present
  CursorState cursor;   // the last cursor handed to Present
  bool redraw = false;  // the terminal lost what it showed: draw again without waiting for Present
  std::string enter;    // the bytes that take the screen; sent ahead of the first frame
  std::string frame;    // one frame's bytes, reused
  bool editor_keys = false;

  int rows = 0, cols = 0;
  bool too_small = false;
  bool suspended = false;

  void InstallSignals();
  void RestoreSignals();
  void ComposeModes();
  void ApplyModes();
  void TakeSize();
  void CheckSignals(bool may_throw);
  bool WaitUntilLargeEnough();
  void Send(std::string& bytes);
  void Draw();
  void DrainWake();
  void ReadInput();
  [[noreturn]] void TerminalGone();
  void LeaveModes();
};

void TtyTerminal::State::InstallSignals() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    int sig = kHandledSignals[i];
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
    if (::sigaction(sig, &act, &old_actions[i]) != 0) continue;
    installed[i] = true;
    // A signal the user chose to ignore (nohup) stays ignored.
    if (old_actions[i].sa_handler == SIG_IGN && (sig == SIGHUP || sig == SIGINT || sig == SIGTERM)) {
      ::sigaction(sig, &old_actions[i], nullptr);
      installed[i] = false;
    }
  }
}

void TtyTerminal::State::RestoreSignals() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    if (installed[i]) ::sigaction(kHandledSignals[i], &old_actions[i], nullptr);
    installed[i] = false;
  }
}

void TtyTerminal::State::ComposeModes() {
  enter.clear();
  if (traits.alternate_screen) enter += kAlternateOn;
  enter += kEnterModes;
  // Leaving: mouse off, the cursor's style, rendition and scrolling region the terminal's own, autowrap
  // and the normal keys back, the cursor shown, and the screen the shell had (or, without an alternate
  // screen, the prompt on a fresh line below ours).
  std::string leave = "\x1b[?1006l\x1b[?1003l";
  if (traits.cursor_shape) leave += "\x1b[0 q";
  leave += "\x1b[0m\x1b[r\x1b[?7h\x1b[?1l\x1b>\x1b[?25h";
  leave += traits.alternate_screen ? "\x1b[?1049l" : "\x1b[999H\r\n";
  size_t n = std::min(leave.size(), sizeof g_signals.restore);
  std::memcpy(g_signals.restore, leave.data(), n);
  g_signals.restore_len = n;
}

// The terminal's settings while it is ours: keys one by one as typed, no echo, output as sent. Outside
// the editor the terminal keeps Ctrl-C (the break key, as SIGINT) and its flow control; the editor
// takes both as keys.
void TtyTerminal::State::ApplyModes() {
  if (!g_signals.have_saved) return;
  termios t = g_signals.saved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (!editor_keys) {
    t.c_iflag |= g_signals.saved.c_iflag & IXON;
    t.c_lflag |= ISIG;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  ::tcsetattr(g_signals.input_fd, TCSANOW, &t);
  g_signals.taken = 1;
}

void TtyTerminal::State::TakeSize() {
  winsize ws{};
  if (::ioctl(g_signals.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else {
    // Without a size from the terminal, the one the environment gives, else the least that works.
    const char* lines = std::getenv("LINES");
    const char* columns = std::getenv("COLUMNS");
    rows = lines != nullptr && std::atoi(lines) > 0 ? std::atoi(lines) : kMinTerminalRows;
    cols = columns != nullptr && std::atoi(columns) > 0 ? std::atoi(columns) : kMinTerminalCols;
  }
  too_small = rows < kMinTerminalRows || cols < kMinTerminalCols;
  presenter.Place(cols, rows, 0, 0);
  redraw = true;
}

void TtyTerminal::State::CheckSignals(bool may_throw) {
  if (g_signals.resized) {
    g_signals.resized = 0;
    TakeSize();
  }
  if (may_throw && g_signals.interrupted) {
    g_signals.interrupted = 0;
    throw ProgramExit(255);
  }
}

void TtyTerminal::State::DrainWake() {
  char buffer[64];
  while (::read(g_signals.wake_read, buffer, sizeof buffer) > 0) {
  }
}

void TtyTerminal::State::TerminalGone() {
  // Nobody is left to read a report; give back what can be given back and end as on a hang-up.
  RestoreFromSignal();
  std::_Exit(128 + SIGHUP);
}

// Sends bytes in one write, the modes that take the screen ahead of the first of them.
void TtyTerminal::State::Send(std::string& bytes) {
  if (!g_signals.modes_on) {
    bytes.insert(0, enter);
    g_signals.modes_on = 1;
  }
  WriteAll(g_signals.output_fd, bytes);
}

// Shows the request to enlarge the terminal until it is large enough; keys typed meanwhile go unseen.
// False when the break key came first (the caller's next key read reports it).
bool TtyTerminal::State::WaitUntilLargeEnough() {
  while (too_small) {
    // The message, broken at the terminal's width, on a cleared screen with the cursor hidden.
    const std::string message = TooSmallMessage(cols, rows);
    frame = "\x1b[?25l\x1b[0m\x1b[r\x1b[2J";
    for (size_t at = 0, line = 1; at < message.size() && line <= static_cast<size_t>(rows); at += cols, ++line) {
      frame += "\x1b[" + std::to_string(line) + "H";
      frame += message.substr(at, static_cast<size_t>(cols));
    }
    Send(frame);
    presenter.Invalidate();
    pollfd fds[2] = {{g_signals.input_fd, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
    while (!g_signals.resized && !g_signals.interrupted) {
      int n = ::poll(fds, 2, -1);
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) continue;
      if (fds[1].revents & POLLIN) DrainWake();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[256];
        ssize_t got = ::read(g_signals.input_fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) TerminalGone();
      }
    }
    if (g_signals.interrupted) return false;
    g_signals.resized = 0;
    TakeSize();
  }
  decoder.Clear();
  return true;
}

void TtyTerminal::State::Draw() {
  frame.clear();
  presenter.Frame(wanted, cursor, frame);
  if (!frame.empty()) Send(frame);
  redraw = false;
}

void TtyTerminal::State::ReadInput() {
  uint8_t buffer[512];
  ssize_t got = ::read(g_signals.input_fd, buffer, sizeof buffer);
  if (got > 0) {
    decoder.Feed(buffer, static_cast<size_t>(got));
    if (decoder.Waiting()) waiting_since = NowMs();
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    TerminalGone();
  }
}

void TtyTerminal::State::LeaveModes() {
  if (g_signals.modes_on) {
    g_signals.modes_on = 0;
    WriteAll(g_signals.output_fd, g_signals.restore, g_signals.restore_len);
  }
  if (g_signals.taken && g_signals.have_saved) ::tcsetattr(g_signals.input_fd, TCSANOW, &g_signals.saved);
  g_signals.taken = 0;
}

TtyTerminal::TtyTerminal(int input_fd, int output_fd) {
  if (g_open) throw TerminalUnavailable("the terminal is already open");
  if (!::isatty(input_fd) || !::isatty(output_fd))
    throw TerminalUnavailable("the standard input and output must be a terminal");
  s_ = std::make_unique<State>(TraitsOfTerm());
  g_signals.input_fd = input_fd;
  g_signals.output_fd = output_fd;
  g_signals.have_saved = ::tcgetattr(input_fd, &g_signals.saved) == 0;

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw TerminalUnavailable("cannot make a pipe");
  g_signals.wake_read = wake[0];
  g_signals.wake_write = wake[1];
  g_signals.interrupted = 0;
  g_signals.resized = 0;
  s_->InstallSignals();
  g_open = true;
  static const bool at_exit_registered = std::atexit(RestoreAtExit) == 0;
  (void)at_exit_registered;

  s_->TakeSize();
  s_->ComposeModes();
  s_->ApplyModes();
}

TtyTerminal::~TtyTerminal() {
  s_->LeaveModes();
  s_->RestoreSignals();
  ::close(g_signals.wake_read);
  ::close(g_signals.wake_write);
  g_signals.wake_read = g_signals.wake_write = -1;
  g_open = false;
}

void TtyTerminal::Present(const CellBuffer& cells, const CursorState& cursor) {
  s_->wanted = cells;
  s_->cursor = cursor;
  if (s_->suspended) return;
  s_->CheckSignals(false);
  if (s_->too_small && !s_->WaitUntilLargeEnough()) return;
  s_->Draw();
}

std::optional<int> TtyTerminal::ReadKey(int timeout_ms) {
  State& s = *s_;
  const uint64_t start = NowMs();
  for (;;) {
    s.CheckSignals(true);
    if (!s.suspended) {
      if (s.too_small && !s.WaitUntilLargeEnough()) continue;  // the break key: reported at the top
      if (s.redraw) s.Draw();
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

    pollfd fds[2] = {{g_signals.input_fd, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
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

void TtyTerminal::FlushInput() {
  ::tcflush(g_signals.input_fd, TCIFLUSH);
  s_->decoder.Clear();
}

void TtyTerminal::Suspend() {
  if (s_->suspended) return;
  s_->LeaveModes();
  s_->suspended = true;
}

void TtyTerminal::Resume() {
  if (!s_->suspended) return;
  s_->suspended = false;
  s_->ApplyModes();
  s_->decoder.ForgetPointer();
  s_->TakeSize();  // the child may have left the terminal another size; everything is drawn anew
}

void TtyTerminal::SetEditorKeys(bool on) {
  s_->editor_keys = on;
  if (!s_->suspended) s_->ApplyModes();
}

std::unique_ptr<Terminal> OpenTerminal() {
  return std::make_unique<TtyTerminal>();
}

}  // namespace scv::platform
