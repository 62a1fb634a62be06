// scv: the authoring program.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/alsa_audio.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cups_printer.h"
#include "platform/exit_codes.h"
#include "platform/services.h"
#include "platform/tty_terminal.h"
#include "shell/startup.h"

// Answers the two options before the terminal is touched, then builds the clock, printer, audio
// and speaker, opens the terminal and runs the program on a console over them. The services hold
// plain pointers to these local objects, so the objects must be declared before the console and
// outlive it. The exit status comes from whichever step ended the run.
int main(int argc, char** argv) {
  using namespace scv;
  // The two options; any other argument is ignored.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "--version") {
      const std::string text = arg == "--help" ? shell::ScvUsage() : shell::ScvVersion();
      std::fwrite(text.data(), 1, text.size(), stdout);
      return platform::kExitDone;
    }
  }
  try {
    platform::SteadyClock clock;
    platform::Services services = platform::SystemServices(clock);
    platform::CupsPrinter printer;
    services.printer = &printer;
    const auto audio = platform::MakeAlsaAudioOutput();
    const auto speaker = platform::MakeAlsaSpeaker();
    services.audio = audio.get();
    services.speaker = speaker.get();
    std::string why;
    // The reason for a refusal comes back in why, and a null terminal ends the run before a
    // console is built on it.
    const std::unique_ptr<platform::TtyTerminal> terminal = platform::TtyTerminal::Open(why);
    if (!terminal) {
      std::fprintf(stderr, "scv: %s\n", why.c_str());
      return platform::kExitNoTerminal;
    }
    platform::Console con(*terminal, services);
    return shell::RunScv(con, shell::StandardPickActions());
  } catch (const std::exception& e) {
    // Only reached when the program's own file cannot be told, or the terminal cannot be given back.
    std::fprintf(stderr, "scv: %s\n", e.what());
    return platform::kExitAbnormal;
  }
}
