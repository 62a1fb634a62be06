// The voice player on recording devices, with a small script standing in for the voice driver: which
// device plays which file, set-up and calibration with their messages, the repeat and list forms.
#include "sound/voice_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/keys.h"
#include "testkit/audio_fakes.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::sound {
namespace {

using platform::Attr;
using testkit::RecordingAudioOutput;
using testkit::RecordingSpeaker;

// Writes each command tail it gets as a line of driver.log, and answers with the next line of codes
// (1 when there is none left).
constexpr const char* kFakeDriver = R"(echo "$*" >> driver.log
code=1
if [ -s codes ]; then code=$(head -n 1 codes); sed -i 1d codes; fi
exit $code
)";

// A final line break adds no empty last line, and an empty text gives an empty list. So when the
// driver never ran and driver.log does not exist, the log compares as empty.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each test gets its own scratch directory as the current one, with a scripted screen, recording
// devices and a fresh player whose set-up has not run. The order of the members matters: the
// player keeps references to both devices, so they are built before it and outlive it, and `in`
// leaves the directory before `dir` removes it.
class VoiceTest : public ::testing::Test {
 protected:
  testkit::ScratchDir dir;
  testkit::InDirectory in{dir.path()};
  testkit::ScriptedScreen s;
  RecordingAudioOutput audio;
  RecordingSpeaker speaker;
  VoicePlayer player{audio, speaker};

  // `codes` holds one exit code a line, and each driver run takes the first line away. With the
  // default empty text each run exits with 1, the answer set-up takes as a working driver.
  void Driver(const std::string& codes = "") {
    dir.WriteScript("fsspeak.exe", kFakeDriver);
    dir.Write("codes", codes);
  }
  std::vector<std::string> DriverLog() const { return SplitLines(dir.Read("driver.log")); }

  // The messages of the error boxes the player waited in, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    // The boxes are read back from the screens kept at each key read, so a message counts when the
    // player waited for a key under it. A box is known by its upper left corner at column 1, row
    // 18 in yellow on red; its text stands one row below, padded with blanks that are cut off
    // here.
    for (const auto& screen : s.term.at_reads()) {
      if (screen.at(1, 18).ch != 201 || screen.at(1, 18).attr != Attr(platform::kYellow, platform::kRed)) continue;
      std::string text = screen.Text(2, 19, 78);
      text = text.substr(text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      // One box can be on screen at several reads in a row, so equal neighbours count once. Two
      // separate boxes with the same text, one straight after the other, would also come out as
      // one.
      if (messages.empty() || messages.back() != text) messages.push_back(text);
    }
    return messages;
  }
};

TEST_F(VoiceTest, WithoutVoiceFilesOnlyTheSpeakerIsSetUp) {
  player.PlayVoice(s.con, "hello");
  // With no .wav or .voc file in the directory the card is not even asked for, so the kit sees no
  // call at all.
  EXPECT_TRUE(audio.calls.empty());
  EXPECT_TRUE(player.devices().setup_done);
  EXPECT_TRUE(player.devices().speaker);
  EXPECT_FALSE(player.devices().card);
  EXPECT_FALSE(player.devices().first_driver);
  EXPECT_TRUE(speaker.calls.empty());
}

TEST_F(VoiceTest, TheCardIsFoundWithTheBottomRowShownAndKeptInTheCalibrationFile) {
  dir.Write("hello.WAV", "x");
  platform::CellBuffer during_detect;
  // The notice is gone once set-up returns, so the screen has to be copied while the call to
  // Detect is still running. The hook runs after the call is written down and before Detect
  // answers.
  audio.on_call = [&](const std::string& call) {
    if (call == "Detect") during_detect = s.term.shown();
  };
  player.VoiceSetup(s.con);
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"Initialise", "Detect", "Stop", "Shutdown"}));
  EXPECT_TRUE(player.devices().card);
  // Two 16-bit numbers, low byte first: 05 00 is the detected 5, and 20 02 is 0x0220, the base
  // port 544. The length 4 is given because the text holds a zero byte, where a plain literal
  // would end.
  EXPECT_EQ(dir.Read("sb.cal"), std::string("\x05\x00\x20\x02", 4));
  // "Calibrating  Voice Driver...." centred in the bottom row, black on light grey; gone afterwards.
  EXPECT_EQ(during_detect.Text(1, 25, 80),
            std::string(25, ' ') + "Calibrating  Voice Driver...." + std::string(26, ' '));
  EXPECT_EQ(during_detect.at(1, 25).attr, Attr(platform::kBlack, platform::kLightGray));
  EXPECT_EQ(s.con.screen().Text(26, 25, 11), std::string(11, ' '));
  EXPECT_EQ(s.con.screen().at(1, 25).attr, Attr(platform::kLightGray, platform::kBlack));
}

