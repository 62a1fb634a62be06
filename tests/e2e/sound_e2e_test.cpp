// Voice and music through the real devices: ALSA's default device routed to a WAV file (or a pipe),
// measured from its samples. Tones, their lengths and the gaps between them; sound files decoded and
// played; the speaker's 1-bit samples; a key ending a list; and no device at all. Then the same through
// scv itself: HyperText entries with command lines shown from the utility's list on a terminal, and what
// a program started from one leaves on the terminal during the pause after it. Last the reader's copy:
// the same entries from a button in an executable text file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "harness/pty_screen.h"
#include "platform/alsa_audio.h"
#include "platform/cells.h"
#include "platform/files.h"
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
  void TearDown() override {
    unsetenv("ALSA_CONFIG_PATH");
    if (pipe_ >= 0) ::close(pipe_);
  }

  // ALSA's default device: a file, or nothing at all.
  void Route(bool to_file) {
    const std::string conf =
        to_file ? "pcm.!default { type file slave { pcm { type null } } file \"" + out_ + "\" format \"wav\" }\n" : "";
    setenv("ALSA_CONFIG_PATH", alsa_.Write("asound.conf", conf).c_str(), 1);
  }
  // A pipe in place of the file, raw samples: the player waits for the test to read them. The read end,
  // open before the player opens the other.
  int RouteToPipe() {
    const std::string pipe = alsa_.Path("out.raw");
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string conf = "pcm.!default { type file slave { pcm { type null } } file \"" + pipe + "\" }\n";
    setenv("ALSA_CONFIG_PATH", alsa_.Write("asound.conf", conf).c_str(), 1);
    pipe_ = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(pipe_, 0);
    return pipe_;
  }
  Wave Output() {
    Wave wave = ReadWave(out_);
    unlink(out_.c_str());
    return wave;
  }

  testkit::ScratchDir alsa_;
  int pipe_ = -1;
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

// What "cdefgab" sounds like: seven tones, each followed by the rest of its length in silence.
std::vector<Stretch> Scale() {
  std::vector<Stretch> runs;
  for (double hz : {247, 277, 311, 330, 370, 415, 466}) {
    runs.push_back({hz, 437});
    runs.push_back({0, 62});
  }
  return runs;
}

TEST_F(SoundE2eTest, TheScaleAsMeasuredFromTheSamples) {
  sound::PlayMusicString(*speaker, "cdefgab");
  ExpectStretches(Stretches(Output()), Scale(), "cdefgab");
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

// scv itself on a terminal, in the HyperText utility's list of GUIDE.HYP, each entry a button word and
// its lines as the author typed them.

constexpr int kWait = 8000;

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

void WriteDatabase(const Entries& entries) {
  std::string work;
  for (const auto& [button, lines] : entries) {
    work += button + "\r\n";
    for (const std::string& line : lines) work += " " + line + "\r\n";
    work += "\r\n";
  }
  testkit::WriteFile("GUIDE.HYS", work);
  const auto report = [](const std::string& message) { ADD_FAILURE() << message; };
  ASSERT_EQ(core::BuildDatabase("GUIDE.HYS", platform::kYellow, platform::kBlue, report), core::BuildResult::kBuilt);
  unlink("GUIDE.HYS");
}

// From the start-up screens to the list, the first entry highlighted.
void OpenTheList(e2e::PtyScreen& pty) {
  ASSERT_TRUE(pty.WaitForText("Halvorin Text Systems", kWait)) << pty.ScreenText();
  pty.SendText(" ");
  ASSERT_TRUE(pty.WaitForText("Version 1.1", kWait)) << pty.ScreenText();
  pty.SendText(" ");
  ASSERT_TRUE(pty.WaitForText("What you compile is yours to share.", kWait)) << pty.ScreenText();
  pty.WaitQuiet(50, kWait);
  pty.SendText("h");
  ASSERT_TRUE(pty.WaitForText("Enter name of HYPERTEXT file.", kWait)) << pty.ScreenText();
  pty.SendText("GUIDE");
  pty.SendKey(e2e::PtyKey::kEnter);
  ASSERT_TRUE(pty.WaitForText("Add an Entry", kWait)) << pty.ScreenText();
  pty.SendText("v");
  pty.SendKey(e2e::PtyKey::kEnter);
  ASSERT_TRUE(pty.WaitForText("Esc or Mouse Right Button to Quit.", kWait)) << pty.ScreenText();
  pty.WaitQuiet(50, kWait);
}

// Keeps reading the terminal until `done` holds; false when the time ran out first.
bool PumpUntil(e2e::PtyScreen& pty, const std::function<bool()>& done, int timeout_ms = kWait) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pty.Pump(10);
  }
  return true;
}

