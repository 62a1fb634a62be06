// How HyperText entries reach sound: the services' two hooks, set once at start-up.
#pragma once

#include "platform/services.h"

namespace scv::sound {

// Sets play_voice to PlayVoice and play_music to PlayMusicFile on the services' audio output and
// speaker. The voice module starts here with no device known; its first "#V" finds out which work, and
// that holds for the rest of the run. Without the devices the hooks stay empty: silence.
void InstallSoundHooks(platform::Services& services);

}  // namespace scv::sound
