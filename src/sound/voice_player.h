// Voice for HyperText entries: a "#V" line names a voice file, played by the device of its kind.
//   .WAV, .VOC  the audio output (the card)
//   .UNC, .ULA  the external voice driver fsspeak.exe, with its calibration files fscal0.165, fscal1.165
//   .VOI        the speaker, 1-bit samples at 16572 a second
// All of them, the driver and the card's calibration file sb.cal are looked for in the current
// directory. The first voice command of a run finds out which devices work; a kind whose device does
// not is passed over silently from then on.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/audio.h"
#include "platform/console.h"

namespace scv::sound {

using platform::Console;

// What set-up found, for the rest of the run.
struct VoiceDevices {
  bool setup_done = false;
  bool speaker = false;
  bool first_driver = false;   // .UNC
  bool second_driver = false;  // .ULA
  bool card = false;
  bool caution_shown = false;  // set-up stopped at a caution
};

inline constexpr int kSpeakerVoiceRate = 16572;
inline constexpr size_t kSpeakerVoiceBytes = 60000;

class VoicePlayer {
 public:
  VoicePlayer(platform::AudioOutput& audio, platform::Speaker& speaker) : audio_(audio), speaker_(speaker) {}

  // The text after "#V", as it stands: a file name played once; a name, a blank and "/R": played until a
  // key; a name, a blank, "/M", a blank and further names separated by blanks: played in order.
  void PlayVoice(Console& con, const std::string& text);

  // Once a run, at the first voice command: which devices work.
  void VoiceSetup(Console& con);
  // Looks for the card and keeps what it found in sb.cal; where that cannot be written, it says so once
  // and the card plays with what was found.
  void SoundBlasterSetup(Console& con);
  // Calibrates both driver kinds through fsspeak.exe and reports what went wrong.
  void FarPointCalibration(Console& con);
  // The bare name's .VOI file on the speaker: at most its first 60000 bytes.
  void PlaySpeakerVoice(Console& con, const std::string& bare);

  const VoiceDevices& devices() const { return devices_; }

 private:
  void PlayOnCard(Console& con, const std::string& path);
  void PlayOnDriver(Console& con, bool first_driver, const std::string& bare);
  void Repeat(Console& con, const std::string& text);
  void PlayList(Console& con, const std::string& text);
  // Initialises the kit, configures it from sb.cal and asks for the card again; false (the kit shut
  // down) when it no longer answers.
  bool OpenCard();
  void CloseCard();
  enum class Played { kToTheEnd, kStoppedByKey, kNotAtAll };
  // Plays one file on the open card until it ends or a key waits (the key stays in the buffer).
  Played PlayUntilKey(Console& con, const std::string& path);
  // What showing a caution does: no device plays for the rest of the run.
  void ClearDevices();

  platform::AudioOutput& audio_;
  platform::Speaker& speaker_;
  VoiceDevices devices_;
  // What the card's detection found in this run, and whether sb.cal holds it.
  std::optional<std::pair<int, int>> found_;
  bool calibration_saved_ = false;
};

}  // namespace scv::sound