// mark.sh adds its argument to the file "marks": the entries' "#U" lines say how far they got.
class ScvEntries : public SoundE2eTest {
 protected:
  ScvEntries() { dir.WriteScript("mark.sh", "echo \"$1\" >> marks\n"); }
  // The marks are there and scv has its screen back. It gave the screen up before the mark was written
  // and takes it again only at its next wait for a key: an entry that ends with its "#U" line has ended,
  // and the keys it empties away with it.
  bool EntryEnded(e2e::PtyScreen& pty, const std::string& marks, int timeout_ms = kWait) {
    return PumpUntil(
        pty,
        [&] {
          if (dir.Read("marks") != marks) return false;
          while (pty.Pump(0)) {
          }
          return pty.AltScreen();
        },
        timeout_ms);
  }
  // Types `letter` until the list's highlight stands on `row`: keys typed while an entry was still
  // ending went with it.
  bool Highlight(e2e::PtyScreen& pty, const std::string& letter, int row) {
    return PumpUntil(pty, [&] {
      pty.SendText(letter);
      pty.WaitQuiet(50, 500);
      return pty.BgAt(26, row) == platform::kLightGray;
    });
  }
  const std::string scv_ = std::string(SCV_BIN_DIR) + "/scv";
};

TEST_F(ScvEntries, AVoiceEntryPlaysTheWaveFileAndAMusicEntryItsTune) {
  dir.WriteScript("fsspeak.exe", "echo \"$*\" >> driver.log\nexit 1\n");
  const std::vector<int16_t> samples = Square(6615, 25, 3000);
  dir.Write("tone.wav", WaveFile(22050, samples));
  dir.Write("tone.unc", "x");
  dir.Write("tune.mus", "cdefgab\r\nT32C is never read\r\n");
  ASSERT_NO_FATAL_FAILURE(
      WriteDatabase({{"Voice", {"#Vtone", "#Ush,mark.sh voice"}}, {"Music", {"#Ptune", "#Ush,mark.sh music"}}}));
  e2e::PtyScreen pty({scv_}, dir.path().string());
  ASSERT_NO_FATAL_FAILURE(OpenTheList(pty));

  pty.SendKey(e2e::PtyKey::kEnter);
  ASSERT_TRUE(EntryEnded(pty, "voice\n")) << pty.ScreenText();
  const Wave voice = Output();
  EXPECT_EQ(voice.rate, 22050);
  EXPECT_EQ(voice.samples, samples);
  // The driver was calibrated, since a .unc file is there, but played nothing.
  EXPECT_EQ(dir.Read("driver.log"), "/S01 16572 fscal1.165\n/S00 16572 fscal0.165\n");

  ASSERT_TRUE(Highlight(pty, "m", 8)) << pty.ScreenText();
  pty.SendKey(e2e::PtyKey::kEnter);
  ASSERT_TRUE(EntryEnded(pty, "voice\nmusic\n")) << pty.ScreenText();
  ExpectStretches(Stretches(Output()), Scale(), "tune.mus");
}