// A calibration that cannot be kept is told once, and the card plays with what its detection found.
TEST_F(VoiceTest, ACalibrationFileThatCannotBeWrittenIsToldOnceAndTheVoicePlays) {
  struct Case {
    const char* what;
    bool needs_ordinary_user;
    std::string message;
  };
  // Two ways to make sb.cal unwritable: a directory already has its name, or the folder takes no
  // new files. The message names what stood in the way, sb.cal itself in one case and the folder
  // in the other.
  const Case cases[] = {
      {"a directory named sb.cal", false, "The calibration could not be saved in sb.cal: sb.cal is write-protected."},
      {"a folder the user may not write", true,
       "The calibration could not be saved in sb.cal: folder is write-protected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_ordinary_user && ::geteuid() == 0) continue;  // root writes any folder
    testkit::ScratchDir here;
    // The stays in other directories nest, and each goes back on leaving the loop body: first from
    // `folder` to `here`, then to the fixture's directory, and then `here` is removed.
    testkit::InDirectory in_here{here.path()};
    std::string folder = here.path().string();
    if (c.needs_ordinary_user) {
      here.MakeDirectory("folder");
      folder += "/folder";
    }
    testkit::InDirectory in_folder{folder};
    // The voice file has to be written before the folder loses its write permission below.
    here.Write(c.needs_ordinary_user ? "folder/hello.wav" : "hello.wav", "x");
    if (c.needs_ordinary_user)
      std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    else
      here.MakeDirectory("sb.cal");
    testkit::ScriptedScreen screen;
    // A single key for two plays: the first play's message uses it up, and the second has to get
    // by without one.
    screen.term.Keys({'x'});
    RecordingAudioOutput card;
    RecordingSpeaker no_speaker;
    VoicePlayer voices{card, no_speaker};
    voices.PlayVoice(screen.con, "hello");
    voices.PlayVoice(screen.con, "hello");
    // The permission comes back before the scratch directory is removed, since a file cannot be
    // deleted from a folder without write permission.
    if (c.needs_ordinary_user)
      std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(screen.term.keys_left(), 0u) << "one message, one key";
    EXPECT_TRUE(testkit::EverShown(screen.term, c.message)) << c.message;
    EXPECT_EQ(card.Started(), (std::vector<std::string>{"hello.wav", "hello.wav"}));
    // Each play opens the card anew, and with no sb.cal to read, both times it is configured with
    // the 5 and 544 that detection found and the player kept in memory.
    EXPECT_EQ(std::count(card.calls.begin(), card.calls.end(), "Configure 5 544"), 2);
  }
}

TEST_F(VoiceTest, NoCardMeansNoCalibrationFileAndTheFileGoesToTheNextDevice) {
  dir.Write("hello.wav", "x");
  dir.Write("hello.voi", std::string(1000, '\xf0'));
  audio.detect_answer = 0;
  player.PlayVoice(s.con, "hello");
  // Without a card there is nothing to stop, so Shutdown follows Detect directly, unlike the four
  // calls of a successful set-up.
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"Initialise", "Detect", "Shutdown"}));
  EXPECT_FALSE(player.devices().card);
  // Reading a missing file gives an empty text, so this holds when sb.cal was not made.
  EXPECT_EQ(dir.Read("sb.cal"), "");
  EXPECT_EQ(speaker.calls, std::vector<std::string>{"Bits 1000 16572"});
}

TEST_F(VoiceTest, TheWaveFileBeatsEveryOtherKind) {
  Driver();
  for (const char* name : {"hello.wav", "hello.voc", "hello.unc", "hello.voi"}) dir.Write(name, "x");
  player.PlayVoice(s.con, "hello");
  EXPECT_EQ(audio.Started(), std::vector<std::string>{"hello.wav"});
  // After set-up: the kit configured from sb.cal and the card asked again, then the file until its end.
  const std::vector<std::string> playback(audio.calls.begin() + 4, audio.calls.end());
  EXPECT_EQ(playback, (std::vector<std::string>{"Initialise", "Configure 5 544", "Detect", "Start hello.wav", "Stop",
                                                "Shutdown"}));
  // A started file lasts three service steps on the recording output: 3, 2, 1, then it no longer
  // plays and the loop ends.
  EXPECT_EQ(audio.services, 3);
  // Only the calibration reached the driver.
  EXPECT_EQ(DriverLog(), (std::vector<std::string>{"/S01 16572 fscal1.165", "/S00 16572 fscal0.165"}));
  EXPECT_TRUE(speaker.calls.empty());
}

