// Running other programs: a command line through the command interpreter, or a file started directly.
// The terminal is handed to the child and taken back after it, with every cell drawn anew; the current
// directory comes back as it was.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace scv::runner {

using platform::Console;

// The three steps through which RunCommandSwapped and RunFileSwapped reach the memory swapper: the
// program's services carry them (con.services().swap_hooks). The standard ones only report success and
// start the child.
using platform::SwapHooks;
SwapHooks StandardSwapHooks();

// The longest command tail the interpreter is handed, its switch included.
inline constexpr size_t kMaxCommandTail = 126;
// The longest interpreter path: the swapping path and the direct path keep different lengths.
inline constexpr size_t kMaxInterpreterSwapped = 63;
inline constexpr size_t kMaxInterpreterDirect = 79;

// The swap name for a digit 1-9: the template "/~qxtemp.000" with its last digit replaced. Nothing is
// ever written under it here; prepare receives it all the same.
std::string SwapName(int digit);

// The program a command line starts: its first word, for platform::ProgramStartRefusal to look for before
// the interpreter is asked, which would only complain on the terminal. Empty where the interpreter
// itself does the work (a word of its own language, a built-in command) or would first expand the word.
std::string CommandProgram(const std::string& command);

// Through $COMSPEC (else /bin/sh) with "-c"; the command is cut to 126 characters.
void RunCommand(Console& con, const std::string& command);
void RunCommandSwapped(Console& con, const std::string& command);
// A failure to get back to the directory that was current before the child raises IoError.
// Starts the file itself, not through the interpreter, so that no file name can become a command. Gives
// 0 when it ran, else why the system would not start it (an errno value).
int RunFileSwapped(Console& con, const std::string& path);

}  // namespace scv::runner