TEST_F(ScvEntries, WithoutADeviceEveryVoiceAndTuneIsSilentAndTheRestRuns) {
  Route(false);
  dir.Write("tone.wav", WaveFile(22050, Square(2000, 25, 3000)));
  dir.Write("tone.voi", std::string(1000, '\xf0'));
  dir.Write("tune.mus", "T32CDEFGAB\r\n");
  ASSERT_NO_FATAL_FAILURE(
      WriteDatabase({{"Silent", {"#Vtone", "#Ptune", "#Vtone /R", "#Vtone /M tone", "#Ptune", "#Ush,mark.sh after"}}}));
  e2e::PtyScreen pty({scv_}, dir.path().string());
  ASSERT_NO_FATAL_FAILURE(OpenTheList(pty));
  const std::string before = pty.ScreenText();

  pty.SendKey(e2e::PtyKey::kEnter);
  ASSERT_TRUE(EntryEnded(pty, "after\n")) << pty.ScreenText();
  pty.WaitQuiet(200, kWait);
  // ALSA's complaints would have reached the terminal, and a redraw may have hidden them since.
  const size_t chatter = pty.received().find("ALSA lib");
  EXPECT_EQ(chatter, std::string::npos) << pty.received().substr(chatter, 160);
  EXPECT_EQ(pty.ScreenText(), before);
  EXPECT_TRUE(Output().samples.empty());
}

// The tune goes on to its end however a key is pressed; the key stays for whatever reads keys next, here
// the pause that follows, which it ends.
TEST_F(ScvEntries, AKeyDuringATuneEndsThePauseAfterIt) {
  const int pipe = RouteToPipe();
  dir.Write("tune.mus", "T60CDEF\r\n");
  ASSERT_NO_FATAL_FAILURE(WriteDatabase({{"Tune", {"#Ptune", "#D30", "#Ush,mark.sh after"}}}));
  e2e::PtyScreen pty({scv_}, dir.path().string());
  ASSERT_NO_FATAL_FAILURE(OpenTheList(pty));

  constexpr size_t kSecond = 44100 * 2;  // bytes: 16-bit mono
  std::string raw;
  const auto read_to = [&](size_t bytes) {
    return PumpUntil(pty, [&] {
      char buffer[8192];
      const ssize_t got = ::read(pipe, buffer, std::min(sizeof buffer, bytes - raw.size()));
      if (got > 0) raw.append(buffer, static_cast<size_t>(got));
      return raw.size() >= bytes;
    });
  };
  pty.SendKey(e2e::PtyKey::kEnter);
  // A second of four read: the player waits for the pipe with more than a second still to send.
  ASSERT_TRUE(read_to(kSecond)) << raw.size();
  pty.SendText(" ");
  ASSERT_TRUE(read_to(4 * kSecond)) << raw.size();
  // Well before the pause's thirty seconds.
  ASSERT_TRUE(EntryEnded(pty, "after\n", 10000)) << pty.ScreenText();

  Wave tune{44100, {}};
  for (size_t i = 0; i + 1 < raw.size(); i += 2) tune.samples.push_back(static_cast<int16_t>(Le(raw, i, 2)));
  ExpectStretches(Stretches(tune),
                  {{247, 875}, {0, 125}, {277, 875}, {0, 125}, {311, 875}, {0, 125}, {330, 875}, {0, 125}}, "T60CDEF");
}

// Every cell as the reader sees it: its glyph and its two colours.
std::vector<int> Cells(const e2e::PtyScreen& pty) {
  std::vector<int> cells;
  for (int row = 1; row <= platform::kRows; ++row)
    for (int col = 1; col <= platform::kCols; ++col)
      cells.insert(cells.end(), {pty.Cp437At(col, row), pty.FgAt(col, row), pty.BgAt(col, row)});
  return cells;
}

