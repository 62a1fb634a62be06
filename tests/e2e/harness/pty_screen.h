// Runs a program on a pseudo-terminal read through a terminal emulator in this process, so that a test
// can type at it and look at what it shows: characters, colours, the cursor and its exit code.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace scv::e2e {

enum class PtyKey {
  kEnter,
  kEsc,
  kTab,
  kShiftTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
};

class PtyScreen {
 public:
  // Starts argv[0] (looked up in PATH when it has no slash) in `cwd` with TERM=xterm-256color and
  // LANG=C.UTF-8 (unless extra_env gives them) and these variables besides. Throws std::runtime_error when it cannot be
  // started.
  PtyScreen(std::vector<std::string> argv, std::string cwd,
            std::vector<std::pair<std::string, std::string>> extra_env = {}, int rows = 25, int cols = 80);
  ~PtyScreen();  // kills the program if it still runs
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Input, encoded as a terminal in the program's current modes encodes it.
  void SendText(const std::string& utf8);
  void SendKey(PtyKey key);
  void SendAlt(char c);
  void SendRaw(const std::string& bytes);
  // The pointer moved to a cell (1-based), and a click there.
  void MouseMove(int col, int row);
  void MouseClick(int col, int row, bool right);

  // True once the text appears anywhere on the screen (within one row).
  bool WaitForText(const std::string& utf8, int timeout_ms);
  // True once row `row` (1-based) holds the text: for a test that must know where a thing shows.
  bool WaitForRow(int row, const std::string& utf8, int timeout_ms);
  // True once the program wrote nothing for quiet_ms.
  bool WaitQuiet(int quiet_ms, int timeout_ms);

  // Row 1-based, as UTF-8, every column present (trailing blanks kept).
  std::string RowText(int row) const;
  std::string ScreenText() const;  // all rows, each ended by a newline
  // The code page 437 byte of the glyph at a cell; 0 for a character the set does not have.
  uint8_t Cp437At(int col, int row) const;
  // DOS colour numbers: foreground 0-15 (bold on 0-7 counts as bright), background 0-7; -1 for a colour
  // that is no DOS colour.
  int FgAt(int col, int row) const;
  int BgAt(int col, int row) const;

  int CursorCol() const;  // 1-based
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE values: 1 block, 2 underline
  bool AltScreen() const { return alt_screen_; }
  int MouseMode() const { return mouse_mode_; }  // 0 when the program reports no mouse events

  // The exit code (128 + the signal for a program a signal ended) once it ended within the time.
  std::optional<int> WaitExit(int timeout_ms);
  void Resize(int rows, int cols);
  void Signal(int sig);
  // True once the program is stopped (with `stopped` false: running again) within the time, reading
  // what it writes meanwhile.
  bool WaitStopped(bool stopped, int timeout_ms);
  // The terminal closed, as its window is: the program's side is hung up and sees no more input.
  void Hangup();
  pid_t pid() const { return pid_; }

  // Reads what the program wrote within timeout_ms; false when nothing came.
  bool Pump(int timeout_ms);

  // Every byte the program wrote to the terminal so far (what a benchmark weighs it by, and where a
  // test finds what no screen shows for long), and the time since it was started.
  const std::string& received() const { return received_; }
  size_t bytes_received() const { return received_.size(); }
  double ms_since_start() const;
  // When the last byte so far arrived, counted from the start.
  double ms_to_last_byte() const;
  // The program's peak resident memory in kilobytes, once WaitExit has seen it end.
  std::optional<long> max_rss_kb() const { return max_rss_kb_; }
  // The processor time of all its threads (user and system, as perf's task-clock counts it), in
  // milliseconds, once WaitExit has seen it end.
  std::optional<double> cpu_ms() const { return cpu_ms_; }

 private:
  friend struct PtyCallbacks;

  // Reads on until `shown` holds or the time is up; a program that ended gets one last look.
  bool WaitUntil(const std::function<bool()>& shown, int timeout_ms);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int fd_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  int rows_, cols_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool alt_screen_ = false;
  int mouse_mode_ = 0;
  bool eof_ = false;
  std::string received_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_byte_;
  std::optional<long> max_rss_kb_;
  std::optional<double> cpu_ms_;
};

// scv past the virus check and both logos, a key cutting each logo short, to the main menu at rest:
// false where a screen did not come within timeout_ms.
bool PassScvStartScreens(PtyScreen& s, int timeout_ms);

}  // namespace scv::e2e
