#include "sound/sound_hooks.h"

#include <memory>
#include <string>

#include "sound/music_player.h"
#include "sound/voice_player.h"

namespace scv::sound {

void InstallSoundHooks(platform::Services& services) {
  if (services.audio == nullptr || services.speaker == nullptr) return;
  // The hooks are copied about, the voice module's findings must not be: they share one.
  auto voice = std::make_shared<VoicePlayer>(*services.audio, *services.speaker);
  services.play_voice = [voice](Console& con, const std::string& parameter) { voice->PlayVoice(con, parameter); };
  platform::Speaker& speaker = *services.speaker;
  services.play_music = [&speaker](Console& con, const std::string& parameter) {
    PlayMusicFile(con, speaker, parameter);
  };
}

}  // namespace scv::sound
