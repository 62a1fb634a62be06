// The viewer program at the head of every executable text file. Built twice from this file: the
// PlainViewer, and with SCV_HYPERTEXT_VIEWER=1 the HyperTextViewer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/exe_layout.h"
#include "dialogs/dialogs.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cups_printer.h"
#include "platform/exit_codes.h"
#include "platform/sealed_value.h"
#include "platform/services.h"
#include "platform/tty_terminal.h"
#if SCV_HYPERTEXT_VIEWER
#include "platform/alsa_audio.h"
#include "sound/music_player.h"
#include "sound/voice_player.h"
#endif
#include "platform/files.h"
#include "viewer/help_box.h"
#include "viewer/hypertext_lookup.h"
#include "viewer/printing.h"
#include "viewer/startup.h"
#include "viewer/text_output.h"

namespace {

using scv::platform::SealedValue;

constexpr SealedValue MakeSlot(const char (&marker)[scv::platform::kSealMarkerSize]) {
  SealedValue slot{};
  for (int i = 0; i < scv::platform::kSealMarkerSize; ++i) slot.marker[i] = marker[i];
  return slot;
}

// The length of this program's own file, written in by the sealing tool after the link: the documents'
// header lies right behind the image.
[[gnu::used]] const volatile SealedValue kOwnImageLength = MakeSlot(scv::platform::kSealOwnImageLength);

}  // namespace

int main(int argc, char** argv) {
  using namespace scv;
#if SCV_HYPERTEXT_VIEWER
  constexpr viewer::Variant kVariant = viewer::Variant::kHyperText;
#else
  constexpr viewer::Variant kVariant = viewer::Variant::kPlain;
#endif
  // The options; any other argument is ignored.
  bool as_text = !isatty(STDOUT_FILENO);
  int only = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      const std::string usage = viewer::ViewerUsage(kVariant, argv[0]);
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      return platform::kExitDone;
    }
    if (std::strcmp(argv[i], "--text") == 0) {
      as_text = true;
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
        const std::optional<int> number = viewer::ParseDocumentNumber(argv[++i]);
        if (!number) {
          std::fprintf(stderr, "%s: --text takes a document number, not %s\n", argv[0], argv[i]);
          return platform::kExitAbnormal;
        }
        only = *number;
      }
    }
  }
  platform::SteadyClock clock;
  platform::Services services = platform::SystemServices(clock, platform::OwnPath::kAsStarted);
  // The own file is opened before anything else; its check is made at the start, and the viewer reads on
  // in the file it checked.
  core::IntegrityCheck integrity(services.own_path, platform::File::StartedProgram(services.own_path));
  if (as_text) {
    viewer::TextRequest request;
    request.variant = kVariant;
    request.own_image_length = platform::SealedRead(kOwnImageLength);
    request.only = only;
    return viewer::RunTextOutput(services.own_path, integrity, request);
  }
  std::string why;
  const std::unique_ptr<platform::TtyTerminal> terminal = platform::TtyTerminal::Open(why);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return platform::kExitNoTerminal;
  }
  platform::CupsPrinter printer;
  services.printer = &printer;
#if SCV_HYPERTEXT_VIEWER
  // The entries' voice and music lines play as they did for the author, where this system can sound;
  // elsewhere they pass without a word. (The hooks hold the players by reference: a shared one would
  // bring the library's exception machinery into the image.)
  const std::unique_ptr<platform::AudioOutput> audio = platform::MakeAlsaAudioOutput();
  const std::unique_ptr<platform::Speaker> speaker = platform::MakeAlsaSpeaker();
  services.audio = audio.get();
  services.speaker = speaker.get();
  sound::VoicePlayer voice(*audio, *speaker);
  services.play_voice = [&voice](platform::Console& c, const std::string& parameter) {
    if (platform::SoundDeviceAvailable()) voice.PlayVoice(c, parameter);
  };
  services.play_music = [&speaker](platform::Console& c, const std::string& parameter) {
    if (platform::SoundDeviceAvailable()) sound::PlayMusicFile(c, *speaker, parameter);
  };
#endif
  platform::Console con(*terminal, services);
  return dialogs::RunWithExitHandler(con, [&] {
    viewer::ViewerSetup setup;
    setup.variant = kVariant;
    setup.integrity = &integrity;
#if SCV_HYPERTEXT_VIEWER
    // A lambda rather than the function itself: a function pointer held by std::function would bring the
    // run-time type information of pointer and function types into the image.
    setup.hypertext_lookup = [](platform::Console& c, platform::File& own, uint32_t block,
                                const viewer::ButtonList& buttons) { viewer::HyperTextLookup(c, own, block, buttons); };
#endif
    setup.printing = viewer::PrintingActions(setup.variant);
    setup.own_image_length = platform::SealedRead(kOwnImageLength);
    return viewer::RunViewer(con, setup);
  });
}
