/*
 * Starts a program on a pseudo-terminal, feeds its output to a libvterm screen and answers
 * questions about what that screen shows. The constructor forks the child, and from then on output
 * is read only inside Pump, so the screen changes only while a caller waits or while input meets a
 * full terminal. Keys, mouse events, raw bytes and the emulator's own replies all leave through
 * PtyCallbacks::Output. The waiting calls alternate a check with a short Pump, and the cell
 * readers report the screen as the last Pump left it. A test therefore waits for a text before it
 * reads cells or sends the next key.
 */
#include "harness/pty_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"

extern char** environ;

namespace scv::e2e {
namespace {

// The monotonic clock keeps a deadline right even if the system time is set during a test.
uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

// The comparison comes first because the values are unsigned: a deadline of 1000 at time 1200
// gives 0 instead of a huge wait.
int Remaining(uint64_t deadline) {
  uint64_t now = NowMs();
  return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// curses colour numbers back to DOS ones (the order of red and blue differs).
constexpr int kDosOfCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A hangup, signal 1, gives 129. The child's own failures before the program runs come out here as
// ordinary exit codes, 126 or 127.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

struct PtyCallbacks {
  static void Output(const char* bytes, size_t len, void* user) {
    auto* self = static_cast<PtyScreen*>(user);
    while (len > 0 && self->fd_ >= 0) {
      ssize_t n = ::write(self->fd_, bytes, len);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          self->Pump(5);  // the program is not reading: let it drain its output first
          continue;
        }
        // Any other error drops the rest of the bytes without a report. The sender notices only
        // when a later wait does not see what it expects.
        return;
      }
      bytes += n;
      len -= static_cast<size_t>(n);
    }
  }
  static int TermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<PtyScreen*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = val->boolean; break;
      case VTERM_PROP_CURSORSHAPE: self->cursor_shape_ = val->number; break;
      case VTERM_PROP_ALTSCREEN: self->alt_screen_ = val->boolean; break;
      case VTERM_PROP_MOUSE: self->mouse_mode_ = val->number; break;
      default: break;
    }
    return 1;
  }
};

namespace {
// The slots are positional: the fourth is the one libvterm calls when a terminal property changes.
// The rest stay null because cells are read on demand.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, PtyCallbacks::TermProp, nullptr, nullptr, nullptr, nullptr,
};
}  // namespace

PtyScreen::PtyScreen(std::vector<std::string> argv, std::string cwd,
                     std::vector<std::pair<std::string, std::string>> extra_env, int rows, int cols)
    : rows_(rows), cols_(cols) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  // The callbacks go in before the reset, so the properties the reset announces reach the fields.
  // Until forkpty fills fd_, it is -1 and Output writes nothing.
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, PtyCallbacks::Output, this);

  // Everything the child needs is built before the fork.
  std::vector<std::string> env;
  // These variables are dropped from the inherited environment so the machine running the test
  // cannot change the result: LC_ALL would outrank LANG, and LINES or COLUMNS could outrank the
  // window size. Names in extra_env are dropped too, so that none appears twice.
  auto overridden = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "LANG" || name == "LC_ALL" || name == "LC_CTYPE" || name == "COLUMNS" ||
        name == "LINES")
      return true;
    for (const auto& [k, v] : extra_env)
      if (k == name) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  auto given = [&](const std::string& name) {
    for (const auto& [k, v] : extra_env)
      if (k == name) return true;
    return false;
  };
  if (!given("TERM")) env.emplace_back("TERM=xterm-256color");
  if (!given("LANG")) env.emplace_back("LANG=C.UTF-8");
  for (const auto& [k, v] : extra_env) env.push_back(k + "=" + v);
  // The pointers reach into the strings of env and argv, so they are taken only once both are
  // complete. Adding an entry after this could move the strings and leave the pointers dangling.
  std::vector<char*> envp, args;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (std::string& s : argv) args.push_back(s.data());
  args.push_back(nullptr);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  started_ = std::chrono::steady_clock::now();
  // Passing the size here means the program finds the right window from its first query, without a
  // resize signal.
  pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ < 0) {
    vterm_free(vt_);
    throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  }
  if (pid_ == 0) {
    // _exit rather than exit, so the child does not run the test process's exit handlers or flush
    // its copied buffers.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

PtyScreen::~PtyScreen() {
  // An empty exit_code_ means the child has not been reaped, so the pid is still its own. Waiting
  // after the kill leaves no zombie behind.
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  vterm_free(vt_);
}

bool PtyScreen::Pump(int timeout_ms) {
  // With nothing left to read it still sleeps for the timeout, so that loops built on Pump do not
  // spin after a hangup or the end of the output.
  if (fd_ < 0 || eof_) {
    if (timeout_ms > 0) ::usleep(static_cast<useconds_t>(timeout_ms) * 1000);
    return false;
  }
  pollfd p{fd_, POLLIN, 0};
  int n = ::poll(&p, 1, timeout_ms);
  if (n <= 0) return false;
  bool got_any = false;
  char buffer[8192];
  // Reads until the descriptor has no more, which relies on it being non-blocking. Only the wait
  // for the first byte is bounded by timeout_ms.
  for (;;) {
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      received_.append(buffer, static_cast<size_t>(got));
      last_byte_ = std::chrono::steady_clock::now();
      vterm_input_write(vt_, buffer, static_cast<size_t>(got));
      got_any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 || (got < 0 && errno != EAGAIN)) eof_ = true;  // EIO: the program closed its side
    break;
  }
  vterm_screen_flush_damage(screen_);
  return got_any;
}

