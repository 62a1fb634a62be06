#include "platform/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exit_codes.h"
#include "platform/io_error.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/presenter.h"
#include "platform/terminal_signals.h"
#include "platform/terminfo.h"

namespace scv::platform {
namespace {

using namespace terminal_signals;

bool g_open = false;

// The key modes: application cursor keys and keypad (as curses programs set them), mouse reporting with
// motion in SGR form: how keys come, not what the terminal shows. Sent alone (while the terminal shows
// what a child left) they come with the cursor hidden, as ours is; leaving them shows it.
constexpr char kKeyModesOn[] = "\x1b[?1h\x1b=\x1b[?1003h\x1b[?1006h";
constexpr char kCursorHidden[] = "\x1b[?25l";
constexpr char kKeyModesOff[] = "\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1l\x1b>\x1b[?25h";
// Bracketed paste, on while the editor has the keys: pasted text comes marked, so that it goes in as
// it stands. Leaving the key modes turns it off with them.
constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";
// With the screen: no autowrap (the presenter writes every cell, the bottom-right one too).
constexpr char kScreenModesOn[] = "\x1b[?7l";
constexpr char kAlternateOn[] = "\x1b[?1049h";

uint64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

// What the terminal named by TERM can do; nothing, and why, when TERM is not set, or names a terminal
// that is unknown or cannot place the cursor.
std::optional<TerminalTraits> TraitsOfTerm(std::string& why) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) {
    why = "the terminal type is not set (TERM); set TERM to the terminal's type, such as xterm-256color";
    return std::nullopt;
  }
  std::optional<TerminalTraits> traits = LookUpTerminal(term);
  const char* fault = !traits ? "is unknown" : !traits->cursor_addressing ? "cannot place the cursor" : nullptr;
  if (fault == nullptr) return traits;
  char text[160];
  std::snprintf(text, sizeof text, "the terminal type \"%.100s\" %s (TERM)", term, fault);
  why = text;
  return std::nullopt;
}

}  // namespace

std::string TooSmallMessage(int cols, int rows, bool may_quit) {
  char text[200];
  std::snprintf(text, sizeof text,
                "Scrivona needs a terminal of at least %d x %d; this one is %d x %d. Please enlarge it.%s",
                kMinTerminalCols, kMinTerminalRows, cols, rows,
                may_quit ? " Q to quit." : " The text being edited waits for it.");
  return text;
}

