// The signals while a terminal is ours, and the state their handlers share with it. A handler cannot be
// handed anything, so this is the one place where the terminal's state is global; only the open
// TtyTerminal writes it. Only the terminal's own source includes this.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <string>

namespace scv::platform::terminal_signals {

// What the signal handlers need.
struct SignalState {
  volatile sig_atomic_t interrupted = 0;
  volatile sig_atomic_t resized = 0;
  // Continued after a stop: the terminal is to be taken again and the screen drawn anew.
  volatile sig_atomic_t continued = 0;
  // Left for a stop (SIGTSTP): SIGCONT takes the terminal again.
  volatile sig_atomic_t left_for_stop = 0;
  // The terminal's settings are ours: a signal that ends the program must put the saved ones back.
  volatile sig_atomic_t taken = 0;
  // Which of our modes are on (kNoModes, kKeyModes, kAllModes): a signal that ends the program must
  // turn them off.
  volatile sig_atomic_t modes_on = 0;
  // A rescue waits to run before the program ends (TtyTerminal::SetRescue): a hangup or terminate is
  // only noted, for the main flow to end by.
  volatile sig_atomic_t rescue_armed = 0;
  // The signal the program is to end by, noted for the main flow (a hangup when the terminal went away).
  volatile sig_atomic_t ending = 0;
  int wake_read = -1;
  int wake_write = -1;
  int input_fd = -1;
  int output_fd = -1;
  termios saved{};
  termios ours{};  // the settings while the terminal is ours, for SIGCONT to put back
  bool have_saved = false;
  // The bytes that leave our modes, composed when the terminal is taken so that a handler only writes;
  // the first restore_keys_len of them leave only the key modes.
  char restore[128] = {};
  size_t restore_len = 0;
  size_t restore_keys_len = 0;
};
extern SignalState g_signals;

// The modes on: none; only those of the keys (while the terminal shows what a child left); all.
constexpr sig_atomic_t kNoModes = 0, kKeyModes = 1, kAllModes = 2;

// How long a rescue may take before the program ends without it.
inline constexpr unsigned kRescueSeconds = 10;

// Writes all of it to the terminal, as a handler may: write alone.
void WriteAll(int fd, const char* data, size_t n);
void WriteAll(int fd, const std::string& s);
// Our modes off and the terminal's settings back. Async-signal-safe: only write and tcsetattr.
void LeaveModes();
// For atexit: a program that ends through exit() skips the terminal's destructor.
void RestoreAtExit();
// The end by an ending signal: the temporary files gone, the terminal given back, 128 + the signal.
[[noreturn]] void EndBySignal(int sig);

// The handlers of every signal the terminal cares about while it is ours, and what was there before.
class SignalHandlers {
 public:
  // A signal the user chose to ignore (nohup) stays ignored.
  void Install();
  void Restore();

 private:
  static constexpr size_t kCount = 17;
  std::array<struct sigaction, kCount> old_actions_{};
  std::array<bool, kCount> installed_{};
};

}  // namespace scv::platform::terminal_signals
