// Music strings: any string of up to 255 characters plays to its end and returns, sounding only the
// frequencies the pitch tables give, for lengths no note of the notation can exceed.
// Input: the music string.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "platform/audio.h"
#include "sound/music_player.h"

namespace {

using namespace scv;

// The longest wait one element can ask for: a 9 followed by halves for the rest of the string, at the
// slowest tempo a three-digit form gives (1).
constexpr int kLongestWaitMs = static_cast<int>(60000.0 * (9 + 0.5 * 255)) + 1;

class CheckingSpeaker final : public platform::Speaker {
 public:
  void Sound(int hz) override {
    // Octave 1's lowest note (a written C, one semitone below 32.7 Hz) to octave 8's highest.
    if (hz < 30 || hz > 7903) fuzz::Broken("a frequency outside the eight octaves");
    sounding_ = true;
  }
  void NoSound() override { sounding_ = false; }
  void Wait(int ms) override {
    if (ms < 0 || ms > kLongestWaitMs) fuzz::Broken("a wait no element can ask for");
    if (++waits_ > 2 * 255) fuzz::Broken("more waits than the string has elements");
  }
  void PlayBits(std::span<const uint8_t>, int) override { fuzz::Broken("music played as samples"); }
  void Release() override {}
  bool sounding() const { return sounding_; }

 private:
  bool sounding_ = false;
  int waits_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return 0;
  CheckingSpeaker speaker;
  sound::PlayMusicString(speaker, std::string(reinterpret_cast<const char*>(data), size));
  if (speaker.sounding()) fuzz::Broken("the speaker left sounding");
  return 0;
}
