// The real audio output and speaker: ALSA's default playback device, sound files decoded by libsndfile.
// Only the authoring program links these; ALSA's own error messages never reach the terminal.
#pragma once

#include <memory>

#include "platform/audio.h"

namespace scv::platform {

// "Card found" means the default playback device opens; WAV and VOC files are decoded by libsndfile.
std::unique_ptr<AudioOutput> MakeAlsaAudioOutput();
// Square waves at 44100 samples a second; 1-bit samples at the rate they are given. Without a device its
// waits pass at once, since there is nothing to sound.
std::unique_ptr<Speaker> MakeAlsaSpeaker();

}  // namespace scv::platform
