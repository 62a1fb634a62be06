// Sound output behind two small seams: the audio output that plays recorded sound files (the card), and
// the speaker, a square-wave synthesiser. The real ones play through ALSA (alsa_audio.h); the tests use
// the recording ones in testing/audio_fakes.h. Neither ever fails loudly: a missing or unusable device
// plays nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace scv::platform {

// The card and its kit, operation for operation: initialise, detect, configure, play a file polled step
// by step, stop, shut down. Nothing of it stays open between Initialise and Shutdown.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  virtual void Initialise() = 0;
  // Stops what plays and gives the device back.
  virtual void Shutdown() = 0;
  // Looks for the output. Above zero: the output answered, and the number identifies it (the first word
  // of the calibration file); zero: there is none.
  virtual int Detect() = 0;
  // The second word that identifies the output found by Detect.
  virtual int BasePort() = 0;
  // Takes the two words of the calibration file back.
  virtual void Configure(int irq, int port) = 0;
  // Starts a WAV or VOC file. False when the file cannot be decoded or the output cannot take it; then
  // nothing plays.
  virtual bool Start(const std::string& path) = 0;
  // True while the file started last still plays.
  virtual bool Playing() = 0;
  // One service step while playing: sends the next short block, waiting no longer than it lasts.
  virtual void Service() = 0;
  // Ends the playback at once.
  virtual void Stop() = 0;
};

// The PC speaker as its players drive it: sound at a frequency, silence, and time passing with
// whatever is on. PlayBits drives its data line directly with 1-bit samples.
class Speaker {
 public:
  virtual ~Speaker() = default;

  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;
  // Lets ms milliseconds of the tone (or silence) pass; returns when they have been sent.
  virtual void Wait(int ms) = 0;
  // Plays `bytes` as 1-bit samples, most significant bit first, at `rate` per second (1: on, 0: off);
  // returns when the last has sounded.
  virtual void PlayBits(std::span<const uint8_t> bytes, int rate) = 0;
  // Lets everything sent sound to its end and gives the device back, silent.
  virtual void Release() = 0;
};

}  // namespace scv::platform
