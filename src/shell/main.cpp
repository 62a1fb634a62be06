// scv: the authoring program.
#include <cstdio>
#include <exception>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/tty_terminal.h"
#include "shell/startup.h"

int main() {
  using namespace scv;
  try {
    platform::SteadyClock clock;
    platform::TtyTerminal terminal;
    platform::Console con(terminal, clock);
    return shell::RunScv(con, platform::OwnExePath(), shell::StandardPickActions());
  } catch (const std::exception& e) {
    // Only reached when the terminal itself could not be taken or given back.
    std::fprintf(stderr, "scv: %s\n", e.what());
    return 1;
  }
}
