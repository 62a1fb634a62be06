// scv from start to end: the start-up order, the main menu, and the one place where an error that ends
// the program is reported.
#pragma once

#include <string>

#include "platform/console.h"
#include "shell/main_menu.h"

namespace scv::shell {

using platform::Console;

// Everything from the self-verification of the program's own file (con.services().own_path) to "Quit".
// Returns the exit code: 0 after "Quit", kExitIntegrityFailed after a failed self-verification; errors
// propagate.
int StartUp(Console& con, const PickActions& actions);

// StartUp with the program's end handled: an IoError (or an exhausted heap, or any other failure) is
// shown by the exit handler and gives exit code 1, as does the break key; ProgramExit ends with its
// code. The screen is left cleared in the normal text colour with the cursor shown.
int RunScv(Console& con, const PickActions& actions);

// What `scv --help` prints: how it is started, its options, the terminal it needs, and the exit codes.
std::string ScvUsage();
// What `scv --version` prints.
std::string ScvVersion();

}  // namespace scv::shell