std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines;
  const size_t w = width < 1 ? 1 : static_cast<size_t>(width);
  std::string line;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > w) {
      lines.push_back(line);
      line.clear();
    }
    // A word longer than the line is cut where the line ends.
    while (word.size() > w) {
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.emplace_back(word.substr(0, w));
      word.remove_prefix(w);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct TtyTerminal::State {
  explicit State(const TerminalTraits& t) : traits(t), presenter(t) {}

  TerminalTraits traits;
  Presenter presenter;
  KeyDecoder decoder;
  uint64_t waiting_since = 0;  // when the decoder's unfinished sequence got its last byte
  terminal_signals::SignalHandlers handlers;

  CellBuffer wanted;    // the last cells handed to Present
  CursorState cursor;   // the last cursor handed to Present
  bool redraw = false;  // the terminal lost what it showed: draw again without waiting for Present
  std::string enter;    // the bytes that take the screen; sent ahead of the first frame
  std::string frame;    // one frame's bytes, reused
  bool editor_keys = false;
  std::function<void()> rescue;  // see SetRescue

  int rows = 0, cols = 0;
  bool too_small = false;
  bool asked_for_size = false;  // the window-size request went out for this time the terminal is small
  bool quitting = false;        // ended from the message of a small terminal: nothing more is drawn
  bool suspended = false;
  bool screen_kept = false;  // the keys are ours, the terminal shows what a child left: nothing is drawn
  int esc_delay_ms = KeyDecoder::kDefaultEscDelayMs;

  void ComposeModes();
  void ApplyModes();
  void TakeKeys();
  bool Drawing() const { return !suspended && !screen_kept && !quitting; }
  void TakeSize();
  void CheckSignals(bool may_end);
  void EndIfNoted();
  void RunRescue();
  void WaitUntilLargeEnough();
  bool AskForSize();
  void ShowTooSmall();
  [[noreturn]] void Quit(int code);
  void Send(std::string& bytes);
  void Draw();
  void DrainWake();
  void ReadInput();
  [[noreturn]] void TerminalGone();
};

void TtyTerminal::State::ComposeModes() {
  enter.clear();
  if (traits.alternate_screen) enter += kAlternateOn;
  enter += kScreenModesOn;
  enter += kKeyModesOn;
  // Leaving: mouse off, the normal keys back and the cursor shown (all that leaving the key modes alone
  // sends), then the cursor's style, rendition and scrolling region the terminal's own, autowrap back,
  // and the screen the shell had (or, without an alternate screen, the prompt on a fresh line below ours),
  // the cursor shown once more in case that screen brought back how it was when ours was taken.
  std::string leave = kKeyModesOff;
  g_signals.restore_keys_len = leave.size();
  if (traits.cursor_shape) leave += "\x1b[0 q";
  leave += "\x1b[0m\x1b[r\x1b[?7h";
  leave += traits.alternate_screen ? "\x1b[?1049l\x1b[?25h" : "\x1b[999H\r\n";
  size_t n = std::min(leave.size(), sizeof g_signals.restore);
  std::memcpy(g_signals.restore, leave.data(), n);
  g_signals.restore_len = n;
}

// The terminal's settings while it is ours: keys one by one as typed, no echo, output as sent, and no
// flow control anywhere (Ctrl-S would stop all output until Ctrl-Q, which a reader takes for a hang;
// both arrive as keys, which the screens outside the editor ignore). Outside the editor the terminal
// keeps Ctrl-C (the break key, as SIGINT) and Ctrl-Z (a stop); Ctrl-\ arrives as a key and is the break
// key too (SIGQUIT from elsewhere ends the program). The editor takes them all as keys. The terminal's
// own settings, its flow control among them, come back on every way out and while a child has it.
void TtyTerminal::State::ApplyModes() {
  if (!g_signals.have_saved) return;
  termios t = g_signals.saved;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (!editor_keys) {
    t.c_lflag |= ISIG;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = 26;
  }
  g_signals.ours = t;
  ::tcsetattr(g_signals.input_fd, TCSANOW, &t);
  g_signals.taken = 1;
}

// The keys as ours while the terminal keeps showing what it shows: our settings and the key modes.
void TtyTerminal::State::TakeKeys() {
  ApplyModes();
  if (g_signals.modes_on != kNoModes) return;
  WriteAll(g_signals.output_fd, std::string(kKeyModesOn) + (editor_keys ? kPasteOn : "") + kCursorHidden);
  g_signals.modes_on = kKeyModes;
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
  if (!too_small) asked_for_size = false;  // the next time it is small, asked again
  // A larger terminal shows the screen in its middle.
  const int left = too_small ? 0 : (cols - kCols) / 2, top = too_small ? 0 : (rows - kRows) / 2;
  presenter.Place(cols, rows, left, top);
  decoder.SetScreenOrigin(left, top);
  redraw = true;
}

void TtyTerminal::State::CheckSignals(bool may_end) {
  EndIfNoted();
  if (g_signals.continued) {
    g_signals.continued = 0;
    g_signals.resized = 1;  // the terminal may have been resized meanwhile; everything is drawn anew
    decoder.ForgetPointer();
    if (screen_kept) TakeKeys();  // the stop gave the key modes back with the rest
  }
  if (g_signals.resized) {
    g_signals.resized = 0;
    TakeSize();
  }
  if (may_end && g_signals.interrupted) {
    g_signals.interrupted = 0;
    RunRescue();
    Raise(ProgramExit(255));
  }
}

// The rescue, once, before an end that would take the editor's text with it.
void TtyTerminal::State::RunRescue() {
  if (std::function<void()> run = std::exchange(rescue, nullptr)) {
    g_signals.rescue_armed = 0;
    run();
  }
}

// An ending noted by a signal, or by the terminal's going away, ends the program here: the rescue
// first (within its time, and without the terminal), then as the signal ends it. A further hangup or
// terminate while the terminal is given back ends it at once, the same way.
void TtyTerminal::State::EndIfNoted() {
  if (!g_signals.ending) return;
  if (std::function<void()> run = std::exchange(rescue, nullptr)) {
    ::alarm(kRescueSeconds);
    run();
  }
  g_signals.rescue_armed = 0;
  EndBySignal(g_signals.ending);
}

// The pipe a signal handler writes to, so that a wait for input wakes: made by each wait before it looks
// at the signals' flags, rather than at the start, which keeps its cost out of the first screen (a
// signal that comes before is seen by its flag). Without one (no descriptor left) a wait looks at the
// flags every 100 ms instead.
namespace {

void MakeWakePipe() {
  if (g_signals.wake_read >= 0) return;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_signals.wake_read = wake[0];
  g_signals.wake_write = wake[1];
}

int WakeableWait(int wait_ms) {
  constexpr int kUnwokenMs = 100;
  return g_signals.wake_read >= 0 || (wait_ms >= 0 && wait_ms <= kUnwokenMs) ? wait_ms : kUnwokenMs;
}

}  // namespace

void TtyTerminal::State::DrainWake() {
  char buffer[64];
  while (::read(g_signals.wake_read, buffer, sizeof buffer) > 0) {
  }
}

void TtyTerminal::State::TerminalGone() {
  // Nobody is left to read a report: the end of a hang-up, which is on its way.
  if (!g_signals.ending) g_signals.ending = SIGHUP;
  EndIfNoted();
  std::_Exit(128 + SIGHUP);  // not reached
}

// Sends bytes in one write, the modes that take the screen ahead of the first of them.
void TtyTerminal::State::Send(std::string& bytes) {
  if (g_signals.modes_on != kAllModes) {
    const bool paste = editor_keys && g_signals.modes_on == kNoModes;  // the key modes bring it otherwise
    bytes.insert(0, paste ? enter + kPasteOn : enter);
    g_signals.modes_on = kAllModes;
  }
  WriteAll(g_signals.output_fd, bytes);
}

// Ends the program from the small terminal's message: nothing more is drawn on the way out.
void TtyTerminal::State::Quit(int code) {
  quitting = true;
  Raise(ProgramExit(code));
}

// Asks the terminal to take 80 x 25 (the xterm window-size request; emulators that honour it resize)
// and waits a little for it to; true when it did.
bool TtyTerminal::State::AskForSize() {
  asked_for_size = true;
  char request[32];
  const int n = std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", std::max(rows, kMinTerminalRows),
                              std::max(cols, kMinTerminalCols));
  WriteAll(g_signals.output_fd, request, static_cast<size_t>(n));
  MakeWakePipe();
  constexpr int kWaitMs = 300;
  const uint64_t start = NowMs();
  for (uint64_t spent = 0; spent < kWaitMs && !g_signals.resized && !g_signals.interrupted && !g_signals.ending;
       spent = NowMs() - start) {
    pollfd fd{g_signals.wake_read, POLLIN, 0};
    if (::poll(&fd, 1, WakeableWait(kWaitMs - static_cast<int>(spent))) > 0) DrainWake();
  }
  if (!g_signals.resized) return false;
  g_signals.resized = 0;
  TakeSize();
  return !too_small;
}