TEST_F(VoiceTest, FilesAreFoundByTheirBareNameInTheCurrentDirectoryOnly) {
  dir.Write("Hello.Voc", "x");
  dir.MakeDirectory("sounds");
  dir.Write("sounds/other.wav", "x");
  // The backslash path and the extension are both dropped, leaving "hello", which matches
  // Hello.Voc whatever the case. The file is started under its name on disk. "other" exists in the
  // subfolder alone and so finds nothing.
  player.PlayVoice(s.con, "sounds\\hello.txt");
  player.PlayVoice(s.con, "other");
  EXPECT_EQ(audio.Started(), std::vector<std::string>{"Hello.Voc"});
}

TEST_F(VoiceTest, TextsWithASlashButNoSwitchPlayNothing) {
  dir.Write("hello.wav", "x");
  // The switches count in capitals only, and any other text with a slash in it is not taken as a
  // file name either, even when its last part names an existing file.
  for (const char* text : {"hello /r", "hello /m a", "sounds/hello", "hello /X"}) player.PlayVoice(s.con, text);
  EXPECT_TRUE(audio.Started().empty());
}

TEST_F(VoiceTest, AKeyStopsTheCardAndStaysInTheBuffer) {
  dir.Write("hello.wav", "x");
  audio.steps_per_file = 10;
  audio.on_service = [&](int steps) {
    // Both events arrive during the second of ten steps. The mouse event comes first in the
    // buffer, so the player has to look past it to find the 'q' and stop there.
    if (steps == 2) s.term.Keys({platform::kMouseUp, 'q'});
  };
  player.PlayVoice(s.con, "hello");
  EXPECT_EQ(audio.services, 2);  // mouse movement is no key
  EXPECT_EQ(audio.calls.back(), "Shutdown");
  EXPECT_EQ(s.con.ReadKey(), 'q');
}

TEST_F(VoiceTest, ACardThatNoLongerAnswersOrAFileItCannotDecodePlaysNothing) {
  dir.Write("hello.wav", "x");
  dir.Write("bad.wav", "x");
  player.VoiceSetup(s.con);
  // A refused file is still written down as started, because the call is recorded before the
  // answer is chosen. That is why bad.wav shows up in Started() below although no service step ran
  // for it.
  audio.refuse = {"bad.wav"};
  player.PlayVoice(s.con, "bad");
  EXPECT_EQ(audio.services, 0);
  EXPECT_EQ(audio.calls.back(), "Shutdown");

  audio.detect_answer = 0;
  player.PlayVoice(s.con, "hello");
  // Still the one start from before: when the card does not answer at opening, hello.wav never
  // reaches Start, yet the kit is shut down.
  EXPECT_EQ(audio.Started(), std::vector<std::string>{"bad.wav"});
  EXPECT_EQ(audio.calls.back(), "Shutdown");
}

