// Voice and music through the real devices: ALSA's default device routed to a WAV file, measured from
// its samples. Tones, their lengths and the gaps between them; sound files decoded and played; the
// speaker's 1-bit samples; a key ending a list; and no device at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/alsa_audio.h"
#include "sound/music_player.h"
#include "sound/voice_player.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv {
namespace {

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}
std::string LeBytes(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

struct Wave {
  int rate = 0;
  std::vector<int16_t> samples;
};

// A 16-bit mono WAV file as the file route writes it; no file (nothing was ever opened) reads as empty.
Wave ReadWave(const std::string& path) {
  const std::string b = testkit::ReadFile(path);
  Wave wave;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const size_t size = Le(b, at + 4, 4);
    if (id == "fmt ") wave.rate = static_cast<int>(Le(b, at + 12, 4));
    if (id == "data") {
      for (size_t i = at + 8; i + 1 < b.size() && i < at + 8 + size; i += 2)
        wave.samples.push_back(static_cast<int16_t>(Le(b, i, 2)));
    }
    at += 8 + size;
  }
  return wave;
}

std::string WaveFile(int rate, const std::vector<int16_t>& samples) {
  std::string data;
  for (int16_t s : samples) data += LeBytes(static_cast<uint16_t>(s), 2);
  return "RIFF" + LeBytes(static_cast<uint32_t>(36 + data.size()), 4) + "WAVEfmt " + LeBytes(16, 4) + LeBytes(1, 2) +
         LeBytes(1, 2) + LeBytes(static_cast<uint32_t>(rate), 4) + LeBytes(static_cast<uint32_t>(rate * 2), 4) +
         LeBytes(2, 2) + LeBytes(16, 2) + "data" + LeBytes(static_cast<uint32_t>(data.size()), 4) + data;
}

// A square wave of `count` samples whose half period is `half` samples.
std::vector<int16_t> Square(size_t count, size_t half, int16_t level) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = (i / half) % 2 ? static_cast<int16_t>(-level) : level;
  return samples;
}

// A run of the output: a tone (hz above 0) or silence, and how long it lasts.
struct Stretch {
  double hz;
  double ms;
};

// Cuts the samples into tones and silences, and measures each tone's frequency from the first and last
// of its sign changes.
std::vector<Stretch> Stretches(const Wave& wave) {
  std::vector<Stretch> stretches;
  const auto& s = wave.samples;
  for (size_t start = 0; start < s.size();) {
    const bool sound = s[start] != 0;
    size_t end = start;
    while (end < s.size() && (s[end] != 0) == sound) ++end;
    double hz = 0;
    if (sound) {
      std::vector<size_t> changes;
      for (size_t i = start + 1; i < end; ++i)
        if ((s[i] > 0) != (s[i - 1] > 0)) changes.push_back(i);
      if (changes.size() >= 2)
        hz = (static_cast<double>(changes.size()) - 1) / 2 /
             (static_cast<double>(changes.back() - changes.front()) / wave.rate);
    }
    stretches.push_back({hz, static_cast<double>(end - start) * 1000 / wave.rate});
    start = end;
  }
  return stretches;
}

class SoundE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { Route(true); }
  void TearDown() override { unsetenv("ALSA_CONFIG_PATH"); }

  // ALSA's default device: a file, or nothing at all.
  void Route(bool to_file) {
    const std::string conf =
        to_file ? "pcm.!default { type file slave { pcm { type null } } file \"" + out_ + "\" format \"wav\" }\n" : "";
    setenv("ALSA_CONFIG_PATH", alsa_.Write("asound.conf", conf).c_str(), 1);
  }
  Wave Output() {
    Wave wave = ReadWave(out_);
    unlink(out_.c_str());
    return wave;
  }

  testkit::ScratchDir alsa_;
  std::string out_ = alsa_.Path("out.wav");
  testkit::ScratchDir dir;
  testkit::InDirectory in{dir.path()};
  testkit::ScriptedScreen s;
  std::unique_ptr<platform::AudioOutput> audio = platform::MakeAlsaAudioOutput();
  std::unique_ptr<platform::Speaker> speaker = platform::MakeAlsaSpeaker();
};

