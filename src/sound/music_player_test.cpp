// The music notation on a recording speaker: pitches, lengths, tempo, style, where a piece ends, and
// the .MUS files it comes from.
#include "sound/music_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "testkit/audio_fakes.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::sound {
namespace {

using testkit::RecordingSpeaker;

// A note as the speaker hears it: sound, its time, silence, the rest of its length.
std::vector<std::string> Note(int hz, int on_ms, int off_ms) {
  return {"Sound " + std::to_string(hz), "Wait " + std::to_string(on_ms), "NoSound", "Wait " + std::to_string(off_ms)};
}

std::vector<std::string> Calls(const std::string& music) {
  RecordingSpeaker speaker;
  PlayMusicString(speaker, music);
  EXPECT_EQ(speaker.calls.back(), "Release") << music;
  speaker.calls.pop_back();
  return speaker.calls;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(PitchTablesTest, OctaveFourSoundsOneSemitoneBelowTheNames) {
  const PitchTables tables = BuildPitchTables();
  const int expected[12] = {247, 262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466};
  for (int index = 0; index < 12; ++index) EXPECT_EQ(NoteFrequency(tables, index, 4), expected[index]) << index;
  EXPECT_EQ(NoteFrequency(tables, 0, 1), 31);
  EXPECT_EQ(NoteFrequency(tables, 0, 8), 3951);
}

TEST(MusicStringTest, TheScaleInEitherCase) {
  const auto scale = Join({Note(247, 437, 62), Note(277, 437, 62), Note(311, 437, 62), Note(330, 437, 62),
                           Note(370, 437, 62), Note(415, 437, 62), Note(466, 437, 62)});
  EXPECT_EQ(Calls("cdefgab"), scale);
  EXPECT_EQ(Calls("CDEFGAB"), scale);
}

struct MusicCase {
  const char* name;
  std::string music;
  std::vector<std::string> calls;
};

void PrintTo(const MusicCase& c, std::ostream* os) {
  *os << c.name;
}

class MusicStringCases : public ::testing::TestWithParam<MusicCase> {};

TEST_P(MusicStringCases, SoundsAsWritten) {
  EXPECT_EQ(Calls(GetParam().music), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, MusicStringCases,
    ::testing::Values(
        // Tempo: two or three digits, 32 to 255; a "T" without two digits is passed over.
        MusicCase{"Tempo60", "T60C", Note(247, 875, 125)}, MusicCase{"TempoRaisedTo32", "T10C", Note(247, 1640, 234)},
        MusicCase{"TempoLoweredTo255", "T300C", Note(247, 205, 29)},
        MusicCase{"TempoZeroIs32", "T000C", Note(247, 1640, 234)},
        MusicCase{"ThreeDigitTempo", "T090C", Note(247, 583, 83)},
        MusicCase{"TempoWithoutDigitsSkipped", "TC", Note(247, 437, 62)},
        MusicCase{"TempoWithOneDigitSkippedThenTheDigitEnds", "T5C", {}},
        // Octaves: a digit 1-8, or one up or down within them; anything else is the next element.
        MusicCase{"OctaveNineEnds", "O9C", {}}, MusicCase{"OctaveUp", "O+C", Note(494, 437, 62)},
        MusicCase{"OctaveDown", "o-c", Note(123, 437, 62)},
        MusicCase{"OctaveEightAndNoHigher", "O8O+C", Note(3951, 437, 62)},
        MusicCase{"OctaveOneAndNoLower", "O1O-C", Note(31, 437, 62)},
        MusicCase{"OctaveLeavesALetterToPlay", "OC", Note(247, 437, 62)},
        // Accidentals: sharps of E and B and flats of C and F sound as the plain note.
        MusicCase{"Sharps", "C+E+B+", Join({Note(262, 437, 62), Note(311, 437, 62), Note(466, 437, 62)})},
        MusicCase{"Flats", "D-F-C-", Join({Note(262, 437, 62), Note(330, 437, 62), Note(247, 437, 62)})},
        // Lengths: a digit sets the multiplier, "*" adds a half, "@" a quarter.
        MusicCase{"Half", "C2", Note(247, 875, 125)}, MusicCase{"Eighth", "C*", Note(247, 218, 31)},
        MusicCase{"DottedQuarter", "C1*", Note(247, 656, 93)}, MusicCase{"Sixteenth", "C@", Note(247, 109, 15)},
        MusicCase{"LaterDigitReplaces", "C*3", Note(247, 1312, 187)},
        // Pauses keep silent only for the sounding share.
        MusicCase{"Pause", "P", {"Wait 437"}}, MusicCase{"DottedHalfPause", "P2*", {"Wait 1093"}},
        // Style: normal 7/8, staccato 3/4; any other letter after S ends the piece there.
        MusicCase{"Staccato", "SSC", Note(247, 375, 125)}, MusicCase{"BackToNormal", "SSSNC", Note(247, 437, 62)},
        MusicCase{"UnknownStyleEndsAtIt", "SLC", {}},
        // Where a piece ends.
        MusicCase{"BlankEnds", "C D", Note(247, 437, 62)}, MusicCase{"TildeEnds", "C~D", Note(247, 437, 62)},
        MusicCase{"SignEnds", "C#D", Note(247, 437, 62)}, MusicCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

TEST(MusicStringTest, TheLastTwoOfAFullLineAreNotPlayed) {
  // With 255 characters there is no room for the end marks; the piece ends at the last character but one.
  RecordingSpeaker speaker;
  PlayMusicString(speaker, std::string(300, 'C'));
  int notes = 0;
  for (const std::string& call : speaker.calls) notes += call.rfind("Sound ", 0) == 0;
  EXPECT_EQ(notes, 253);
}

class MusicFileTest : public ::testing::Test {
 protected:
  testkit::ScratchDir dir;
  testkit::InDirectory in{dir.path()};
  testkit::ScriptedScreen s;
  RecordingSpeaker speaker;

  // The text of the error box the player waited in, or empty.
  std::string ErrorShown() {
    for (const auto& screen : s.term.at_reads())
      if (screen.at(1, 18).ch == 201) return screen.Text(1, 19, 80);
    return {};
  }
};

TEST_F(MusicFileTest, FirstLineOfTheFileInEitherCase) {
  dir.Write("TUNE.mus", "c\r\nd\r\n");
  PlayMusicFile(s.con, speaker, "songs\\tune.txt");
  EXPECT_EQ(speaker.calls, Join({Note(247, 437, 62), {"Release"}}));
}

TEST_F(MusicFileTest, TheBreakKeyEndsATune) {
  dir.Write("slow.mus", "T32C1C1C1C1\r\n");
  s.term.BreakAtCheck(3);
  EXPECT_THROW(PlayMusicFile(s.con, speaker, "slow"), platform::ProgramExit);
  EXPECT_EQ(speaker.calls, Join({Note(247, 1640, 234), {"Sound 247"}}));
}

TEST_F(MusicFileTest, MissingFileIsReported) {
  dir.MakeDirectory("tune.MUS");  // a directory is no music file
  s.term.Keys({'x'});
  PlayMusicFile(s.con, speaker, "tune");
  EXPECT_NE(ErrorShown().find("I cannot find the Music File tune.MUS"), std::string::npos);
  EXPECT_TRUE(speaker.calls.empty());
}

TEST_F(MusicFileTest, BadFilesPlayWhatTheyHold) {
  dir.Write("empty.mus", "");
  PlayMusicFile(s.con, speaker, "empty");
  EXPECT_EQ(speaker.calls, std::vector<std::string>{"Release"});

  speaker.calls.clear();
  dir.Write("binary.mus", std::string("\x01\xff\x00C\x1a", 5));
  PlayMusicFile(s.con, speaker, "binary");
  EXPECT_EQ(speaker.calls, std::vector<std::string>{"Release"});

  speaker.calls.clear();
  dir.Write("long.mus", std::string(100000, 'P') + "\r\nC\r\n");
  PlayMusicFile(s.con, speaker, "long");
  EXPECT_EQ(speaker.calls.size(), 254u);  // 253 pauses of the first 255 characters, then Release
  EXPECT_TRUE(ErrorShown().empty());
}

}  // namespace
}  // namespace scv::sound