// A started program's lines stay on the terminal through the pause after it, with the keys read as ours
// (a resize, or a stop and a continue, meanwhile changes neither), until a key ends the pause and the
// entry: then the list is back cell for cell. The break key in the pause is reported on our screen.
TEST_F(ScvEntries, AProgramsLinesStayThroughThePauseAfterIt) {
  dir.WriteScript("prog.sh", "echo 'the program was here'\n");
  ASSERT_NO_FATAL_FAILURE(WriteDatabase({{"Program", {"#Z./prog.sh", "#D60"}}}));
  e2e::PtyScreen pty({scv_}, dir.path().string());
  ASSERT_NO_FATAL_FAILURE(OpenTheList(pty));
  const std::string text = pty.ScreenText();
  const std::vector<int> cells = Cells(pty);

  // The terminal's own screen, and the keys ours: mouse reporting is on again, and nothing of the list.
  const auto pausing = [&] { return !pty.AltScreen() && pty.MouseMode() != 0; };
  const auto expect_program_shown = [&](const char* when) {
    EXPECT_NE(pty.ScreenText().find("the program was here"), std::string::npos) << when << "\n" << pty.ScreenText();
    EXPECT_EQ(pty.ScreenText().find("Esc or Mouse Right Button to Quit."), std::string::npos) << when;
    EXPECT_FALSE(pty.AltScreen()) << when;
    EXPECT_FALSE(pty.CursorVisible()) << when;
  };
  pty.SendKey(e2e::PtyKey::kEnter);
  ASSERT_TRUE(PumpUntil(pty, pausing)) << pty.ScreenText();
  pty.WaitQuiet(200, kWait);
  expect_program_shown("in the pause");

  pty.Resize(20, 70);
  pty.WaitQuiet(200, kWait);
  pty.Resize(platform::kRows, platform::kCols);
  pty.WaitQuiet(200, kWait);
  expect_program_shown("resized");

  pty.SendRaw("\x1a");  // Ctrl-Z
  ASSERT_TRUE(pty.WaitStopped(true, kWait));
  pty.WaitQuiet(50, kWait);
  EXPECT_EQ(pty.MouseMode(), 0) << "the terminal given back for the stop";
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.WaitStopped(false, kWait));
  ASSERT_TRUE(PumpUntil(pty, pausing)) << pty.ScreenText();
  pty.WaitQuiet(200, kWait);
  expect_program_shown("continued");

  pty.SendText(" ");
  ASSERT_TRUE(PumpUntil(pty, [&] { return pty.AltScreen(); })) << pty.ScreenText();
  pty.WaitQuiet(200, kWait);
  EXPECT_EQ(pty.ScreenText(), text);
  EXPECT_TRUE(Cells(pty) == cells) << "the colours as they were";

  // The break key as soon as the keys are ours again: the keys typed during the program are dropped
  // then, and the break key must not go with them.
  pty.SendKey(e2e::PtyKey::kEnter);
  ASSERT_TRUE(PumpUntil(pty, pausing)) << pty.ScreenText();
  pty.SendRaw("\x03");
  ASSERT_TRUE(pty.WaitForText("BREAK KEY PRESSED", kWait)) << pty.ScreenText();
  EXPECT_TRUE(pty.AltScreen());
  EXPECT_NE(pty.ScreenText().find("Esc or Mouse Right Button to Quit."), std::string::npos) << pty.ScreenText();
  pty.SendText(" ");
  EXPECT_EQ(pty.WaitExit(kWait), 1);
  EXPECT_FALSE(pty.AltScreen());
  EXPECT_EQ(pty.MouseMode(), 0);
  EXPECT_TRUE(pty.CursorVisible());
}

// The reader's copy: GUIDE.EXE, one document whose one button leads to an entry of GUIDE.HYP, which the
// H key shows as the authoring program would.
class ViewerEntries : public ScvEntries {
 protected:
  // Starts the file and shows the entry; the document is on the screen before.
  void Open(e2e::PtyScreen*& pty, const std::string& button) {
    const std::vector<uint8_t> image = platform::ReadWholeFile(std::string(SCV_BIN_DIR) + "/scvview-hyper");
    core::ExeTextInput input;
    input.viewer_image = image;
    core::DocumentSource doc;
    doc.text_path = dir.Write("doc.txt", "Press H for the |" + button + "|.\r\n");
    doc.entry.colors.text = platform::kLightGray;
    doc.entry.colors.bar_background = platform::kLightGray;
    input.documents.push_back(doc);
    input.hypertext_path = dir.Path("GUIDE.HYP");
    ASSERT_TRUE(core::WriteExeTextFile(dir.Path("GUIDE.EXE"), input, [](const std::string& m) { ADD_FAILURE() << m; }));
    run_.emplace(std::vector<std::string>{dir.Path("GUIDE.EXE")}, dir.path().string());
    pty = &*run_;
    ASSERT_TRUE(pty->WaitForText("Top= 1/1", kWait)) << pty->ScreenText();
    pty->WaitQuiet(50, kWait);
    document_ = pty->ScreenText();
    pty->SendText("h");
  }
  // Nothing of a shell or of ALSA ever reached the terminal.
  void ExpectNoChatter(const e2e::PtyScreen& pty) {
    for (const char* chatter : {": not found", "ALSA lib", "sh: 1:"}) {
      const size_t at = pty.received().find(chatter);
      EXPECT_EQ(at, std::string::npos) << pty.received().substr(at, 160);
    }
  }
  std::optional<e2e::PtyScreen> run_;
  std::string document_;
};