// The message on a cleared screen: broken at words to the terminal's width, every line and the whole
// centred, the cursor hidden.
void TtyTerminal::State::ShowTooSmall() {
  const std::vector<std::string> lines = WrapWords(TooSmallMessage(cols, rows, !rescue), cols);
  frame = "\x1b[?25l\x1b[0m\x1b[r\x1b[2J";
  const int first_row = std::max(1, (rows - static_cast<int>(lines.size())) / 2 + 1);
  for (size_t i = 0; i < lines.size() && first_row + static_cast<int>(i) <= rows; ++i) {
    char move[32];
    const int col = (cols - static_cast<int>(lines[i].size())) / 2 + 1;
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", first_row + static_cast<int>(i), std::max(col, 1));
    frame += move;
    frame += lines[i];
  }
  Send(frame);
  presenter.Invalidate();
}

// While the terminal is smaller than the screen: the request to take 80 x 25, then the message until it
// is resized. Q, Esc and the break keys end the program from there (the terminal is given back as on
// every way out), unless the editor holds text: then nothing but the size coming back ends the wait
// (and a break from outside runs the rescue first). Other keys go unseen.
void TtyTerminal::State::WaitUntilLargeEnough() {
  if (quitting) return;
  MakeWakePipe();
  while (too_small) {
    if (!asked_for_size && AskForSize()) break;
    ShowTooSmall();
    decoder.Clear();
    while (!g_signals.resized) {
      EndIfNoted();
      if (g_signals.interrupted) {
        g_signals.interrupted = 0;
        RunRescue();
        Quit(kExitAbnormal);
      }
      pollfd fds[2] = {{g_signals.input_fd, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
      const int n = ::poll(fds, 2, WakeableWait(decoder.Waiting() ? esc_delay_ms : -1));
      if (n < 0 && errno != EINTR) break;
      if (n == 0) decoder.Timeout();
      if (n > 0 && (fds[1].revents & POLLIN)) DrainWake();
      if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadInput();
      while (auto key = decoder.Next()) {
        if (rescue) continue;  // the editor's Esc, Q and Ctrl-C are its own keys, not a way out
        if (*key == 'q' || *key == 'Q' || *key == kKeyEsc) Quit(kExitNoTerminal);
        if (*key == 3 || *key == 28) Quit(kExitAbnormal);
      }
      if (g_signals.continued) ShowTooSmall();
      g_signals.continued = 0;
    }
    // A resize while the message shows is the user's: the request goes out again for the new size.
    g_signals.resized = 0;
    asked_for_size = false;
    TakeSize();
  }
  decoder.Clear();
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

std::unique_ptr<TtyTerminal> TtyTerminal::Open(std::string& why, int input_fd, int output_fd) {
  if (g_open) {
    why = "the terminal is already open";
    return nullptr;
  }
  if (!::isatty(input_fd) || !::isatty(output_fd)) {
    why = "the standard input and output must be a terminal";
    return nullptr;
  }
  std::optional<TerminalTraits> traits = TraitsOfTerm(why);
  if (!traits) return nullptr;
  return std::unique_ptr<TtyTerminal>(new TtyTerminal(*traits, input_fd, output_fd));
}

TtyTerminal::TtyTerminal(const TerminalTraits& traits, int input_fd, int output_fd)
    : s_(std::make_unique<State>(traits)) {
  g_signals.input_fd = input_fd;
  g_signals.output_fd = output_fd;
  g_signals.have_saved = ::tcgetattr(input_fd, &g_signals.saved) == 0;
  g_signals.wake_read = g_signals.wake_write = -1;
  g_signals.interrupted = 0;
  g_signals.resized = 0;
  g_signals.ending = 0;
  g_signals.rescue_armed = 0;
  s_->handlers.Install();
  g_open = true;
  static const bool at_exit_registered = std::atexit(RestoreAtExit) == 0;
  (void)at_exit_registered;

  // How long a lone Esc waits for the rest of a key, as curses programs take it from $ESCDELAY.
  if (const char* delay = std::getenv("ESCDELAY"); delay != nullptr && *delay) {
    char* end = nullptr;
    const long ms = std::strtol(delay, &end, 10);
    if (*end == 0 && ms >= 0 && ms <= 10000) s_->esc_delay_ms = static_cast<int>(ms);
  }
  s_->TakeSize();
  s_->ComposeModes();
  s_->ApplyModes();
}

TtyTerminal::~TtyTerminal() {
  LeaveModes();
  s_->handlers.Restore();
  if (g_signals.wake_read >= 0) {
    ::close(g_signals.wake_read);
    ::close(g_signals.wake_write);
  }
  g_signals.wake_read = g_signals.wake_write = -1;
  g_open = false;
}

void TtyTerminal::Present(const CellBuffer& cells, const CursorState& cursor) {
  // What a child left gives way to a frame that has something new to show.
  if (s_->screen_kept && !(cells == s_->wanted)) Resume();
  s_->wanted = cells;
  s_->cursor = cursor;
  if (!s_->Drawing()) return;
  s_->CheckSignals(false);
  if (s_->too_small) s_->WaitUntilLargeEnough();
  if (!s_->quitting) s_->Draw();
}

void TtyTerminal::CheckBreak() {
  s_->CheckSignals(true);
}

std::optional<int> TtyTerminal::ReadKey(int timeout_ms) {
  State& s = *s_;
  const uint64_t start = NowMs();
  MakeWakePipe();
  for (;;) {
    s.CheckSignals(true);
    if (s.Drawing()) {
      if (s.too_small) s.WaitUntilLargeEnough();
      if (s.redraw) s.Draw();
    }
    if (auto key = s.decoder.Next()) {
      // Outside the editor Ctrl-\ is the break key (Ctrl-C is, through SIGINT, unless the terminal
      // hands it over as a key).
      if (!s.editor_keys && (*key == 28 || *key == 3)) Raise(ProgramExit(255));
      return key;
    }

    int wait = -1;
    if (timeout_ms >= 0) {
      uint64_t spent = NowMs() - start;
      wait = spent >= static_cast<uint64_t>(timeout_ms) ? 0 : static_cast<int>(timeout_ms - spent);
    }
    if (s.decoder.Waiting()) {
      uint64_t since = NowMs() - s.waiting_since;
      if (since >= static_cast<uint64_t>(s.esc_delay_ms)) {
        s.decoder.Timeout();
        continue;
      }
      int left = s.esc_delay_ms - static_cast<int>(since);
      if (wait < 0 || left < wait) wait = left;
    }

    pollfd fds[2] = {{g_signals.input_fd, POLLIN, 0}, {g_signals.wake_read, POLLIN, 0}};
    int n = ::poll(fds, 2, WakeableWait(wait));
    if (n < 0 && errno != EINTR) return std::nullopt;
    if (n > 0) {
      if (fds[1].revents & POLLIN) s.DrainWake();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) s.ReadInput();
      continue;
    }
    if (n == 0 && s.decoder.Waiting()) continue;  // the escape wait ran out: decided on the next turn
    if (timeout_ms >= 0 && NowMs() - start >= static_cast<uint64_t>(timeout_ms)) {
      if (auto key = s.decoder.Next()) return key;
      if (g_signals.interrupted || g_signals.resized || g_signals.continued || g_signals.ending) continue;
      return std::nullopt;
    }
  }
}

void TtyTerminal::FlushInput() {
  // What has come is read away rather than flushed: the kernel's flush also drops input it has not looked
  // at yet, and a Ctrl-C among it would never become the break key.
  uint8_t buffer[512];
  pollfd fd{g_signals.input_fd, POLLIN, 0};
  while (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) {
    if (::read(g_signals.input_fd, buffer, sizeof buffer) <= 0) break;
  }
  s_->decoder.Clear();
}

void TtyTerminal::Suspend() {
  if (s_->suspended) return;
  LeaveModes();
  s_->suspended = true;
  s_->screen_kept = false;
}

void TtyTerminal::Resume() {
  if (!s_->suspended && !s_->screen_kept) return;
  s_->suspended = s_->screen_kept = false;
  s_->ApplyModes();
  s_->decoder.ForgetPointer();
  s_->TakeSize();  // the child may have left the terminal another size; everything is drawn anew
}

void TtyTerminal::ResumeKeys() {
  if (!s_->suspended) return;
  s_->suspended = false;
  s_->screen_kept = true;
  s_->TakeKeys();
  s_->decoder.ForgetPointer();
  s_->TakeSize();
}

void TtyTerminal::SetRescue(std::function<void()> rescue) {
  s_->rescue = std::move(rescue);
  g_signals.rescue_armed = s_->rescue ? 1 : 0;
  // A hangup or terminate noted for a rescue no longer wanted ends the program now.
  if (!s_->rescue) s_->EndIfNoted();
}

void TtyTerminal::SetEditorKeys(bool on) {
  const bool was = s_->editor_keys;
  s_->editor_keys = on;
  if (s_->suspended) return;
  s_->ApplyModes();
  if (on != was && g_signals.modes_on != kNoModes) WriteAll(g_signals.output_fd, on ? kPasteOn : kPasteOff);
}

}  // namespace scv::platform
