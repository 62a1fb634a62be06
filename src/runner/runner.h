// Running other programs: a command line through the command interpreter, or a file started directly.
// The terminal is handed to the child and taken back after it, with every cell drawn anew; the current
// directory comes back as it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

namespace scv::runner {

using platform::Console;

// The three steps through which RunCommandSwapped reaches the memory swapper. On Linux a child has memory
// of its own, so the standard hooks only report success and start the child.
struct SwapHooks {
  std::function<bool(const std::string& swap_name)> prepare;
  std::function<int(const std::vector<std::string>& argv)> run;  // 0: started and ended
  std::function<void()> release;
};
void SetSwapHooks(SwapHooks hooks);
SwapHooks StandardSwapHooks();

// The longest command tail the interpreter is handed, its switch included.
inline constexpr size_t kMaxCommandTail = 126;
// The longest interpreter path: the swapping path and the direct path keep different lengths.
inline constexpr size_t kMaxInterpreterSwapped = 63;
inline constexpr size_t kMaxInterpreterDirect = 79;

// The swap name for a digit 1-9: the template "/~qxtemp.000" with its last digit replaced. Nothing is
// ever written under it here; prepare receives it all the same.
std::string SwapName(int digit);

// Through $COMSPEC (else /bin/sh) with "-c"; the command is cut to 126 characters.
void RunCommand(Console& con, const std::string& command);
void RunCommandSwapped(Console& con, const std::string& command);
// A failure to get back to the directory that was current before the child raises IoError.
// Starts the file itself, not through the interpreter, so that no file name can become a command.
void RunFileSwapped(Console& con, const std::string& path);

}  // namespace scv::runner
