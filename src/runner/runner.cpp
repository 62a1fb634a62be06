#include "runner/runner.h"

#include <cerrno>
#include <string_view>

#include "platform/io_error.h"
#include "platform/process.h"

namespace scv::runner {
namespace {

// Runs `run` (a start of a child, giving an int) with the terminal handed over, and takes the terminal
// back afterwards. Taking it back may end the program (a terminal the child left too small, and Q), so
// that is done here and never in a destructor; only when `run` itself threw is it taken back quietly.
template <class Run>
int WithTheTerminalHandedOver(Console& con, Run run) {
  con.Suspend();
  struct TakenBackIfThrown {
    Console& con;
    bool done = false;
    ~TakenBackIfThrown() {
      if (done) return;
#if __cpp_exceptions
      try {
        con.Resume();
      } catch (...) {  // the exception on its way up says what ended the program
      }
#endif  // without exceptions a failure in run ends the program where it happens: no way up passes here
    }
  } back{con};
  const int result = run();
  back.done = true;
  con.Resume();
  return result;
}

// Calls release however run ended.
class ReleaseAtEnd {
 public:
  explicit ReleaseAtEnd(const SwapHooks& hooks) : hooks_(hooks) {}
  ~ReleaseAtEnd() {
    if (hooks_.release) hooks_.release();
  }
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

 private:
  const SwapHooks& hooks_;
};

std::string Cut(const std::string& text, size_t most) {
  return text.size() > most ? text.substr(0, most) : text;
}

// The command as the interpreter receives it after `tail_prefix` (the blank-and-switch text the tail
// starts with) has taken its share of the tail.
std::string CommandInTail(const std::string& command, size_t tail_prefix) {
  return Cut(command, kMaxCommandTail - tail_prefix);
}

void BackTo(const std::string& directory) {
  if (directory.empty()) return;  // there was no current directory to come back to
  if (!platform::ChangeDirectory(directory)) {
    platform::RaiseErrno(errno, platform::IoDirection::kOther, "change back to " + directory);
  }
}

// Why a start that gave `result` did not start anything (an errno value), or 0 when it did: what errno
// held after a start that gave -1, which the caller cleared before it.
int StartRefusal(int result) {
  if (result != -1) return 0;
  return errno != 0 ? errno : ENOEXEC;
}

int RunSwapped(Console& con, const SwapHooks& hooks, const std::vector<std::string>& argv) {
  return WithTheTerminalHandedOver(con, [&] {
    errno = 0;
    return StartRefusal(hooks.run ? hooks.run(argv) : StandardSwapHooks().run(argv));
  });
}

bool Prepare(const SwapHooks& hooks, const std::string& swap_name) {
  return hooks.prepare ? hooks.prepare(swap_name) : true;
}

}  // namespace

std::string CommandProgram(const std::string& command) {
  const size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  const std::string word = command.substr(start, command.find_first_of(" \t", start) - start);
  // Quotes, expansions, redirections and patterns are the interpreter's to read.
  if (word.find_first_of("|&;<>()$`\\\"'*?[#~=%{}!") != std::string::npos) return {};
  // The interpreter's own words and the built-in commands that are no program on the PATH as well, each
  // between blanks.
  static constexpr std::string_view kOwnWords =
      " . : alias bg break case cd command continue do done elif else esac eval exec exit export fc fg fi for"
      " getopts hash if jobs local read readonly return set shift then times trap type ulimit umask unalias"
      " unset until wait while ";
  if (kOwnWords.find(" " + word + " ") != std::string_view::npos) return {};
  return word;
}

SwapHooks StandardSwapHooks() {
  SwapHooks hooks;
  hooks.prepare = [](const std::string&) { return true; };
  hooks.run = [](const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    return platform::RunProgram(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
  };
  hooks.release = [] {};
  return hooks;
}

std::string SwapName(int digit) {
  std::string name = "/~qxtemp.000";
  name.back() = static_cast<char>('0' + (digit < 1 ? 1 : digit > 9 ? 9 : digit));
  return name;
}

void RunCommand(Console& con, const std::string& command) {
  const std::string remembered = platform::CurrentDirectory();
  const std::string interpreter = Cut(platform::CommandInterpreter(), kMaxInterpreterDirect);
  // The tail is " -c " and the command, as " /c " was.
  const std::string cut = CommandInTail(command, 4);
  WithTheTerminalHandedOver(con, [&] { return platform::RunProgram(interpreter, {"-c", cut}); });
  BackTo(remembered);
}

void RunCommandSwapped(Console& con, const std::string& command) {
  const std::string remembered = platform::CurrentDirectory();
  // Nothing is written under the swap name on this system, so the first name is never taken.
  const std::string swap_name = SwapName(1);
  const SwapHooks& hooks = con.services().swap_hooks;
  if (!Prepare(hooks, swap_name)) {
    RunCommand(con, command);
  } else {
    ReleaseAtEnd release(hooks);
    // The tail here is "-c" directly followed by the command, with no blank around the switch; the
    // interpreter still needs the command as an argument of its own.
    RunSwapped(con, hooks,
               {Cut(platform::CommandInterpreter(), kMaxInterpreterSwapped), "-c", CommandInTail(command, 2)});
  }
  BackTo(remembered);
}

int RunFileSwapped(Console& con, const std::string& path) {
  const std::string remembered = platform::CurrentDirectory();
  const std::string swap_name = SwapName(1);
  const SwapHooks& hooks = con.services().swap_hooks;
  int refusal = 0;
  if (!Prepare(hooks, swap_name)) {
    refusal = WithTheTerminalHandedOver(con, [&] {
      errno = 0;
      return StartRefusal(platform::RunProgram(path, {}));
    });
  } else {
    ReleaseAtEnd release(hooks);
    refusal = RunSwapped(con, hooks, {path});
  }
  BackTo(remembered);
  return refusal;
}

}  // namespace scv::runner
