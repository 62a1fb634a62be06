/*
 * Drives the main menu through a scripted terminal and checks the screens, the picks chosen and
 * the programs started; only the StartablePath test needs no screen. A test queues its keys first,
 * then runs MainMenuTurn or MainMenu, and afterwards looks at the screens recorded at the key
 * reads. RecordingActions stands in for the picks where only the menu matters, while RecordingRig
 * keeps the standard picks and records the child programs. A script for MainMenu has to end on
 * Quit, since a read past the last key throws ScriptExhausted.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/golden.h"
#include "testkit/program_files.h"
#include "testkit/screen.h"
#include "tui/draw.h"

namespace scv::shell {
namespace {

using namespace platform;
using testkit::FindScreen;
using testkit::InDirectory;
using testkit::ScratchDir;
using testkit::ScreenBlockIs;
using testkit::ScriptedScreen;

// Actions that note which pick ran and leave a mess on the screen for the next turn to clear: every cell
// changed, and the cursor shown in the middle of it, as a form leaves it.
struct RecordingActions {
  std::vector<int> ran;
  PickActions actions;
  // The actions capture this, so the object has to stay where it was built; the actions of a copy
  // would still write into the first object's ran.
  RecordingActions() {
    for (int pick = 1; pick <= kPickCount; ++pick) {
      actions[static_cast<size_t>(pick) - 1] = [this, pick](Console& con) {
        ran.push_back(pick);
        con.screen().Fill({'#', Attr(kGreen, kMagenta)});
        con.GotoXY(44, 7);
        con.ShowCursor(true);
      };
    }
  }
};

// Where the menu's picks stand: from row 13 in columns 16 and 42, each padded to the longest ("compile
// Multiple Files ", 23).
int PickCol(int pick) {
  // Odd picks stand on the left, even ones on the right. The right column follows from 16 + 23 for
  // the padded label and 3 blanks, which gives 42.
  return (pick - 1) % 2 == 0 ? 16 : 42;
}
int PickRow(int pick) {
  // Integer division puts two picks on a row: pick 3 gives 13 + 2 / 2 = 14, pick 8 gives 13 + 7 /
  // 2 = 16.
  return 13 + (pick - 1) / 2;
}

// The pick that stands highlighted on a screen of the menu, 0 when none does.
int Highlighted(const CellBuffer& s) {
  int found = 0;
  // A second highlighted pick turns the result into -1, and further ones keep it there. A test
  // that expects a pick number therefore also proves that no other pick is lit.
  for (int pick = 1; pick <= kPickCount; ++pick)
    if (s.at(PickCol(pick), PickRow(pick)).attr == Attr(kWhite, kRed)) found = found ? -1 : pick;
  return found;
}

TEST(MainMenu, DrawnAsDefined) {
  ScriptedScreen rig;
  RecordingActions rec;
  // The hot letter q ends the turn at its first read, so the screen examined is the menu as first
  // drawn.
  rig.term.Keys({'q'});
  int current = 1;
  EXPECT_FALSE(MainMenuTurn(rig.con, current, rec.actions));
  const CellBuffer* found = FindScreen(rig.term, 11, "Scrivona Ver 1.1");
  ASSERT_NE(found, nullptr);
  // In the comparison below, the second block has one letter for each cell of the first, and the
  // table after it gives the colours of each letter. On the highlighted row, m is the marker in
  // column 15 and the run of W starts in column 16, where PickCol(1) points.
  const CellBuffer& s = *found;

  // The box from column 12 to 68 and row 10 to 17, centred; the heading on the first row inside; the picks
  // two to a row, padded to the longest, the first highlighted with its marker, the hot letters in white;
  // the black shadow one column on the left from the second row down, and one row below.
  EXPECT_TRUE(ScreenBlockIs(s, 11, 10, R"(
▓╔═══════════════════════════════════════════════════════╗▓
▓║                   Scrivona Ver 1.1                    ║▓
▓║                                                       ║▓
▓║  ►Information               create/Edit Text File     ║▓
▓║   compile One Text File     compile Multiple Files    ║▓
▓║   compile a file List       View Executable File      ║▓
▓║   HyperText Utilities       Quit                      ║▓
▓╚═══════════════════════════════════════════════════════╝▓
▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓)",
                            R"(
.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.
kbcccccccccccccccccccwwwwwwwwwwwwwwwwccccccccccccccccccccb.
kbcccccccccccccccccccccccccccccccccccccccccccccccccccccccb.
kbccmWWWWWWWWWWWWWWWWWWWWWWWccccccccccwccccccccccccccccccb.
kbcccccccccccwcccccccccccccccccccccccccwcccccccccccccccccb.
kbccccccccccccccccccwccccccccccwcccccccccccccccccccccccccb.
kbcccwcccccccccccccccccccccccccwcccccccccccccccccccccccccb.
kbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.
kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk..)",
                            {{'c', Attr(kBlack, kCyan)},
                             {'b', Attr(kBlue, kCyan)},
                             {'w', Attr(kWhite, kCyan)},
                             {'W', Attr(kWhite, kRed)},
                             {'m', Attr(kBlue, kRed)},
                             {'k', Attr(kBlack, kBlack)},
                             {'.', Attr(kBlue, kBlack)}}));

  // The backdrop with its banner, and the notice line.
  EXPECT_EQ(s.at(1, 5), (Cell{178, Attr(kBlue, kBlack)}));
  EXPECT_NE(s.RowText(2).find("Halvorin"), std::string::npos);
  // The whole row is compared: 1 blank, 77 characters and 2 blanks fill its 80 columns.
  EXPECT_EQ(s.RowText(25), " " + NoticeText() + "  ");
  EXPECT_EQ(NoticeText().size(), 77u);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(s.at(col, 25).attr, Attr(kLightGray, kBlack)) << col;
}

// Keys typed in the menu and the pick they end on; 0 means the menu was still open when they ran out.
struct KeyCase {
  const char* what;
  std::vector<int> keys;
  int chosen;
};

TEST(MainMenu, KeyRules) {
  // Each case starts on pick 1. Left and right step by one and up and down by two, so right and
  // four times down go 2, 4, 6, 8 and round to 2. The mouse case goes 2, 4, 3, 1 and ends on 3.
  const std::vector<KeyCase> cases = {
      {"Enter takes the highlighted pick", {kKeyEnter}, 1},
      {"the left button too", {kMouseLeftButton}, 1},
      {"right moves one pick on", {kKeyRight, kKeyEnter}, 2},
      {"left from the first wraps to the last", {kKeyLeft, kKeyEnter}, 8},
      {"right from the last wraps to the first", {kKeyEnd, kKeyRight, kKeyEnter}, 1},
      {"down moves one row", {kKeyDown, kKeyEnter}, 3},
      {"down from the last row wraps to the first", {kKeyRight, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, 2},
      {"up from the first row wraps to the last", {kKeyUp, kKeyEnter}, 7},
      {"End and Home", {kKeyEnd, kKeyEnter}, 8},
      {"Home after End", {kKeyEnd, kKeyHome, kKeyEnter}, 1},
      {"space moves on", {' ', ' ', ' ', kKeyEnter}, 4},
      {"mouse movement moves like the arrows",
       {kMouseRight, kMouseDown, kMouseLeft, kMouseUp, kMouseDown, kKeyEnter},
       3},
      {"a hot letter chooses at once", {'v'}, 6},
      {"in upper case too", {'V'}, 6},
      {"every hot letter", {'M'}, 4},
      {"'l' for the file list", {'l'}, 5},
      {"'h' for the utility", {'h'}, 7},
      {"'e' for the editor", {'e'}, 2},
      {"'i' for the information", {'I'}, 1},
      {"'o' for one file", {'o'}, 3},
      {"a letter that is no hot key does nothing", {'x', kKeyEnter}, 1},
      {"neither does a digit", {'7', kKeyEnter}, 1},
      {"Esc only moves to Quit", {kKeyEsc}, 0},
      {"Esc then Enter quits", {kKeyEsc, kKeyEnter}, 8},
      {"the right button moves to Quit", {kMouseRightButton, kMouseLeftButton}, 8},
      {"q quits at once", {'q'}, 8},
      {"Q as well", {'Q'}, 8},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new terminal and new actions for each case keep keys and recorded picks from leaking into
    // the next one.
    ScriptedScreen rig;
    RecordingActions rec;
    for (int key : c.keys) rig.term.Keys({key});
    int current = 1;
    bool more = true;
    bool ran_out = false;
    // The menu goes on reading until something is chosen. Running out of keys is thus the sign
    // that it was still open, which is what the case with Esc alone expects.
    try {
      more = MainMenuTurn(rig.con, current, rec.actions);
    } catch (const testkit::ScriptExhausted&) {
      ran_out = true;
    }
    if (c.chosen == 0) {
      EXPECT_TRUE(ran_out);
      EXPECT_TRUE(rec.ran.empty());
      continue;
    }
    // This ends the whole test, not just the case: after an exception more still has its starting
    // value and would say nothing about the turn.
    ASSERT_FALSE(ran_out);
    EXPECT_EQ(current, c.chosen);
    // RecordingActions has an action for Quit too, so an empty ran shows that the turn returned
    // before calling it.
    if (c.chosen == static_cast<int>(Pick::kQuit)) {
      EXPECT_FALSE(more);
      EXPECT_TRUE(rec.ran.empty());
    } else {
      EXPECT_TRUE(more);
      EXPECT_EQ(rec.ran, std::vector<int>{c.chosen});
    }
  }
}

TEST(MainMenu, EscLeavesTheHighlightOnQuitAndTheMenuOpen) {
  ScriptedScreen rig;
  RecordingActions rec;
  // Each screen is recorded before its key takes effect, so reads[1] shows the result of Down and
  // reads[2] that of Esc. The right button then finds the highlight on Quit already and leaves it
  // there.
  rig.term.Keys({kKeyDown, kKeyEsc, kMouseRightButton, 'q'});
  int current = 1;
  EXPECT_FALSE(MainMenuTurn(rig.con, current, rec.actions));
  const auto& reads = rig.term.at_reads();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(Highlighted(reads[0]), 1);
  EXPECT_EQ(Highlighted(reads[1]), 3);
  EXPECT_EQ(Highlighted(reads[2]), 8);
  EXPECT_EQ(Highlighted(reads[3]), 8);
  // Character 16 is the marker, drawn one column left of its pick: column 41, row 16 for Quit. It
  // must also be gone from column 15, row 14, beside pick 3.
  EXPECT_EQ(reads[2].at(PickCol(8) - 1, PickRow(8)), (Cell{16, Attr(kBlue, kRed)}));
  EXPECT_EQ(reads[2].at(PickCol(3) - 1, PickRow(3)).ch, ' ');
}

TEST(MainMenu, EveryTurnRedrawsAndKeepsThePickLastChosen) {
  ScriptedScreen rig;
  RecordingActions rec;
  // The second turn starts on pick 3, so Right and Enter choose 4; had the highlight gone back to
  // 1, they would choose 2. The four reads are the first menu, the menu after pick 3, the same
  // menu after Right, and the menu after pick 4.
  rig.term.Keys({'o', kKeyRight, kKeyEnter, 'q'});
  MainMenu(rig.con, rec.actions);
  EXPECT_EQ(rec.ran, (std::vector<int>{3, 4}));
  const auto& reads = rig.term.at_reads();
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(Highlighted(reads[0]), 1);
  // Back from "compile One Text File": its mess is gone, the highlight on it, the cursor hidden again.
  EXPECT_EQ(Highlighted(reads[1]), 3);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(reads[1].RowText(row).find('#'), std::string::npos) << row;
  EXPECT_FALSE(rig.term.cursors_at_reads()[1].visible);
  EXPECT_EQ(reads[1].RowText(25), " " + NoticeText() + "  ");
  EXPECT_EQ(Highlighted(reads[3]), 4);
  // The keyboard buffer is emptied at the start of every turn.
  EXPECT_GE(rig.term.flushes(), 3);
}

TEST(MainMenu, PicksWithoutAnActionComeStraightBack) {
  ScriptedScreen rig;
  rig.term.Keys({'h', 'q'});
  PickActions actions = StandardPickActions();
  // Assigning nullptr empties the std::function. The pick still becomes the current one, so the
  // second menu must show the highlight on 7.
  actions[static_cast<size_t>(Pick::kHyperTextUtilities) - 1] = nullptr;
  MainMenu(rig.con, actions);
  const auto& reads = rig.term.at_reads();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(Highlighted(reads[1]), 7);
}

TEST(MainMenu, HyperTextUtilitiesAsksForTheDatabase) {
  ScriptedScreen rig;
  // Esc leaves the utility's name prompt, which makes three reads: the menu, the prompt and the
  // menu again.
  rig.term.Keys({'h', platform::kKeyEsc, 'q'});
  MainMenu(rig.con, StandardPickActions());
  const auto& reads = rig.term.at_reads();
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_NE(reads[1].RowText(2).find("* * *   HYPERTEXT  Utility   * * *"), std::string::npos);
  EXPECT_NE(reads[1].RowText(15).find("Enter name of HYPERTEXT file. "), std::string::npos);
  EXPECT_EQ(Highlighted(reads[2]), 7);
}

TEST(MainMenu, EditTextFileAsksForTheNameAndOpensTheEditor) {
  ScratchDir dir;
  // The name is typed without a directory, so the test has to work from inside the scratch
  // directory.
  InDirectory here(dir.path());
  ScriptedScreen rig;
  rig.term.Keys({'e'});
  rig.term.Type("notes.txt");
  rig.term.Keys({kKeyEnter});
  rig.term.Type("Hello");
  // F10 leaves the editor with the text written to disk, as the read of notes.txt below confirms.
  // The file did not exist before, so this also covers creating one.
  rig.term.Keys({kKeyF10, 'q'});
  MainMenu(rig.con, StandardPickActions());
  const CellBuffer* title = FindScreen(rig.term, 2, "* * *  EDIT  A  TEXT  FILE  * * *");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->at(40, 2).attr, Attr(kWhite, kBlue));
  EXPECT_EQ(title->at(1, 10).ch, 178);
  EXPECT_NE(FindScreen(rig.term, 15, "Enter name of TEXT file."), nullptr);
  EXPECT_NE(FindScreen(rig.term, 18, "Press Enter for Directory."), nullptr);
  EXPECT_NE(FindScreen(rig.term, 1, "* * *   EDITOR   * * *"), nullptr);
  EXPECT_EQ(dir.Read("notes.txt"), "Hello");
  EXPECT_EQ(Highlighted(rig.term.at_reads().back()), 2);
}

TEST(MainMenu, EditTextFileEndsOnAnEmptyOrRefusedName) {
  ScratchDir dir;
  InDirectory here(dir.path());
  ScriptedScreen rig;
  // Three visits to the pick follow. Esc throws away the name already typed, and each of the other
  // two names brings up an error box that the blank dismisses. No key is read until MainMenu runs,
  // so the directory made halfway through the script is there in time.
  rig.term.Keys({'e'});
  rig.term.Type("typed");
  rig.term.Keys({kKeyEsc, 'e'});
  rig.term.Type("*.TXT");
  rig.term.Keys({kKeyEnter, ' ', 'e'});
  // A directory is told as such, not as an illegal name.
  dir.MakeDirectory("drafts");
  rig.term.Type("drafts");
  rig.term.Keys({kKeyEnter, ' ', 'q'});
  MainMenu(rig.con, StandardPickActions());
  EXPECT_NE(FindScreen(rig.term, 19, "Wild cards are not supported."), nullptr);
  EXPECT_NE(FindScreen(rig.term, 19, "drafts is a directory, not a file."), nullptr);
  EXPECT_FALSE(testkit::EverShown(rig.term, "* * *   EDITOR   * * *"));
  EXPECT_EQ(Highlighted(rig.term.at_reads().back()), 2);
}

TEST(MainMenu, TheListCompilersOpenTheirFirstScreensAndComeBack) {
  ScriptedScreen rig;
  // "compile Multiple Files " opens the menu-definition form; "compile a file List" asks for the list.
  rig.term.Keys({'m', kKeyEsc, 'l', kKeyEsc, 'q'});
  MainMenu(rig.con, StandardPickActions());
  EXPECT_NE(FindScreen(rig.term, 2, "* * *  DEFINE  THE  MENU  SCREEN  * * *"), nullptr);
  EXPECT_NE(FindScreen(rig.term, 2, "* * *  RETRIEVE  A  FILELIST  * * *"), nullptr);
  EXPECT_EQ(Highlighted(rig.term.at_reads().back()), 5);

  // Several files want the compile memory first.
  ScriptedScreen low;
  // A largest block of 59999 fails the memory check. Enter dismisses the message, and the form
  // must never have been opened.
  low.services.largest_free_block = [] { return 59999; };
  low.term.Keys({'m', kKeyEnter, 'q'});
  MainMenu(low.con, StandardPickActions());
  EXPECT_NE(FindScreen(low.term, 19, "Insufficient memory to execute"), nullptr);
  EXPECT_EQ(FindScreen(low.term, 2, "DEFINE  THE  MENU  SCREEN"), nullptr);
}

// The standard picks with the child programs recorded instead of started.
struct RecordingRig : ScriptedScreen {
  std::vector<std::vector<std::string>> runs;
  RecordingRig() {
    // The hook receives the argument list that would have been started. Returning 0 counts as a
    // successful start, so no error box follows and a script needs no key to dismiss one. It
    // captures this, so the rig must not be copied or moved.
    services.swap_hooks.run = [this](const std::vector<std::string>& argv) {
      runs.push_back(argv);
      return 0;
    };
  }
};

TEST(RecordedRuns, ViewExecutableFileReportsAMissingFile) {
  ScratchDir dir;
  InDirectory here(dir.path());
  RecordingRig rig;
  // The extension is added before the file is looked for, which is why the message speaks of
  // NAME.EXE. The blank dismisses that message.
  rig.term.Keys({'v'});
  rig.term.Type("NAME");
  rig.term.Keys({kKeyEnter, ' ', 'q'});
  MainMenu(rig.con, StandardPickActions());

  EXPECT_TRUE(rig.runs.empty());
  const CellBuffer* title = FindScreen(rig.term, 2, "* * *  VIEW  AN  EXECUTABLE  TEXT  FILE  * * *");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->at(40, 2).attr, Attr(kWhite, kBlue));
  EXPECT_EQ(title->at(1, 10).ch, 178);
  EXPECT_NE(FindScreen(rig.term, 15, "Enter name of EXE file."), nullptr);
  const CellBuffer* error = FindScreen(rig.term, 19, "The file NAME.EXE was not found.");
  ASSERT_NE(error, nullptr);
  // The menu came back, the highlight on the pick.
  EXPECT_EQ(Highlighted(rig.term.at_reads().back()), 6);
}

TEST(RecordedRuns, ViewExecutableFileStartsTheFileTypedWithoutItsExtension) {
  ScratchDir dir;
  InDirectory here(dir.path());
  const std::string report = dir.Write("REPORT.EXE", {'#', '!'});
  ::chmod(report.c_str(), 0755);
  // Any typed extension is dropped and .EXE put in its place, and the result is matched to the
  // file on disk without regard to case. So report.txt turns into report.EXE and is started as
  // ./REPORT.EXE.
  const std::vector<std::string> typed = {"REPORT", "report", "report.txt", "REPORT.EXE"};
  for (const std::string& name : typed) {
    SCOPED_TRACE(name);
    RecordingRig rig;
    rig.term.Keys({'v'});
    rig.term.Type(name);
    rig.term.Keys({kKeyEnter, 'q'});
    MainMenu(rig.con, StandardPickActions());
    ASSERT_EQ(rig.runs.size(), 1u);
    ASSERT_FALSE(rig.runs[0].empty());
    EXPECT_EQ(rig.runs[0][0], "./REPORT.EXE");
    EXPECT_EQ(FindScreen(rig.term, 19, "was not found"), nullptr);
  }
}

// A file that is there but cannot be started (copied without its execute bits, or no program at all) is
// told so, instead of the pick coming back as if it had run.
TEST(MainMenu, ViewExecutableFileTellsWhyAFileCannotBeStarted) {
  ScratchDir dir;
  InDirectory here(dir.path());
  ::chmod(dir.Write("COPIED.EXE", {'#', '!', '/', 'b', 'i', 'n', '/', 't', 'r', 'u', 'e', '\n'}).c_str(), 0644);
  ::chmod(dir.Write("TEXT.EXE", std::string("only text\n")).c_str(), 0755);
  // The plain ScriptedScreen is used here so that the start is really attempted. The first file is
  // a proper script without execute bits, which the system refuses with EACCES; the second has the
  // bits but no program format, which gives ENOEXEC.
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"COPIED", "COPIED.EXE cannot be started: Access denied"},
      {"TEXT", "TEXT.EXE cannot be started: Invalid format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedScreen rig;
    rig.term.Keys({'v'});
    rig.term.Type(c.typed);
    rig.term.Keys({kKeyEnter, ' ', 'q'});
    MainMenu(rig.con, StandardPickActions());
    EXPECT_NE(FindScreen(rig.term, 19, c.message), nullptr);
    EXPECT_EQ(Highlighted(rig.term.at_reads().back()), 6);
  }
}

TEST(RecordedRuns, ViewExecutableFileWithAnEmptyAnswerRunsNothing) {
  ScratchDir dir;
  InDirectory here(dir.path());
  RecordingRig rig;
  rig.term.Keys({'v'});
  rig.term.Type("SOMETHING");
  // Esc makes the answer empty in spite of the typed text. The pick has to return before it adds
  // the extension, or it would go looking for a file called .EXE.
  rig.term.Keys({kKeyEsc, 'q'});
  MainMenu(rig.con, StandardPickActions());
  EXPECT_TRUE(rig.runs.empty());
  EXPECT_EQ(FindScreen(rig.term, 19, "was not found"), nullptr);
}

TEST(RecordedRuns, InformationStartsTheProgramBesideTheOwnFile) {
  ScratchDir dir;
  const std::string info = dir.Write("scvinfo.exe", {'#', '!'});
  RecordingRig rig;
  // The directory is taken from this path, and the test does not change into the scratch
  // directory, so the program can only be found beside own_path. The file scv itself is never
  // created and need not exist.
  rig.services.own_path = dir.Path("scv");
  rig.term.Keys({'i', 'q'});
  MainMenu(rig.con, StandardPickActions());
  EXPECT_EQ(rig.runs, (std::vector<std::vector<std::string>>{{info}}));
}

TEST(RecordedRuns, InformationWithoutItsFileDoesNothing) {
  RecordingRig rig;
  rig.term.Keys({'i', 'q'});
  MainMenu(rig.con, StandardPickActions());
  EXPECT_TRUE(rig.runs.empty());
  const auto& reads = rig.term.at_reads();
  ASSERT_EQ(reads.size(), 2u);
  // The highlight starts on pick 1 and Information is pick 1, so the second menu must equal the
  // first cell for cell. A message or a moved highlight would show up as a difference.
  EXPECT_EQ(reads[0], reads[1]);
}

TEST(MainMenu, CompileOneTextFileOpensTheCompileFormAndComesBack) {
  ScriptedScreen rig;
  rig.term.Keys({'o', kKeyEsc, 'q'});
  MainMenu(rig.con, StandardPickActions());
  EXPECT_NE(FindScreen(rig.term, 2, "* * *  COMPILE  A  TEXT  FILE  * * *"), nullptr);
  EXPECT_EQ(Highlighted(rig.term.at_reads().back()), 3);
}

TEST(StartablePath, ABareNameIsTakenFromTheCurrentDirectory) {
  ScratchDir dir;
  InDirectory here(dir.path());
  // Only the name matters here, not the content. A name found on disk comes back in the spelling
  // it has there, while one that is missing keeps the spelling given.
  dir.Write("Guide.EXE", {1});
  EXPECT_EQ(StartablePath("GUIDE.EXE"), "./Guide.EXE");
  EXPECT_EQ(StartablePath("missing.exe"), "./missing.exe");
  EXPECT_EQ(StartablePath("/bin/sh"), "/bin/sh");
  EXPECT_EQ(StartablePath("sub/x.exe"), "sub/x.exe");
}

}  // namespace
}  // namespace scv::shell
