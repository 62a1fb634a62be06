#include "runner/runner.h"

#include <cerrno>

#include "platform/io_error.h"
#include "platform/process.h"

namespace scv::runner {
namespace {

// The terminal belongs to the child from construction to destruction, whatever happens in between.
class ChildHasTheTerminal {
 public:
  explicit ChildHasTheTerminal(Console& con) : con_(con) { con_.Suspend(); }
  ~ChildHasTheTerminal() { con_.Resume(); }
  ChildHasTheTerminal(const ChildHasTheTerminal&) = delete;
  ChildHasTheTerminal& operator=(const ChildHasTheTerminal&) = delete;

 private:
  Console& con_;
};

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

int RunSwapped(Console& con, const SwapHooks& hooks, const std::vector<std::string>& argv) {
  ChildHasTheTerminal child(con);
  return hooks.run ? hooks.run(argv) : StandardSwapHooks().run(argv);
}

bool Prepare(const SwapHooks& hooks, const std::string& swap_name) {
  return hooks.prepare ? hooks.prepare(swap_name) : true;
}

}  // namespace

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
  {
    ChildHasTheTerminal child(con);
    platform::RunProgram(interpreter, {"-c", cut});
  }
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

void RunFileSwapped(Console& con, const std::string& path) {
  const std::string remembered = platform::CurrentDirectory();
  const std::string swap_name = SwapName(1);
  const SwapHooks& hooks = con.services().swap_hooks;
  if (!Prepare(hooks, swap_name)) {
    ChildHasTheTerminal child(con);
    platform::RunProgram(path, {});
  } else {
    ReleaseAtEnd release(hooks);
    RunSwapped(con, hooks, {path});
  }
  BackTo(remembered);
}

}  // namespace scv::runner