double PtyScreen::ms_since_start() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
}

double PtyScreen::ms_to_last_byte() const {
  return std::chrono::duration<double, std::milli>(last_byte_ - started_).count();
}

// The text goes out byte for byte, without paste markers, so to the program it is fast typing.
void PtyScreen::SendText(const std::string& utf8) {
  SendRaw(utf8);
}

void PtyScreen::SendRaw(const std::string& bytes) {
  PtyCallbacks::Output(bytes.data(), bytes.size(), this);
}

void PtyScreen::SendKey(PtyKey key) {
  VTermKey k = VTERM_KEY_NONE;
  VTermModifier mod = VTERM_MOD_NONE;
  switch (key) {
    case PtyKey::kEnter: k = VTERM_KEY_ENTER; break;
    case PtyKey::kEsc: k = VTERM_KEY_ESCAPE; break;
    case PtyKey::kTab: k = VTERM_KEY_TAB; break;
    case PtyKey::kShiftTab:
      k = VTERM_KEY_TAB;
      mod = VTERM_MOD_SHIFT;
      break;
    case PtyKey::kBackspace: k = VTERM_KEY_BACKSPACE; break;
    case PtyKey::kUp: k = VTERM_KEY_UP; break;
    case PtyKey::kDown: k = VTERM_KEY_DOWN; break;
    case PtyKey::kLeft: k = VTERM_KEY_LEFT; break;
    case PtyKey::kRight: k = VTERM_KEY_RIGHT; break;
    case PtyKey::kHome: k = VTERM_KEY_HOME; break;
    case PtyKey::kEnd: k = VTERM_KEY_END; break;
    case PtyKey::kPgUp: k = VTERM_KEY_PAGEUP; break;
    case PtyKey::kPgDn: k = VTERM_KEY_PAGEDOWN; break;
    case PtyKey::kIns: k = VTERM_KEY_INS; break;
    case PtyKey::kDel: k = VTERM_KEY_DEL; break;
    // Function keys are computed from their distance to kF1: kF10 is nine further on, giving 1 + 9
    // = 10. The kF enumerators must stay consecutive, and a new key needs its own case or it lands
    // here.
    default:
      k = static_cast<VTermKey>(VTERM_KEY_FUNCTION(1 + static_cast<int>(key) - static_cast<int>(PtyKey::kF1)));
      break;
  }
  vterm_keyboard_key(vt_, k, mod);
}

void PtyScreen::SendAlt(char c) {
  vterm_keyboard_unichar(vt_, static_cast<unsigned char>(c), VTERM_MOD_ALT);
}

// libvterm counts from 0 and takes the row first, so column 5, row 3 is passed as 2, 4. Bytes are
// sent only if the program has turned mouse reporting on.
void PtyScreen::MouseMove(int col, int row) {
  vterm_mouse_move(vt_, row - 1, col - 1, VTERM_MOD_NONE);
}

void PtyScreen::MouseClick(int col, int row, bool right) {
  // A button event carries no position of its own and is reported where the pointer last was, so
  // the move must come first.
  MouseMove(col, row);
  int button = right ? 3 : 1;
  vterm_mouse_button(vt_, button, true, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, button, false, VTERM_MOD_NONE);
}

bool PtyScreen::WaitUntil(const std::function<bool()>& shown, int timeout_ms) {
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    if (shown()) return true;
    int left = Remaining(deadline);
    if (left == 0) return false;
    // Slices of at most 50 ms also let conditions that do not depend on output be checked again.
    // Bytes that arrive together with the end make Pump return true, so they are looked at before
    // giving up.
    if (!Pump(left < 50 ? left : 50) && eof_) return shown();
  }
}

bool PtyScreen::WaitForText(const std::string& utf8, int timeout_ms) {
  return WaitUntil(
      [&] {
        for (int row = 1; row <= rows_; ++row)
          if (RowText(row).find(utf8) != std::string::npos) return true;
        return false;
      },
      timeout_ms);
}

bool PtyScreen::WaitForRow(int row, const std::string& utf8, int timeout_ms) {
  return WaitUntil([&] { return RowText(row).find(utf8) != std::string::npos; }, timeout_ms);
}

// Each arrival of output starts the quiet period afresh. With 50 and 8000 it fails once under 50
// ms remain and output still came; a quiet_ms above timeout_ms fails at once. A closed terminal
// counts as quiet.
bool PtyScreen::WaitQuiet(int quiet_ms, int timeout_ms) {
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    int left = Remaining(deadline);
    if (left < quiet_ms) return false;
    if (!Pump(quiet_ms)) return true;
  }
}

