#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "platform/file_names.h"
#include "platform/ignored_signal.h"

namespace scv::platform {
namespace {

// Lets the child own the break and quit keys while we wait for it, as a shell does.
struct IgnoreBreakWhileWaiting {
  IgnoredSignal break_key{SIGINT};
  IgnoredSignal quit_key{SIGQUIT};
};

// A hangup or a terminate that ends this program while a child has the terminal would leave the child
// behind, drawing over the shell that takes the terminal back. While we wait, they are passed on to the
// child; once it has ended, this program ends by the same signal, through the handler it had before.
volatile sig_atomic_t g_waited_child = 0;
volatile sig_atomic_t g_ending_signal = 0;

extern "C" void PassOnToChild(int sig) {
  g_ending_signal = sig;
  if (g_waited_child > 0) ::kill(static_cast<pid_t>(g_waited_child), sig);
}

class EndingSignalsPassedOn {
 public:
  EndingSignalsPassedOn() {
    g_ending_signal = 0;
    struct sigaction act {};
    act.sa_handler = PassOnToChild;
    sigemptyset(&act.sa_mask);
    // A signal the program was started to ignore (nohup) stays ignored.
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &act, nullptr);
    }
  }
  // The child is there: a signal that came before it is passed on now.
  void Child(pid_t pid) {
    g_waited_child = pid;
    if (const int sig = g_ending_signal) ::kill(pid, sig);
  }
  ~EndingSignalsPassedOn() {
    g_waited_child = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    if (const int sig = g_ending_signal) ::raise(sig);
  }
  EndingSignalsPassedOn(const EndingSignalsPassedOn&) = delete;
  EndingSignalsPassedOn& operator=(const EndingSignalsPassedOn&) = delete;

 private:
  static constexpr int kSignals[] = {SIGHUP, SIGTERM};
  struct sigaction old_[std::size(kSignals)]{};
};

// Runs in the child between fork and exec: async-signal-safe calls only.
// null_fd: a descriptor of /dev/null to put in place of the standard files, or -1 to keep them.
[[noreturn]] void StartChild(const char* path, char* const* argv, int report_fd, int null_fd) {
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &deflt, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (null_fd >= 0) {
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null_fd, fd);
  }
  // Files this program has open are none of the child's business.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(path, argv);
  int err = errno;
  ssize_t ignored = ::write(report_fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

int Run(const std::string& path, const std::vector<std::string>& args, bool detached) {
  if (path.empty()) return -1;
  // The child is a program of this system: it gets its file name and its arguments in the file
  // system's encoding.
  std::vector<std::string> strings;
  strings.reserve(args.size() + 1);
  strings.push_back(DiskPath(path));
  for (const std::string& arg : args) strings.push_back(NameToDisk(arg));
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int null_fd = -1;
  if (detached) {
    null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return -1;
  }
  // Closes it in the parent on every way out.
  struct CloseAtEnd {
    int fd;
    ~CloseAtEnd() {
      if (fd >= 0) ::close(fd);
    }
  } close_null{null_fd};

  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;

  IgnoreBreakWhileWaiting ignore_break;
  EndingSignalsPassedOn pass_on;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  if (pid == 0) StartChild(strings[0].c_str(), argv.data(), report[1], null_fd);
  pass_on.Child(pid);

  ::close(report[1]);
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    errno = child_errno;
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int RunProgram(const std::string& path, const std::vector<std::string>& args) {
  return Run(path, args, false);
}

int RunDetachedProgram(const std::string& path, const std::vector<std::string>& args) {
  return Run(path, args, true);
}

namespace {

// 0 for a file that may be run, else why not; ENOENT also for a directory's missing entry.
int RunnableRefusal(const std::string& disk_path) {
  struct stat st;
  if (::stat(disk_path.c_str(), &st) != 0) return ENOENT;
  if (!S_ISREG(st.st_mode) || ::access(disk_path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

}  // namespace

int ProgramStartRefusal(const std::string& name) {
  const std::string disk = NameToDisk(name);
  if (disk.find('/') != std::string::npos) return RunnableRefusal(disk);
  const char* path = std::getenv("PATH");
  // The interpreter's own search list where none is set.
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  int refusal = ENOENT;
  for (size_t start = 0;;) {
    const size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const int why = RunnableRefusal((dir.empty() ? std::string(".") : dir) + "/" + disk);
    if (why == 0) return 0;
    if (why == EACCES) refusal = EACCES;
    if (colon == std::string::npos) return refusal;
    start = colon + 1;
  }
}

std::string CommandInterpreter() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec != nullptr && *comspec != '\0' ? NameFromDisk(comspec) : std::string("/bin/sh");
}

int RunShellCommand(const std::string& command) {
  return RunProgram(CommandInterpreter(), {"-c", command});
}

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      return NameFromDisk(buffer.c_str());
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool ChangeDirectory(const std::string& path) {
  return !path.empty() && ::chdir(DiskPath(path).c_str()) == 0;
}

}  // namespace scv::platform