void ExpectStretches(const std::vector<Stretch>& runs, const std::vector<Stretch>& expected, const std::string& music) {
  ASSERT_EQ(runs.size(), expected.size()) << music;
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].hz, expected[i].hz, 1.0) << music << " run " << i;
    EXPECT_NEAR(runs[i].ms, expected[i].ms, 5.0) << music << " run " << i;
  }
}

TEST_F(SoundE2eTest, TheScaleAsMeasuredFromTheSamples) {
  sound::PlayMusicString(*speaker, "cdefgab");
  std::vector<Stretch> expected;
  for (double hz : {247, 277, 311, 330, 370, 415, 466}) {
    expected.push_back({hz, 437});
    expected.push_back({0, 62});
  }
  ExpectStretches(Stretches(Output()), expected, "cdefgab");
}

TEST_F(SoundE2eTest, TempoOctaveStyleAndPauses) {
  const struct {
    const char* music;
    std::vector<Stretch> runs;
  } cases[] = {
      {"T60C", {{247, 875}, {0, 125}}},
      {"T10C", {{247, 1640}, {0, 234}}},
      {"T300C", {{247, 205}, {0, 29}}},
      {"O9C", {}},
      {"C D", {{247, 437}, {0, 62}}},
      {"SLC", {}},
      {"P2*", {{0, 1093}}},
      {"O8B", {{7459, 437}, {0, 62}}},
  };
  for (const auto& c : cases) {
    sound::PlayMusicString(*speaker, c.music);
    ExpectStretches(Stretches(Output()), c.runs, c.music);
  }
}

TEST_F(SoundE2eTest, AWaveFilePlaysSampleForSampleAndBeatsTheDriverFile) {
  dir.WriteScript("fsspeak.exe", "echo \"$*\" >> driver.log\nexit 1\n");
  const std::vector<int16_t> samples = Square(6615, 25, 3000);
  dir.Write("tone.wav", WaveFile(22050, samples));
  dir.Write("tone.unc", "x");
  sound::VoicePlayer player(*audio, *speaker);
  player.PlayVoice(s.con, "tone");
  const Wave out = Output();
  EXPECT_EQ(out.rate, 22050);
  EXPECT_EQ(out.samples, samples);
  EXPECT_EQ(dir.Read("driver.log"), "/S01 16572 fscal1.165\n/S00 16572 fscal0.165\n");
  EXPECT_EQ(dir.Read("sb.cal"), std::string("\x01\x00\x00\x00", 4));
}

TEST_F(SoundE2eTest, AVocFilePlays) {
  // An 8-bit sound block at a time constant of 165 (about 11 kHz): header, block, terminator.
  std::string voc =
      std::string("Creative Voice File\x1a", 20) + LeBytes(26, 2) + LeBytes(0x010a, 2) + LeBytes(0x1129, 2);
  std::string data;
  for (int i = 0; i < 2000; ++i) data += static_cast<char>(i / 10 % 2 ? 0x40 : 0xc0);
  voc += std::string(1, 1) + LeBytes(static_cast<uint32_t>(data.size() + 2), 3) + std::string(1, char(165)) +
         std::string(1, 0) + data + std::string(1, 0);
  dir.Write("voice.voc", voc);
  sound::VoicePlayer player(*audio, *speaker);
  player.PlayVoice(s.con, "voice");
  const Wave out = Output();
  ASSERT_EQ(out.samples.size(), 2000u);
  EXPECT_EQ(out.samples[0], 0x40 << 8);
  EXPECT_EQ(out.samples[10], -(0x40 << 8));
}

