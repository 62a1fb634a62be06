/*
 * Drives the whole program, from the check of its own file to the exit code, on a scripted
 * terminal. Each run gets a program file path and a script of pauses and keys timed to the waits
 * of the start-up screens, and the recorded screens then show which stages were reached and in
 * what order. StartUp is tested for its order and return codes, RunScv for turning exceptions into
 * a report and an exit code.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "platform/exit_codes.h"
#include "platform/io_error.h"
#include "platform/keys.h"
#include "testkit/audio_fakes.h"
#include "testkit/files.h"
#include "testkit/program_files.h"
#include "testkit/screen.h"

namespace scv::shell {
namespace {

using namespace platform;
using testkit::DamagedBytes;
using testkit::FindScreen;
using testkit::ScratchDir;
using testkit::ScriptedScreen;
using testkit::SealedBytes;

// The index of the first screen shown while waiting that has `text` on `row`, or -1.
int FirstRead(const testkit::ScriptedTerminal& term, int row, const std::string& text) {
  // One entry per recorded wait, oldest first, so comparing two indices compares the times at
  // which the screens appeared.
  const auto& reads = term.at_reads();
  for (size_t i = 0; i < reads.size(); ++i)
    if (reads[i].RowText(row).find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(StartUp, ChecksThenShowsBothLogosThenTheMenuUntilQuit) {
  ScriptedScreen rig;
  ScratchDir dir;
  rig.services.own_path = dir.Write("scv", SealedBytes());
  // No key during the check and the maker's logo: each waits its full time. A key ends the title.
  rig.term.Pause(2000 + 5000 + 400 + 1);
  // The pause adds up the check's two seconds, the maker's logo and the 400 ms slide; one more
  // millisecond puts the space inside the title's wait. The q then quits the menu.
  rig.term.Keys({' ', 'q'});

  EXPECT_EQ(StartUp(rig.con, StandardPickActions()), 0);

  const int check = FirstRead(rig.term, 11, "Performing Virus check on ");
  const int passed = FirstRead(rig.term, 13, "Passed.. program clear.");
  // The top edge of the maker's name panel: a corner and 62 double lines between columns 8 and 71.
  const int maker =
      FirstRead(rig.term, 4, std::string(1, static_cast<char>(201)) + std::string(62, static_cast<char>(205)));
  const int title = FirstRead(rig.term, 21, "tm");
  const int menu = FirstRead(rig.term, 11, "Scrivona Ver 1.1");
  // Only the first index needs this test; the rising chain below then rules out -1 for the others.
  ASSERT_GE(check, 0);
  EXPECT_LE(check, passed);
  EXPECT_LT(passed, maker);
  EXPECT_LT(maker, title);
  EXPECT_LT(title, menu);
  EXPECT_EQ(rig.term.at_reads()[static_cast<size_t>(check)].RowText(12).find("scv") != std::string::npos, true);

  // The end: the screen cleared in the normal colour, the cursor shown, all of it on the terminal.
  EXPECT_EQ(rig.term.shown(), CellBuffer{});
  EXPECT_TRUE(rig.term.cursor().visible);
  EXPECT_EQ(rig.term.keys_left(), 0u);
}

TEST(StartUp, ADamagedProgramEndsAfterTheWarningWithItsCode) {
  ScriptedScreen rig;
  ScratchDir dir;
  rig.services.own_path = dir.Write("scv", DamagedBytes());
  rig.term.Pause(1500);
  // The key arrives 500 ms into the warning, after the check window's full second.
  rig.term.Keys({' '});

  EXPECT_EQ(StartUp(rig.con, StandardPickActions()), platform::kExitIntegrityFailed);
  EXPECT_NE(FindScreen(rig.term, 10, "scv has failed the self-verification test!!"), nullptr);
  EXPECT_EQ(FindScreen(rig.term, 11, "Scrivona Ver 1.1"), nullptr);
  EXPECT_EQ(FindScreen(rig.term, 13, "Passed"), nullptr);
}

TEST(StartUp, EntriesReachVoiceAndMusicFromTheStart) {
  ScriptedScreen rig;
  ScratchDir dir;
  testkit::InDirectory in(dir.path());
  testkit::RecordingAudioOutput audio;
  testkit::RecordingSpeaker speaker;
  rig.services.audio = &audio;
  rig.services.speaker = &speaker;
  // Even a program that ends at its check has set the hooks: they come before it.
  rig.services.own_path = dir.Write("scv", DamagedBytes());
  rig.term.Pause(1500);
  rig.term.Keys({' '});
  StartUp(rig.con, StandardPickActions());

  ASSERT_TRUE(rig.services.play_voice && rig.services.play_music);
  dir.Write("tune.mus", "C");
  dir.Write("hello.voi", "x");
  // The names are given without extension and the files lie in the scratch directory, which
  // InDirectory has made the current one.
  rig.services.play_music(rig.con, "tune");
  rig.services.play_voice(rig.con, "hello");
  EXPECT_EQ(speaker.calls.front(), "Sound 247");
  EXPECT_EQ(speaker.calls.back(), "Bits 1 16572");
}

// A program whose first pick fails in the way given, and what the end of the program shows for it.
struct EndCase {
  // Names the case in a failure message; row and shown say where the report must carry which text.
  const char* what;
  std::function<void()> fail;
  int row;
  std::string shown;
};

TEST(RunScv, ErrorsEndThroughTheExitReportWithCodeOne) {
  // The report prints 101 in hexadecimal, 6 x 16 + 5 = 0x65, and splits the location 0x12345678
  // into its upper and lower 16 bits, 1234:5678. The break key carries code 255, yet RunScv still
  // has to return 1.
  const std::vector<EndCase> cases = {
      {"a write error", [] { throw IoError(101, "write", 0x12345678); }, 12,
       "Critical Error #0065 at program location 1234:5678"},
      {"its text", [] { throw IoError(101, "write", 0x12345678); }, 14, "Error: 101, Disk write error (full?)"},
      {"the break key", [] { throw ProgramExit(255); }, 12, "BREAK KEY PRESSED"},
      {"an exhausted heap", [] { throw std::bad_alloc(); }, 14, "Error: 203, Heap overflow error"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedScreen rig;
    ScratchDir dir;
    rig.services.own_path = dir.Write("scv", SealedBytes());
    PickActions actions;
    actions[0] = [&](Console&) { c.fail(); };
    rig.term.Pause(2000 + 5000 + 400 + 1);
    // The space ends the title, Enter picks the first menu entry, whose action throws, and the
    // last space ends the wait on the report.
    rig.term.Keys({' ', kKeyEnter, ' '});

    EXPECT_EQ(RunScv(rig.con, actions), 1);
    const CellBuffer* report = FindScreen(rig.term, 11, "ABNORMAL EXIT");
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->RowText(c.row).find(c.shown), std::string::npos) << report->RowText(c.row);
    EXPECT_TRUE(rig.con.cursor().visible);
  }
}

TEST(RunScv, AnOrderlyExitEndsWithItsCodeAndNoReport) {
  ScriptedScreen rig;
  ScratchDir dir;
  rig.services.own_path = dir.Write("scv", SealedBytes());
  PickActions actions;
  actions[0] = [](Console&) { throw ProgramExit(0); };
  rig.term.Pause(2000 + 5000 + 400 + 1);
  // One key fewer than in the error cases, because no report is shown that would wait for it.
  rig.term.Keys({' ', kKeyEnter});
  EXPECT_EQ(RunScv(rig.con, actions), 0);
  EXPECT_EQ(FindScreen(rig.term, 11, "ABNORMAL EXIT"), nullptr);
  EXPECT_EQ(rig.con.screen(), CellBuffer{});
}

TEST(RunScv, AMissingProgramFileIsAnErrorNotACrash) {
  ScriptedScreen rig;
  ScratchDir dir;
  // Dir.Path gives a name without creating the file, so the check fails on reading it, after its
  // first second; the key at 1500 ms then ends the report.
  rig.services.own_path = dir.Path("gone");
  rig.term.Pause(1500);
  rig.term.Keys({' '});
  EXPECT_EQ(RunScv(rig.con, StandardPickActions()), 1);
  const CellBuffer* report = FindScreen(rig.term, 11, "ABNORMAL EXIT");
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report->RowText(14).find("Error: 2, File not found"), std::string::npos) << report->RowText(14);
}

TEST(StartUp, UsageAndVersion) {
  const std::string usage = ScvUsage();
  // Searching backwards from position 0 can match only at the very start, so 0 means the text
  // begins with this line.
  EXPECT_EQ(usage.rfind("Usage: scv [--help | --version]\n", 0), 0u);
  EXPECT_NE(usage.find("at least 80 columns by 25 rows"), std::string::npos);
  EXPECT_NE(usage.find(platform::kExitCodeTable), std::string::npos);
  EXPECT_EQ(ScvVersion(), "scv (Scrivona) 1.1\n");
}

}  // namespace
}  // namespace scv::shell
