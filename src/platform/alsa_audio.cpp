#include "platform/alsa_audio.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdarg>
#include <optional>
#include <vector>

#include "platform/loaded_library.h"
#include "platform/sound_file.h"

namespace scv::platform {
namespace {

// The part of ALSA that is used, found in the library at run time: a program must start, silent, where
// it is not installed, so none is linked against it. The header gives the types only.
struct AlsaLibrary {
  decltype(&::snd_lib_error_set_handler) set_error_handler;
  decltype(&::snd_pcm_open) open;
  decltype(&::snd_pcm_nonblock) nonblock;
  decltype(&::snd_pcm_set_params) set_params;
  decltype(&::snd_pcm_info_malloc) info_malloc;
  decltype(&::snd_pcm_info) info;
  decltype(&::snd_pcm_info_get_card) info_get_card;
  decltype(&::snd_pcm_info_get_device) info_get_device;
  decltype(&::snd_pcm_info_free) info_free;
  decltype(&::snd_pcm_writei) writei;
  decltype(&::snd_pcm_recover) recover;
  decltype(&::snd_pcm_drain) drain;
  decltype(&::snd_pcm_drop) drop;
  decltype(&::snd_pcm_close) close;
};

// What ALSA would print about a missing card or a bad configuration would land on our screen.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

std::optional<AlsaLibrary> LoadAlsa() {
  std::optional<AlsaLibrary> alsa = LoadLibrary<AlsaLibrary>("libasound.so.2", [](void* library, AlsaLibrary& a) {
    return BindSymbol(library, a.set_error_handler, "snd_lib_error_set_handler") &&
           BindSymbol(library, a.open, "snd_pcm_open") && BindSymbol(library, a.nonblock, "snd_pcm_nonblock") &&
           BindSymbol(library, a.set_params, "snd_pcm_set_params") &&
           BindSymbol(library, a.info_malloc, "snd_pcm_info_malloc") && BindSymbol(library, a.info, "snd_pcm_info") &&
           BindSymbol(library, a.info_get_card, "snd_pcm_info_get_card") &&
           BindSymbol(library, a.info_get_device, "snd_pcm_info_get_device") &&
           BindSymbol(library, a.info_free, "snd_pcm_info_free") && BindSymbol(library, a.writei, "snd_pcm_writei") &&
           BindSymbol(library, a.recover, "snd_pcm_recover") && BindSymbol(library, a.drain, "snd_pcm_drain") &&
           BindSymbol(library, a.drop, "snd_pcm_drop") && BindSymbol(library, a.close, "snd_pcm_close");
  });
  if (alsa) alsa->set_error_handler(Quiet);
  return alsa;
}

// The library, loaded when first asked for and never changed after; nullptr when it is missing.
const AlsaLibrary* Alsa() {
  static const std::optional<AlsaLibrary> kLoaded = LoadAlsa();
  return kLoaded ? &*kLoaded : nullptr;
}

// How far ahead of the listener the device may be: also how late a key stops what plays.
constexpr unsigned kLatencyUs = 100'000;

// One open playback stream of 16-bit samples on the default device.
class Pcm {
 public:
  Pcm() = default;
  ~Pcm() { Close(); }
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;

  // Opens without waiting for a device that another program holds, then writes block as usual.
  bool Open() {
    Close();
    alsa_ = Alsa();
    if (alsa_ == nullptr) return false;
    if (alsa_->open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (alsa_->nonblock(pcm_, 0) < 0) {
      Close();
      return false;
    }
    return true;
  }
  bool Open(unsigned rate, unsigned channels) {
    if (!Open()) return false;
    if (alsa_->set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, kLatencyUs) <
        0) {
      Close();
      return false;
    }
    channels_ = channels;
    return true;
  }
  bool is_open() const { return pcm_ != nullptr; }

  // The ALSA card the device sits on (-1 for a device that is no single card) and its device number.
  void Where(int& card, int& device) {
    card = -1;
    device = 0;
    snd_pcm_info_t* info = nullptr;
    if (alsa_->info_malloc(&info) < 0) return;
    if (alsa_->info(pcm_, info) >= 0) {
      card = alsa_->info_get_card(info);
      device = static_cast<int>(alsa_->info_get_device(info));
    }
    alsa_->info_free(info);
  }

  // Sends whole frames, getting over an underrun; false when the device no longer takes them.
  bool Write(const int16_t* samples, size_t frames) {
    while (frames > 0) {
      snd_pcm_sframes_t n = alsa_->writei(pcm_, samples, frames);
      if (n < 0) {
        if (alsa_->recover(pcm_, static_cast<int>(n), 1) < 0) return false;
        continue;
      }
      if (n == 0) return false;
      samples += static_cast<size_t>(n) * channels_;
      frames -= static_cast<size_t>(n);
    }
    return true;
  }
  void Drain() {
    if (pcm_ != nullptr) alsa_->drain(pcm_);
  }
  void Drop() {
    if (pcm_ != nullptr) alsa_->drop(pcm_);
  }
  void Close() {
    if (pcm_ != nullptr) alsa_->close(pcm_);
    pcm_ = nullptr;
  }

