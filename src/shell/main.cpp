// scv: the authoring program.
#include <cstdio>
#include <exception>

#include "platform/alsa_audio.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cups_printer.h"
#include "platform/ncurses_terminal.h"
#include "platform/services.h"
#include "shell/startup.h"

int main() {
  using namespace scv;
  try {
    platform::SteadyClock clock;
    platform::Services services = platform::SystemServices(clock);
    platform::CupsPrinter printer;
    services.printer = &printer;
    const auto audio = platform::MakeAlsaAudioOutput();
    const auto speaker = platform::MakeAlsaSpeaker();
    services.audio = audio.get();
    services.speaker = speaker.get();
    platform::NcursesTerminal terminal;
    platform::Console con(terminal, services);
    return shell::RunScv(con, shell::StandardPickActions());
  } catch (const std::exception& e) {
    // Only reached when the terminal itself could not be taken or given back.
    std::fprintf(stderr, "scv: %s\n", e.what());
    return 1;
  }
}
