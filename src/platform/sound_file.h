// Recorded sound files (WAV, VOC) decoded by libsndfile into 16-bit frames the output takes: one or two
// channels, more mixed down to one. Linked with the ALSA output; libsndfile is opened at run time, and
// without it no file opens.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scv::platform {

class SoundFileReader {
 public:
  SoundFileReader() = default;
  ~SoundFileReader() { Close(); }
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  // Opens `path` (a regular file only, never waiting on a pipe). False when it is not a sound file that
  // libsndfile decodes or its rate and channels are none an output could play; nothing is then open.
  bool Open(const std::string& path);
  void Close();
  bool is_open() const { return file_ != nullptr; }

  unsigned rate() const { return rate_; }
  // What the frames handed out carry: 1 or 2.
  unsigned channels() const { return out_channels_; }
  // The next block of about a twentieth of a second, channels() samples a frame; empty at the end of
  // the file or where it cannot be read further.
  std::span<const int16_t> Next();

 private:
  void* file_ = nullptr;  // SNDFILE, kept out of this header
  unsigned rate_ = 0;
  int channels_ = 1;
  unsigned out_channels_ = 1;
  size_t block_frames_ = 0;
  std::vector<int16_t> in_, mixed_;
};

}  // namespace scv::platform