 private:
  const AlsaLibrary* alsa_ = nullptr;  // set by the first Open; pcm_ is open only where it is set
  snd_pcm_t* pcm_ = nullptr;
  unsigned channels_ = 1;
};

class AlsaAudioOutput final : public AudioOutput {
 public:
  ~AlsaAudioOutput() override { Shutdown(); }

  void Initialise() override {}
  void Shutdown() override { Stop(); }

  int Detect() override {
    Pcm probe;
    if (!probe.Open()) return 0;
    probe.Where(card_, device_);
    // Card 0 and a device that is no single card (a software route) both answer 1: the answer only has
    // to be above zero, the words only have to tell outputs apart.
    return std::max(card_ + 1, 1);
  }
  int BasePort() override { return device_; }
  // The default device is always the one played on; the words only record what detection found.
  void Configure(int, int) override {}

  bool Start(const std::string& path) override {
    Stop();
    if (!sound_.Open(path) || !pcm_.Open(sound_.rate(), sound_.channels())) {
      Stop();
      return false;
    }
    playing_ = true;
    return true;
  }

  bool Playing() override { return playing_; }

  void Service() override {
    if (!playing_) return;
    const std::span<const int16_t> block = sound_.Next();
    if (block.empty()) {
      pcm_.Drain();
      Finish();
      return;
    }
    if (!pcm_.Write(block.data(), block.size() / sound_.channels())) Finish();
  }

  void Stop() override {
    if (playing_) pcm_.Drop();
    Finish();
  }

 private:
  void Finish() {
    playing_ = false;
    pcm_.Close();
    sound_.Close();
  }

  Pcm pcm_;
  SoundFileReader sound_;
  bool playing_ = false;
  int card_ = -1, device_ = 0;
};

class AlsaSpeaker final : public Speaker {
 public:
  ~AlsaSpeaker() override { Release(); }

  void Sound(int hz) override {
    hz_ = std::max(hz, 0);
    phase_ = 0;
  }
  void NoSound() override { hz_ = 0; }

  void Wait(int ms) override {
    if (ms <= 0 || !Ready()) return;
    // Frames are counted from the start of the stream, so that rounding never adds up over many notes.
    waited_ms_ += static_cast<uint64_t>(ms);
    const uint64_t due = waited_ms_ * kRate / 1000;
    const double step = static_cast<double>(hz_) / kRate;
    while (sent_ < due) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(due - sent_, kChunk));
      for (size_t i = 0; i < n; ++i) {
        if (hz_ == 0) {
          chunk_[i] = 0;
          continue;
        }
        chunk_[i] = phase_ < 0.5 ? kLevel : -kLevel;
        phase_ += step;
        if (phase_ >= 1) phase_ -= 1;
      }
      if (!pcm_.Write(chunk_, n)) {
        pcm_.Close();
        failed_ = true;
        return;
      }
      sent_ += n;
    }
  }

  void PlayBits(std::span<const uint8_t> bytes, int rate) override {
    Release();
    if (bytes.empty() || rate <= 0) return;
    Pcm pcm;
    if (!pcm.Open(static_cast<unsigned>(rate), 1)) return;
    size_t n = 0;
    for (uint8_t byte : bytes) {
      for (int bit = 7; bit >= 0; --bit) chunk_[n++] = (byte >> bit) & 1 ? kLevel : -kLevel;
      if (n + 8 > kChunk) {
        if (!pcm.Write(chunk_, n)) return;
        n = 0;
      }
    }
    if (n > 0 && !pcm.Write(chunk_, n)) return;
    pcm.Drain();
  }

  void Release() override {
    pcm_.Drain();
    pcm_.Close();
    failed_ = false;
    hz_ = 0;
    waited_ms_ = sent_ = 0;
  }

 private:
  static constexpr uint64_t kRate = 44100;
  static constexpr size_t kChunk = 1024;
  static constexpr int16_t kLevel = 8192;

  // The stream is opened at the first wait and kept until Release; a device that would not open is not
  // asked again before then.
  bool Ready() {
    if (pcm_.is_open()) return true;
    if (failed_) return false;
    failed_ = !pcm_.Open(kRate, 1);
    return !failed_;
  }

  Pcm pcm_;
  bool failed_ = false;
  int hz_ = 0;
  double phase_ = 0;
  uint64_t waited_ms_ = 0, sent_ = 0;
  int16_t chunk_[kChunk];
};

}  // namespace

bool SoundDeviceAvailable() {
  static const bool kAvailable = [] {
    Pcm probe;
    return probe.Open();
  }();
  return kAvailable;
}

std::unique_ptr<AudioOutput> MakeAlsaAudioOutput() {
  return std::make_unique<AlsaAudioOutput>();
}

std::unique_ptr<Speaker> MakeAlsaSpeaker() {
  return std::make_unique<AlsaSpeaker>();
}

}  // namespace scv::platform