TEST_F(SoundE2eTest, ASpeakerVoiceOfAThousandBytesIsJustUnderHalfASecondOfSquareWave) {
  dir.Write("hello.voi", std::string(1000, '\xf0'));
  sound::VoicePlayer player(*audio, *speaker);
  player.PlayVoice(s.con, "hello");
  const Wave out = Output();
  EXPECT_EQ(out.rate, 16572);
  EXPECT_EQ(out.samples, Square(8000, 4, 8192));
  EXPECT_NEAR(static_cast<double>(out.samples.size()) / out.rate, 0.4827, 0.0001);
}

// A terminal on which a key is typed at the third look.
class KeyAtThirdLook final : public platform::Terminal {
 public:
  void Present(const platform::CellBuffer&, const platform::CursorState&) override {}
  std::optional<int> ReadKey(int) override { return ++looks_ == 3 ? std::optional<int>('q') : std::nullopt; }
  void FlushInput() override {}
  void Suspend() override {}
  void Resume() override {}

 private:
  int looks_ = 0;
};

TEST_F(SoundE2eTest, AKeyDuringTheFirstFileEndsTheList) {
  const std::vector<int16_t> first = Square(44100, 50, 3000);
  dir.Write("a.wav", WaveFile(22050, first));
  dir.Write("b.wav", WaveFile(22050, Square(22050, 10, 3000)));
  dir.Write("c.wav", WaveFile(22050, Square(22050, 10, 3000)));
  sound::VoicePlayer player(*audio, *speaker);
  player.VoiceSetup(s.con);
  KeyAtThirdLook term;
  platform::Console con(term, s.services);
  player.PlayVoice(con, "a /M b c");
  // The output holds the beginning of the first file and nothing after it.
  const Wave out = Output();
  ASSERT_FALSE(out.samples.empty());
  ASSERT_LT(out.samples.size(), first.size());
  EXPECT_TRUE(std::equal(out.samples.begin(), out.samples.end(), first.begin()));
}

TEST_F(SoundE2eTest, DamagedSoundFilesPlayWhatTheyCan) {
  const std::string good = WaveFile(22050, Square(2000, 25, 3000));
  dir.Write("cut.wav", good.substr(0, 44 + 1000));
  dir.Write("header.wav", "RIFF\x10\x00\x00\x00WAVEjunkjunkjunkjunk");
  dir.Write("noise.voc", std::string(5000, '\x7f'));
  dir.MakeDirectory("folder.wav");
  sound::VoicePlayer player(*audio, *speaker);
  player.PlayVoice(s.con, "cut");
  EXPECT_EQ(Output().samples.size(), 500u);
  for (const char* name : {"header", "noise", "folder"}) {
    player.PlayVoice(s.con, name);
    EXPECT_TRUE(Output().samples.empty()) << name;
  }
}

TEST_F(SoundE2eTest, WithoutADeviceEverythingIsSilentAndALSASaysNothing) {
  Route(false);
  dir.Write("tone.wav", WaveFile(22050, Square(2000, 25, 3000)));
  dir.Write("tone.voi", std::string(1000, '\xf0'));
  dir.Write("tune.mus", "T32CDEFGAB\r\n");
  // ALSA's complaints would go to the standard error, which is the terminal in the program.
  fflush(stderr);
  const int saved = dup(2);
  const int err = ::open(alsa_.Path("stderr").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  dup2(err, 2);
  sound::VoicePlayer player(*audio, *speaker);
  player.PlayVoice(s.con, "tone");
  sound::PlayMusicFile(s.con, *speaker, "tune");
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(err);
  EXPECT_FALSE(player.devices().card);
  EXPECT_TRUE(player.devices().speaker);
  EXPECT_EQ(alsa_.Read("stderr"), "");
  EXPECT_TRUE(Output().samples.empty());
  EXPECT_TRUE(s.term.at_reads().empty());  // no message waited for a key
}

}  // namespace
}  // namespace scv