TEST_F(VoiceTest, AMissingCalibrationFileAtPlaybackIsAnError) {
  dir.Write("hello.wav", "x");
  player.VoiceSetup(s.con);
  // Once set-up has saved the calibration, playback reads it back from sb.cal. The values kept in
  // memory stand in only when saving failed, so removing the file now makes the next play throw.
  platform::RemoveFile(dir.Path("sb.cal"));
  try {
    player.PlayVoice(s.con, "hello");
    FAIL() << "no error";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

TEST_F(VoiceTest, RepeatPlaysTheCardFileUntilAKeyAndEmptiesTheBuffer) {
  dir.Write("hello.voc", "x");
  audio.steps_per_file = 2;
  audio.on_service = [&](int steps) {
    // With two steps a file, steps 1 and 2 are the first play, 3 and 4 the second, and the key at
    // step 5 cuts the third short: three starts in all.
    if (steps == 5) s.term.Keys({'q'});
  };
  player.PlayVoice(s.con, "hello /R");
  EXPECT_EQ(audio.Started(), (std::vector<std::string>{"hello.voc", "hello.voc", "hello.voc"}));
  // Repeat takes the key that ended it out of the buffer, whereas a single play on the card leaves
  // it for the caller.
  EXPECT_FALSE(s.con.KeyPressed());
}

TEST_F(VoiceTest, ListPlaysEachCardFileInOrder) {
  // "c" exists in both card formats, so the list also shows that .wav is preferred to .voc for
  // each name, not just for the first.
  for (const char* name : {"a.wav", "b.voc", "c.wav", "c.voc"}) dir.Write(name, "x");
  player.PlayVoice(s.con, "a /M b c");
  EXPECT_EQ(audio.Started(), (std::vector<std::string>{"a.wav", "b.voc", "c.wav"}));
  // One kit for the whole list.
  EXPECT_EQ(std::count(audio.calls.begin(), audio.calls.end(), "Configure 5 544"), 1);

  // A list that ends right after "/M" has its first name and an empty one, which matches nothing.
  audio.calls.clear();
  player.PlayVoice(s.con, "b /M");
  EXPECT_EQ(audio.Started(), std::vector<std::string>{"b.voc"});
}

TEST_F(VoiceTest, AListPlaysItsFirstTwentyNames) {
  // The text names n0 to n24, 25 names that all have a file. The limit of twenty counts the name
  // before "/M", so n19 is the last one played.
  std::string text = "n0 /M";
  for (int i = 0; i < 25; ++i) {
    dir.Write("n" + std::to_string(i) + ".wav", "x");
    if (i > 0) text += " n" + std::to_string(i);
  }
  player.PlayVoice(s.con, text);
  const auto started = audio.Started();
  ASSERT_EQ(started.size(), 20u);
  EXPECT_EQ(started.back(), "n19.wav");
}

TEST_F(VoiceTest, AKeyDuringTheFirstFileEndsTheList) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) dir.Write(name, "x");
  audio.steps_per_file = 10;
  audio.on_service = [&](int steps) {
    // The key falls in the third of ten steps of a.wav. It ends the whole list rather than just
    // that file, and it is taken out of the buffer.
    if (steps == 3) s.term.Keys({'q'});
  };
  player.PlayVoice(s.con, "a /M b c");
  EXPECT_EQ(audio.Started(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(audio.calls.back(), "Shutdown");
  EXPECT_FALSE(s.con.KeyPressed());
}

TEST_F(VoiceTest, SpeakerVoicePlaysAtMostSixtyThousandBytes) {
  std::string bytes(70000, '\x55');
  // A different first byte tells the beginning of the file from its filler, so the check below
  // shows that the first 60000 bytes are kept and the last 10000 dropped.
  bytes[0] = '\x81';
  dir.Write("big.voi", bytes);
  dir.Write("empty.VOI", "");
  player.PlayVoice(s.con, "big");
  player.PlayVoice(s.con, "empty");
  // An empty voice file is not an error: it still reaches the speaker, with zero bytes.
  EXPECT_EQ(speaker.calls, (std::vector<std::string>{"Bits 60000 16572", "Bits 0 16572"}));

  // The recorder keeps the bytes of its last call, which was the empty voice, so "big" is played
  // again to look at them.
  speaker.bits.clear();
  player.PlayVoice(s.con, "big");
  ASSERT_EQ(speaker.bits.size(), 60000u);
  EXPECT_EQ(speaker.bits[0], 0x81);
  EXPECT_EQ(speaker.bits[59999], 0x55);
}

TEST_F(VoiceTest, ASpeakerVoiceThatIsGoneIsReported) {
  s.term.Keys({'x'});
  // Called directly, because PlayVoice looks for a matching file first and passes over a name
  // without one in silence.
  player.PlaySpeakerVoice(s.con, "gone");
  EXPECT_EQ(Messages(), std::vector<std::string>{"I cannot find the voice file gone.VOI"});
  EXPECT_TRUE(speaker.calls.empty());
  // The failed attempt to open the file must not leave an empty one behind.
  EXPECT_FALSE(platform::EntryExists("gone.VOI"));
}

// --- the voice driver ---

TEST_F(VoiceTest, DriverPlaysWithItsCalibrationFileAndTheNameAsSpelledOnDisk) {
  Driver();
  dir.Write("ONE.UNC", "x");
  dir.Write("two.ula", "x");
  player.PlayVoice(s.con, "one");
  player.PlayVoice(s.con, "two");
  // The number in the calibration file's name ties it to a kind: .UNC plays with fscal0.165 and
  // .ULA with fscal1.165, the files that /S00 and /S01 were given.
  EXPECT_EQ(DriverLog(), (std::vector<std::string>{"/S01 16572 fscal1.165", "/S00 16572 fscal0.165",
                                                   "/P fscal0.165 ONE.UNC", "/P fscal1.165 two.ula"}));
  EXPECT_TRUE(Messages().empty());
  // Files the driver made or used stay; the names are handed over as they are, never to a shell.
  dir.Write("it's $(touch pwned).unc", "x");
  // Without a slash the whole text is one name, blank included. Had a shell expanded it, the log
  // would show a different name and a file called pwned would exist.
  player.PlayVoice(s.con, "it's $(touch pwned)");
  EXPECT_EQ(DriverLog().back(), "/P fscal0.165 it's $(touch pwned).unc");
  EXPECT_FALSE(platform::EntryExists("pwned"));
}

TEST_F(VoiceTest, AMissingDriverIsReportedOnceAndItsKindsStayQuiet) {
  dir.Write("one.unc", "x");
  // No driver script is written here, so set-up finds .unc files but nothing to run. The one key
  // answers the one message; the second play has to stay silent.
  s.term.Keys({'x'});
  player.PlayVoice(s.con, "one");
  player.PlayVoice(s.con, "one");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The FSSPEAK.EXE Voice Driver is missing."});
  EXPECT_FALSE(player.devices().first_driver);
  EXPECT_FALSE(player.devices().second_driver);
  EXPECT_TRUE(player.devices().speaker);
}

TEST_F(VoiceTest, WindowsAnswerShowsTheCautionAndSilencesEverything) {
  Driver("15\n");
  dir.Write("one.unc", "x");
  dir.Write("one.voi", "x");
  s.term.Keys({'x'});
  player.PlayVoice(s.con, "one");
  // Answer 15 at the first run ends set-up at once: the .UNC kind is not calibrated any more, and
  // even the speaker is switched off, so one.voi stays unplayed.
  EXPECT_EQ(DriverLog(), std::vector<std::string>{"/S01 16572 fscal1.165"});
  const auto& shown = s.term.at_reads().back();
  EXPECT_EQ(shown.at(10, 7).ch, 201);
  EXPECT_EQ(shown.at(70, 19).ch, 188);
  EXPECT_EQ(shown.at(10, 7).attr, Attr(platform::kWhite, platform::kRed));
  EXPECT_EQ(shown.Text(35, 8, 10), "CAUTION!!!");
  EXPECT_EQ(shown.Text(13, 11, 53), "Enhanced Mode if the command TrapTimerPorts=False is ");
  EXPECT_EQ(shown.Text(13, 18, 40), "              Press any key to continue.");
  EXPECT_EQ(shown.at(13, 10).attr, Attr(platform::kYellow, platform::kRed));
  EXPECT_EQ(shown.Text(1, 25, 80).find("Calibrating"), 25u);  // the bottom row stays under the caution
  EXPECT_TRUE(player.devices().caution_shown);
  EXPECT_FALSE(player.devices().speaker || player.devices().first_driver || player.devices().second_driver);
  EXPECT_TRUE(speaker.calls.empty());
  // Both windows are gone.
  EXPECT_EQ(s.con.screen().Text(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(s.con.screen().Text(35, 8, 10), std::string(10, ' '));
}

// The codes and the messages run in opposite orders: the .ULA kind is calibrated first, but the
// .UNC kind is reported first. With "3\n4\n", .ULA gets 3 and .UNC gets 4, and the message about
// number 4 comes before the one about number 3.
struct CalibrationCase {
  const char* name;
  std::string codes;  // the second driver's answer, then the first's
  std::vector<std::string> messages;
  bool first_usable, second_usable;
};

// GoogleTest finds this by its name and prints the case's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const CalibrationCase& c, std::ostream* os) {
  *os << c.name;
}

class CalibrationCases : public VoiceTest, public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationCases, MessagesInOrder) {
  const CalibrationCase& c = GetParam();
  Driver(c.codes);
  // A file of each kind has to be there, since a driver that is too slow is reported just for
  // kinds that have files.
  dir.Write("one.unc", "x");
  dir.Write("two.ula", "x");
  for (size_t i = 0; i < c.messages.size(); ++i) s.term.Keys({'x'});
  player.VoiceSetup(s.con);
  EXPECT_EQ(Messages(), c.messages);
  EXPECT_EQ(player.devices().first_driver, c.first_usable);
  EXPECT_EQ(player.devices().second_driver, c.second_usable);
  // One key was scripted for each expected message, so none left over means that each box waited
  // for its key.
  EXPECT_EQ(s.term.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ExitCodes, CalibrationCases,
    ::testing::Values(
        CalibrationCase{"BothWork", "1\n1\n", {}, true, true},
        CalibrationCase{"SecondProblem", "7\n1\n", {"Problem number 7 with the .ULA Voice Driver."}, true, false},
        CalibrationCase{"BothTooSlow",
                        "14\n14\n",
                        {"The CPU is too slow to run .UNC Voice Files", "The CPU is too slow to run .ULA Voice Files"},
                        false,
                        false},
        CalibrationCase{"SlowFirstBeforeProblemSecond",
                        "9\n14\n",
                        {"The CPU is too slow to run .UNC Voice Files", "Problem number 9 with the .ULA Voice Driver."},
                        false,
                        false},
        CalibrationCase{"WindowsAtTheSecondRunChangesNothing", "1\n15\n", {}, true, true},
        CalibrationCase{
            "ProblemsBothWays",
            "3\n4\n",
            {"Problem number 4 with the .UNC Voice Driver.", "Problem number 3 with the .ULA Voice Driver."},
            false,
            false}),
    [](const ::testing::TestParamInfo<CalibrationCase>& info) { return std::string(info.param.name); });

TEST_F(VoiceTest, ASlowDriverIsOnlyReportedWhenItsFilesAreThere) {
  // The second code belongs to the .UNC kind, which has no file here. It is switched off without a
  // message, and no key is scripted that could dismiss one.
  Driver("1\n14\n");
  dir.Write("two.ula", "x");
  player.VoiceSetup(s.con);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(player.devices().first_driver);
}

// A terminal on which a key is typed once the driver has run `runs` times.
class KeyAfterRuns final : public platform::Terminal {
 public:
  KeyAfterRuns(const testkit::ScratchDir& dir, size_t runs) : dir_(dir), runs_(runs) {}
  void Present(const platform::CellBuffer&, const platform::CursorState&) override {}
  std::optional<int> ReadKey(int) override {
    // The lines of driver.log are the clock: each run adds one, calibration runs included. Until
    // there are enough, the answer is "no key", and after the single 'q' it is "no key" again.
    if (typed_ || SplitLines(dir_.Read("driver.log")).size() < runs_) return std::nullopt;
    typed_ = true;
    return 'q';
  }
  void FlushInput() override {}
  void Suspend() override {}
  void Resume() override {}

 private:
  const testkit::ScratchDir& dir_;
  size_t runs_;
  bool typed_ = false;
};

TEST_F(VoiceTest, RepeatRunsTheDriverUntilAKeyWaitsAndLeavesTheKey) {
  Driver();
  dir.Write("one.unc", "x");
  player.VoiceSetup(s.con);
  // Set-up has already logged two calibration runs, so the key arrives after three more, the
  // plays. Set-up ran on the other console beforehand and is not repeated, as it is done once for
  // each player.
  KeyAfterRuns term(dir, 2 + 3);
  platform::Console con(term, s.services);
  player.PlayVoice(con, "one /R");
  const auto log = DriverLog();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[2], "/P fscal0.165 one.unc");
  EXPECT_EQ(log[4], "/P fscal0.165 one.unc");
  // Unlike repeating on the card, repeating through the driver leaves the key that ended it in the
  // buffer.
  EXPECT_EQ(con.PeekKey(), 'q');
}

TEST_F(VoiceTest, DriverListPlaysTheNamesThatHaveAFileOnce) {
  Driver();
  dir.Write("a.unc", "x");
  dir.Write("c.ula", "x");
  // Each name goes to the driver of the kind its file has, so one list can mix .unc and .ula. "b"
  // has no file and is skipped without ending the list.
  player.PlayVoice(s.con, "a /M b c");
  const auto log = DriverLog();
  EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()),
            (std::vector<std::string>{"/P fscal0.165 a.unc", "/P fscal1.165 c.ula"}));
}

}  // namespace
}  // namespace scv::sound