TEST_F(ViewerEntries, AMusicEntryPlaysTheAuthorsTonesAndAVoiceEntryItsWaveFile) {
  dir.Write("tune.mus", "cdefgab\r\n");
  ASSERT_NO_FATAL_FAILURE(WriteDatabase({{"Tune", {"#Ptune", "#Ush,mark.sh music"}}}));
  e2e::PtyScreen* pty = nullptr;
  ASSERT_NO_FATAL_FAILURE(Open(pty, "Tune"));
  ASSERT_TRUE(EntryEnded(*pty, "music\n")) << pty->ScreenText();
  ExpectStretches(Stretches(Output()), Scale(), "tune.mus");
  pty->WaitQuiet(100, kWait);
  EXPECT_EQ(pty->ScreenText(), document_);
  ExpectNoChatter(*pty);

  const std::vector<int16_t> samples = Square(6615, 25, 3000);
  dir.Write("tone.wav", WaveFile(22050, samples));
  ASSERT_NO_FATAL_FAILURE(WriteDatabase({{"Voice", {"#Vtone", "#Ush,mark.sh voice"}}}));
  ASSERT_NO_FATAL_FAILURE(Open(pty, "Voice"));
  ASSERT_TRUE(EntryEnded(*pty, "music\nvoice\n")) << pty->ScreenText();
  const Wave voice = Output();
  EXPECT_EQ(voice.rate, 22050);
  EXPECT_EQ(voice.samples, samples);
}

// A pause waits its time with the document on the screen and nothing else; no program named "5" runs.
TEST_F(ViewerEntries, APauseEntryWaitsAndShowsNothingElse) {
  ASSERT_NO_FATAL_FAILURE(WriteDatabase({{"Pause", {"#D1.5", "#Ush,mark.sh paused"}}}));
  e2e::PtyScreen* pty = nullptr;
  ASSERT_NO_FATAL_FAILURE(Open(pty, "Pause"));
  const auto pressed = std::chrono::steady_clock::now();
  pty->WaitQuiet(300, kWait);
  EXPECT_EQ(pty->ScreenText(), document_) << "in the pause";
  ASSERT_TRUE(EntryEnded(*pty, "paused\n")) << pty->ScreenText();
  EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(1500));
  ExpectNoChatter(*pty);
}

// Without a sound device the voice and music lines pass without a word, a missing tune included; a
// program that is not there is told in a box over the document, and the next line still runs.
TEST_F(ViewerEntries, WithoutADeviceSoundIsSilentAndAMissingProgramIsToldInABox) {
  Route(false);
  dir.Write("tone.wav", WaveFile(22050, Square(2000, 25, 3000)));
  dir.Write("tune.mus", "T32CDEFGAB\r\n");
  ASSERT_NO_FATAL_FAILURE(WriteDatabase({{"Bees", {"#Vtone", "#Ptune", "#Pbees", "#Zbees", "#Ush,mark.sh after"}}}));
  e2e::PtyScreen* pty = nullptr;
  ASSERT_NO_FATAL_FAILURE(Open(pty, "Bees"));
  ASSERT_TRUE(pty->WaitForText("bees cannot be started: File not found", kWait)) << pty->ScreenText();
  EXPECT_EQ(pty->ScreenText().find("Music File"), std::string::npos) << pty->ScreenText();
  EXPECT_NE(pty->RowText(1).find("Press H for the"), std::string::npos) << "the box stands over the document";
  pty->SendText(" ");
  ASSERT_TRUE(EntryEnded(*pty, "after\n")) << pty->ScreenText();
  pty->WaitQuiet(200, kWait);
  EXPECT_EQ(pty->ScreenText(), document_);
  EXPECT_TRUE(Output().samples.empty());
  ExpectNoChatter(*pty);
  pty->SendText("q");
  EXPECT_EQ(pty->WaitExit(kWait), 0);
}

}  // namespace
}  // namespace scv
