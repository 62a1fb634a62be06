// The real audio output and speaker: ALSA's default playback device, sound files decoded by libsndfile.
// Both libraries are opened at run time, so that a program runs, silent, where they are missing; ALSA's
// own error messages never reach the terminal.
#pragma once

#include <memory>

#include "platform/audio.h"

namespace scv::platform {

// "Card found" means the default playback device opens; WAV and VOC files are decoded by libsndfile.
std::unique_ptr<AudioOutput> MakeAlsaAudioOutput();
// Square waves at 44100 samples a second; 1-bit samples at the rate they are given. Without a device its
// waits pass at once, since there is nothing to sound.
std::unique_ptr<Speaker> MakeAlsaSpeaker();

// Whether this system can sound at all: ALSA is installed and its default playback device opened when
// first asked. The answer holds for the rest of the run.
bool SoundDeviceAvailable();

}  // namespace scv::platform
