// WAV and VOC files decoded for the audio output: any file is refused or opened with a rate and
// channels an output takes, and then gives blocks of whole frames until it ends.
// Input: the bytes of the sound file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "platform/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scv;
  fuzz::ScratchFile file;
  file.Set({data, size});
  platform::SoundFileReader sound;
  if (!sound.Open(file.path())) {
    if (sound.is_open()) fuzz::Broken("a refused file left open");
    return 0;
  }
  if (sound.rate() < 1000 || sound.rate() > 384000) fuzz::Broken("a rate no output takes");
  if (sound.channels() < 1 || sound.channels() > 2) fuzz::Broken("channels no output takes");
  // Frames at 1000 a second, a sample a byte: no file of this size holds more blocks than this.
  const size_t most_blocks = size * 20 + 20;
  for (size_t blocks = 0;; ++blocks) {
    const std::span<const int16_t> block = sound.Next();
    if (block.empty()) break;
    if (block.size() % sound.channels() != 0) fuzz::Broken("a block of broken frames");
    if (blocks > most_blocks) fuzz::Broken("more blocks than the file can hold");
  }
  return 0;
}