// A wide character adds one character for two columns, and others may take several bytes, so an
// offset in the result is not a column. A row off the screen gives an empty string.
std::string PtyScreen::RowText(int row) const {
  std::string text;
  VTermScreenCell cell;
  for (int col = 0; col < cols_; ++col) {
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell)) break;
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // the right half of a wide character
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      text += platform::EncodeUtf8(cell.chars[i]);
  }
  return text;
}

std::string PtyScreen::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += RowText(row) + "\n";
  return text;
}

// A cell off the screen also gives 0, while one never written reads as a blank.
uint8_t PtyScreen::Cp437At(int col, int row) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) return 0;
  if (cell.chars[0] == 0) return ' ';
  return platform::UnicodeToCp437(cell.chars[0]).value_or(0);
}

int PtyScreen::FgAt(int col, int row) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) return -1;
  // Under reverse video the colour seen as foreground is the cell's background, so the two are
  // swapped before the mapping. Terminal defaults count as light grey 7 on black 0.
  const VTermColor& c = cell.attrs.reverse ? cell.bg : cell.fg;
  int dos;
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) && !cell.attrs.reverse)
    dos = 7;
  else if (VTERM_COLOR_IS_DEFAULT_BG(&c) && cell.attrs.reverse)
    dos = 0;
  else if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16)
    dos = kDosOfCurses[c.indexed.idx & 7] + (c.indexed.idx & 8);
  else
    return -1;
  // Indexed red, 1, maps to 4 and bold makes it 12. Index 9 is already 4 + 8 = 12, and the test
  // for dos < 8 keeps bold from adding 8 again.
  if (cell.attrs.bold && dos < 8) dos += 8;
  return dos;
}

int PtyScreen::BgAt(int col, int row) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell)) return -1;
  const VTermColor& c = cell.attrs.reverse ? cell.fg : cell.bg;
  if (VTERM_COLOR_IS_DEFAULT_BG(&c) && !cell.attrs.reverse) return 0;
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) && cell.attrs.reverse) return 7;
  // The bright bit is dropped: indices 4 and 12 both give 1.
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return kDosOfCurses[c.indexed.idx & 7];
  return -1;
}

int PtyScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int PtyScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::optional<int> PtyScreen::WaitExit(int timeout_ms) {
  // A child can be reaped only once, so later calls must answer from the stored code.
  if (exit_code_) return exit_code_;
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    int status = 0;
    rusage usage{};
    pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) {
      max_rss_kb_ = usage.ru_maxrss;
      // Seconds and microseconds are summed as microseconds, then divided: 1 s and 500000 us give
      // 1500 ms.
      cpu_ms_ = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) /
                1e3;
      // Output written just before the exit may still be waiting in the terminal; draining it lets
      // a test read the final screen.
      while (Pump(0)) {
      }
      exit_code_ = ExitCodeOf(status);
      return exit_code_;
    }
    int left = Remaining(deadline);
    if (left == 0) return std::nullopt;
    // Reading while waiting keeps a program with much to write from blocking on a full terminal
    // and never exiting.
    Pump(left < 20 ? left : 20);
  }
}

void PtyScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator takes the new size before the program hears of it, so the repaint that follows
  // lands on a screen of the right shape.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(fd_, TIOCSWINSZ, &ws);  // the kernel tells the program with SIGWINCH
}

void PtyScreen::Signal(int sig) {
  // Once the child is reaped its pid may belong to another process, so nothing is sent.
  if (pid_ > 0 && !exit_code_) ::kill(pid_, sig);
}

bool PtyScreen::WaitStopped(bool stopped, int timeout_ms) {
  // The state follows the name in /proc/PID/stat: ") T ..." for a stopped process.
  const std::string stat = "/proc/" + std::to_string(pid_) + "/stat";
  return WaitUntil(
      [&] {
        char text[512];
        const int fd = ::open(stat.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0) return false;
        text[got] = '\0';
        // The name may itself contain spaces or parentheses, so the last ')' is the one that ends
        // it: in "7 (a) b) T" the state is the T.
        const char* paren = std::strrchr(text, ')');
        return paren != nullptr && paren[1] == ' ' && (paren[2] == 'T') == stopped;
      },
      timeout_ms);
}

// Closing this side makes the kernel hang up the program's terminal. With fd_ at -1, sending and
// reading do nothing and the destructor does not close it twice, while WaitExit still works
// through the pid.
void PtyScreen::Hangup() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PassScvStartScreens(PtyScreen& s, int timeout_ms) {
  // Each key is sent only after its own screen has appeared, so that it cannot be taken by the one
  // before.
  for (const char* shown : {"Halvorin Text Systems", "Version 1.1"}) {
    if (!s.WaitForText(shown, timeout_ms)) return false;
    s.SendText(" ");
  }
  if (!s.WaitForText("What you compile is yours to share.", timeout_ms)) return false;
  // The result is ignored because the menu text is already up; the pause only lets the rest of the
  // drawing arrive.
  s.WaitQuiet(50, timeout_ms);
  return true;
}

}  // namespace scv::e2e
