/*
 * Decodes a recorded file into blocks of 16-bit samples. Open binds libsndfile's functions, checks
 * the format and sizes the buffers; each Next then decodes one block and returns a view into a
 * buffer the reader owns. That view holds only until the following Next or Open, which may
 * overwrite or reallocate it.
 */
#include "platform/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/loaded_library.h"

namespace scv::platform {

namespace {

// The part of libsndfile that is used, found in the library at run time, as ALSA is: a program must
// start where it is not installed. The header gives the types only.
struct SndfileLibrary {
  decltype(&::sf_open_fd) open_fd;
  decltype(&::sf_readf_short) readf_short;
  decltype(&::sf_close) close;
};

std::optional<SndfileLibrary> LoadSndfile() {
  return LoadLibrary<SndfileLibrary>("libsndfile.so.1", [](void* library, SndfileLibrary& s) {
    return BindSymbol(library, s.open_fd, "sf_open_fd") && BindSymbol(library, s.readf_short, "sf_readf_short") &&
           BindSymbol(library, s.close, "sf_close");
  });
}

// Loaded when first asked for and never changed after; nullptr when it is missing.
const SndfileLibrary* Sndfile() {
  static const std::optional<SndfileLibrary> kLoaded = LoadSndfile();
  return kLoaded ? &*kLoaded : nullptr;
}

}  // namespace

bool SoundFileReader::Open(const std::string& path) {
  Close();
  const SndfileLibrary* sndfile = Sndfile();
  if (sndfile == nullptr) return false;
  std::optional<IoError> failure;
  File opened(path, File::Mode::kRead, failure);
  if (failure) return false;
  SF_INFO info{};
  // SF_TRUE hands the released descriptor to libsndfile, so closing the sound file closes it too.
  SNDFILE* file = sndfile->open_fd(opened.Release(), SFM_READ, &info, SF_TRUE);
  if (file == nullptr) return false;
  // Stored before the check so that Close can release a rejected file.
  file_ = file;
  const bool sane = info.frames > 0 && info.channels >= 1 && info.channels <= 64 && info.samplerate >= 1000 &&
                    info.samplerate <= 384000;
  if (!sane) {
    Close();
    return false;
  }
  rate_ = static_cast<unsigned>(info.samplerate);
  channels_ = info.channels;
  out_channels_ = channels_ <= 2 ? static_cast<unsigned>(channels_) : 1;
  // At 44100 Hz a block is 2205 frames; at 1000 Hz the 50 is raised to 64.
  block_frames_ = static_cast<size_t>(std::max(info.samplerate / 20, 64));
  in_.resize(block_frames_ * static_cast<size_t>(channels_));
  return true;
}

void SoundFileReader::Close() {
  // A non-null file_ means that Open found the library, so Sndfile() cannot be null here.
  if (file_ != nullptr) Sndfile()->close(static_cast<SNDFILE*>(file_));
  file_ = nullptr;
}

std::span<const int16_t> SoundFileReader::Next() {
  if (file_ == nullptr) return {};
  const sf_count_t got =
      Sndfile()->readf_short(static_cast<SNDFILE*>(file_), in_.data(), static_cast<sf_count_t>(block_frames_));
  if (got <= 0) return {};
  const size_t frames = std::min(static_cast<size_t>(got), block_frames_);
  // One or two channels go out as decoded, without a copy.
  if (out_channels_ == static_cast<unsigned>(channels_)) return {in_.data(), frames * out_channels_};
  mixed_.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    // At most 64 channels of magnitude 32768 add up to 2097152, well within 32 bits. Samples 100,
    // 200 and -50 give 250 / 3 = 83.
    int32_t sum = 0;
    for (int c = 0; c < channels_; ++c) sum += in_[f * static_cast<size_t>(channels_) + static_cast<size_t>(c)];
    mixed_[f] = static_cast<int16_t>(sum / channels_);
  }
  return {mixed_.data(), frames};
}

}  // namespace scv::platform
