#include "platform/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/replacing_file.h"

namespace scv::platform::terminal_signals {

SignalState g_signals;

namespace {

// What each signal does while the terminal is ours. The ones that end a program restore the terminal
// first; a file-size limit is ignored, so that it becomes an ordinary write error.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kHandledSignals[] = {SIGINT,  SIGWINCH, SIGTSTP, SIGCONT, SIGXFSZ, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
                                   SIGUSR2, SIGALRM,  SIGPIPE, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL, SIGABRT};

template <size_t N>
constexpr bool IsOneOf(int sig, const int (&set)[N]) {
  for (int s : set)
    if (s == sig) return true;
  return false;
}

}  // namespace

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      // A terminal that takes nothing (its line stalled) holds no rescue back.
      if (errno == EINTR && !(g_signals.ending && g_signals.rescue_armed)) continue;
      return;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void WriteAll(int fd, const std::string& s) {
  WriteAll(fd, s.data(), s.size());
}

void LeaveModes() {
  if (const sig_atomic_t on = g_signals.modes_on) {
    g_signals.modes_on = kNoModes;
    WriteAll(g_signals.output_fd, g_signals.restore,
             on == kAllModes ? g_signals.restore_len : g_signals.restore_keys_len);
  }
  if (g_signals.taken) {
    g_signals.taken = 0;
    if (g_signals.have_saved) ::tcsetattr(g_signals.input_fd, TCSANOW, &g_signals.saved);
  }
}

void RestoreAtExit() {
  LeaveModes();
}

namespace {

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

// A stop (SIGTSTP, Ctrl-Z): the terminal goes back, mouse reporting off, before the program stops.
// The stop itself is SIGSTOP, which also stops a program whose process group has no shell to take it
// back (where SIGTSTP would be discarded).
void OnStop(int) {
  const int saved_errno = errno;
  if (g_signals.modes_on || g_signals.taken) {
    LeaveModes();
    g_signals.left_for_stop = 1;
  }
  ::raise(SIGSTOP);
  errno = saved_errno;
}

// Continued: the settings are ours again (the shell may have changed them); the screen is drawn anew
// with its modes by the main flow, which this wakes.
void OnContinue(int) {
  const int saved_errno = errno;
  if (g_signals.left_for_stop || g_signals.taken) {
    g_signals.left_for_stop = 0;
    if (g_signals.have_saved) ::tcsetattr(g_signals.input_fd, TCSANOW, &g_signals.ours);
    g_signals.taken = 1;
    g_signals.continued = 1;
    Wake();
  }
  errno = saved_errno;
}

}  // namespace

void EndBySignal(int sig) {
  RemoveTemporaryFiles();
  LeaveModes();
  ::_exit(128 + sig);
}

namespace {

void OnExitSignal(int sig) {
  // With a rescue to run first, a hangup or terminate is noted and the key wait woken. One ending often
  // brings several: a closing terminal's shell passes its hangup on and the kernel sends another when
  // that shell ends; a system going down sends a terminate, then a hangup. The first one counts, the
  // others change nothing.
  if (g_signals.rescue_armed && (sig == SIGHUP || sig == SIGTERM)) {
    const int saved_errno = errno;
    if (!g_signals.ending) g_signals.ending = sig;
    Wake();
    errno = saved_errno;
    return;
  }
  // A rescue that ran out of time: the end it was for.
  if (sig == SIGALRM && g_signals.ending) sig = g_signals.ending;
  EndBySignal(sig);
}

void OnCrash(int sig) {
  RemoveTemporaryFiles();
  LeaveModes();
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  ::sigaction(sig, &deflt, nullptr);
  ::raise(sig);
}

}  // namespace

void SignalHandlers::Install() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    int sig = kHandledSignals[i];
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    if (sig == SIGINT) {
      act.sa_handler = OnInterrupt;
    } else if (sig == SIGWINCH) {
      act.sa_handler = OnResize;
    } else if (sig == SIGTSTP) {
      act.sa_handler = OnStop;
    } else if (sig == SIGCONT) {
      act.sa_handler = OnContinue;
    } else if (sig == SIGXFSZ) {
      act.sa_handler = SIG_IGN;
    } else if (IsOneOf(sig, kEndingSignals)) {
      act.sa_handler = OnExitSignal;
      act.sa_flags = 0;
    } else {
      static_assert(std::size(kEndingSignals) + std::size(kCrashSignals) + 5 == std::size(kHandledSignals));
      static_assert(std::size(kHandledSignals) == kCount);
      act.sa_handler = OnCrash;
      act.sa_flags = SA_RESETHAND | SA_NODEFER;
    }
    if (::sigaction(sig, &act, &old_actions_[i]) != 0) continue;
    installed_[i] = true;
    // A signal the user chose to ignore (nohup) stays ignored.
    if (old_actions_[i].sa_handler == SIG_IGN && (sig == SIGHUP || sig == SIGINT || sig == SIGTERM || sig == SIGQUIT)) {
      ::sigaction(sig, &old_actions_[i], nullptr);
      installed_[i] = false;
    }
  }
}

void SignalHandlers::Restore() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    if (installed_[i]) ::sigaction(kHandledSignals[i], &old_actions_[i], nullptr);
    installed_[i] = false;
  }
}

}  // namespace scv::platform::terminal_signals
