/*
 * Runs the start-up screens against a scripted terminal and clock and checks what stood on the
 * screen. The self-verification tests write a program file to a scratch directory and, where a key
 * is wanted, script it before the call, since the call returns only once its waits are over. The
 * screens recorded during those waits are then searched for text on a given row. The logo and
 * title page tests compare cells, colours and columns directly.
 */
#include "shell/startup_screens.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/golden.h"
#include "testkit/program_files.h"
#include "testkit/screen.h"

namespace scv::shell {
namespace {

using platform::Attr;
using platform::CellBuffer;
using namespace platform;  // colours
using testkit::DamagedBytes;
using testkit::FindScreen;
using testkit::ScratchDir;
using testkit::ScreenBlockIs;
using testkit::ScriptedScreen;
using testkit::SealedBytes;

// The colours of the start-up windows: the check's yellow on blue, the warning's frame white on red and
// its text yellow on red, the cleared screen around them.
const testkit::AttrLegend kLegend = {{'y', Attr(kYellow, kBlue)},
                                     {'w', Attr(kWhite, kRed)},
                                     {'r', Attr(kYellow, kRed)},
                                     {'.', Attr(kLightGray, kBlack)}};

TEST(ProgramBaseName, DropsDirectoryAndExtension) {
  const std::map<std::string, std::string> cases = {
      {"/opt/scv/scv", "scv"}, {"/opt/scv/SCV.EXE", "SCV"}, {"scv.bin", "scv"},
      {"/a.b/tool", "tool"},   {"/x/.hidden", ".hidden"},   {"/x/my.prog.exe", "my.prog"},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(ProgramBaseName(path), base) << path;
}

TEST(SelfVerification, ShowsTheCheckWindowAndPassesASoundFile) {
  ScriptedScreen rig;
  ScratchDir dir;
  const std::string path = dir.Write("authoring.exe", SealedBytes());
  // Hidden beforehand, so that the visible cursor at the end proves the function itself showed it.
  rig.con.ShowCursor(false);

  ASSERT_TRUE(SelfVerification(rig.con, path));

  // While it checks: the double yellow-on-blue window, the text and the base name centred in it.
  ASSERT_FALSE(rig.term.at_reads().empty());
  const CellBuffer* checking = FindScreen(rig.term, 11, "Performing Virus check on ");
  ASSERT_NE(checking, nullptr);
  // The block starts at column 19, row 9, one cell outside the frame's corner at 20, 10, so it
  // also covers the cleared cells around the window. Row 13 is still blank because the verdict has
  // not been written yet.
  EXPECT_TRUE(ScreenBlockIs(*checking, 19, 9, R"(

 ╔═══════════════════════════════════════╗
 ║      Performing Virus check on        ║
 ║               authoring               ║
 ║                                       ║
 ╚═══════════════════════════════════════╝
)",
                            R"(
............................................
.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..
.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..
.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..
.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..
.yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..
............................................)",
                            kLegend));

  // Then the verdict under the name.
  const CellBuffer* passed = FindScreen(rig.term, 13, "Passed.. program clear.");
  ASSERT_NE(passed, nullptr);
  // The window spans 41 columns and the text 23, which leaves 18: nine on each side, so the text
  // starts at column 20 + 9 = 29.
  EXPECT_EQ(passed->Text(29, 13, 23), "Passed.. program clear.");
  EXPECT_EQ(passed->at(29, 13).attr, kLegend.at('y'));

  // Each message stood for a second; afterwards the screen is clear and the cursor back.
  EXPECT_GE(rig.clock.NowMs(), 1'000'000u + 2000u);
  // A default CellBuffer serves as the picture of a cleared screen, so its initial cells must
  // match what clearing leaves.
  CellBuffer clear;
  EXPECT_EQ(rig.con.screen(), clear);
  EXPECT_TRUE(rig.con.cursor().visible);
}

TEST(SelfVerification, ADamagedFileGetsTheWarningUntilAKey) {
  ScriptedScreen rig;
  ScratchDir dir;
  const std::string path = dir.Write("scvcopy", DamagedBytes());
  rig.term.Pause(2500);  // through the check window's second
  // The key comes 1500 ms into the warning, since the check window takes the first 1000 ms. A key
  // within that first second would end the check's wait instead and never reach the warning.
  rig.term.Keys({'k'});

  ASSERT_FALSE(SelfVerification(rig.con, path));

  const CellBuffer* warning = FindScreen(rig.term, 8, " WARNING!!! ");
  ASSERT_NE(warning, nullptr);
  // Nothing of the check window is left behind it: the screen was cleared first.
  EXPECT_TRUE(ScreenBlockIs(*warning, 9, 7, R"(

 ╔═══════════════════════ WARNING!!! ════════════════════════╗
 ║                                                           ║
 ║   scvcopy has failed the self-verification test!!         ║
 ║   The program may have been accidentally corrupted, or    ║
 ║   it may have been infected by a computer virus.          ║
 ║   Please run your Anti-virus program to check your PC.    ║
 ║                                                           ║
 ╚═══════════════════════════════════════════════════════════╝
)",
                            R"(
...............................................................
.wwwwwwwwwwwwwwwwwwwwwwwwrrrrrrrrrrrrwwwwwwwwwwwwwwwwwwwwwwwww.
.wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.
.wwwwrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrwwwwwwwwww.
.wwwwrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrwwwww.
.wwwwrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrwwwwwwwwwww.
.wwwwrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrwwwww.
.wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.
.wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.
...............................................................)",
                            kLegend));

  // The key ended the ten seconds early and was consumed; the window is gone, the cursor shown.
  EXPECT_LT(rig.clock.NowMs(), 1'000'000u + 2500u + 10000u);
  EXPECT_EQ(rig.term.keys_left(), 0u);
  EXPECT_EQ(rig.con.screen(), CellBuffer{});
  EXPECT_TRUE(rig.con.cursor().visible);
  EXPECT_EQ(rig.con.text_attr(), Attr(kLightGray, kBlack));
}

TEST(SelfVerification, TheWarningGivesUpWaitingAfterTenSeconds) {
  ScriptedScreen rig;
  ScratchDir dir;
  const std::string path = dir.Write("scv", DamagedBytes());
  ASSERT_FALSE(SelfVerification(rig.con, path));
  // No key is scripted, so both waits run out: 1000 ms for the check window and 10000 ms for the
  // warning.
  EXPECT_GE(rig.clock.NowMs(), 1'000'000u + 1000u + 10000u);
}

TEST(SelfVerification, ALongNameStaysInsideTheWindows) {
  ScriptedScreen rig;
  ScratchDir dir;
  // Sixty characters without a dot, so the base name is the whole name, well over the 39 columns
  // between the check window's borders.
  const std::string path = dir.Write(std::string(60, 'n'), DamagedBytes());
  ASSERT_FALSE(SelfVerification(rig.con, path));
  // The first recorded screen belongs to the wait before the file is read, when the name is
  // already on row 12.
  const CellBuffer& checking = rig.term.at_reads().front();
  // Character 186 is the double vertical line of code page 437. Finding it at columns 20 and 60
  // shows that the name overwrote neither side of the frame.
  EXPECT_EQ(checking.at(20, 12).ch, 186);
  EXPECT_EQ(checking.at(60, 12).ch, 186);
  const CellBuffer* warning = FindScreen(rig.term, 8, " WARNING!!! ");
  ASSERT_NE(warning, nullptr);
  // Row 10 carries the name in the warning, and column 70 is the right side of its frame.
  EXPECT_EQ(warning->at(70, 10).ch, 186);
}

TEST(SelfVerification, AFileTooShortForATrailerFails) {
  ScriptedScreen rig;
  ScratchDir dir;
  // Three bytes cannot hold a trailer. Such a file has to count as failed and give false, not
  // raise an error as an unreadable one would.
  const std::string path = dir.Write("stub", {156, 1, 2});
  EXPECT_FALSE(SelfVerification(rig.con, path));
}

TEST(MakerLogoScreen, PanelsShadowsAndLettering) {
  ScriptedScreen rig;
  MakerLogoScreen(rig.con);
  const CellBuffer& s = rig.con.screen();
  const uint8_t backdrop = Attr(kBlue, kBlack), black = Attr(kBlack, kBlack);
  const uint8_t name = Attr(kWhite, kRed), contact = Attr(kBlack, kCyan);

  EXPECT_EQ(s.at(1, 1), (Cell{178, backdrop}));
  EXPECT_EQ(s.at(80, 25), (Cell{178, backdrop}));

  // The name panel, columns 8-71 and rows 4-14, and its shadow two columns wide and one row deep.
  EXPECT_EQ(s.at(8, 4), (Cell{201, name}));
  EXPECT_EQ(s.at(71, 4), (Cell{187, name}));
  EXPECT_EQ(s.at(8, 14), (Cell{200, name}));
  EXPECT_EQ(s.at(71, 14), (Cell{188, name}));
  // The right-hand shadow begins on row 5, one below the panel's top edge, and runs down through
  // the corner on row 15.
  for (int row = 5; row <= 15; ++row) {
    EXPECT_EQ(s.at(72, row).attr, black) << row;
    EXPECT_EQ(s.at(73, row).attr, black) << row;
  }
  for (int col = 10; col <= 73; ++col) EXPECT_EQ(s.at(col, 15).attr, black) << col;
  // These three cells touch the shadow from the left, from above and from the right. They must
  // still show the backdrop, which pins down where the shadow ends.
  EXPECT_EQ(s.at(9, 15), (Cell{178, backdrop}));
  EXPECT_EQ(s.at(72, 4), (Cell{178, backdrop}));
  EXPECT_EQ(s.at(74, 10), (Cell{178, backdrop}));

  // The lettering: full blocks with light-shade shadows, all inside the frame, every shadow cell just
  // below and right of a block.
  int blocks = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell& c = s.at(col, row);
      // In this picture codes 219 and 176 occur only in the lettering; the backdrop uses 178 and
      // the contact panel's shadow 223 and 221. The whole screen can therefore be scanned for
      // stray letter cells.
      if (c.ch != 219 && c.ch != 176) continue;
      // The strict comparisons leave out the frame itself, at columns 8 and 71 and rows 4 and 14.
      EXPECT_TRUE(col > 8 && col < 71 && row > 4 && row < 14) << col << "," << row;
      EXPECT_EQ(c.attr, name);
      if (c.ch == 219) ++blocks;
      if (c.ch == 176) {
        EXPECT_EQ(s.at(col - 1, row - 1).ch, 219) << col << "," << row;
      }
    }
  }
  // Without a minimum the loop above would also pass on a screen with no lettering at all.
  EXPECT_GT(blocks, 100);

  // The contact panel, columns 25-53 and rows 17-23, its half-cell shadows below and right.
  EXPECT_EQ(s.at(25, 17), (Cell{201, contact}));
  EXPECT_EQ(s.at(53, 17), (Cell{187, contact}));
  EXPECT_EQ(s.at(25, 23), (Cell{200, contact}));
  EXPECT_EQ(s.at(53, 23), (Cell{188, contact}));
  for (int col = 26; col <= 54; ++col) EXPECT_EQ(s.at(col, 24).ch, 223) << col;
  // Columns 25 and 55 lie just past the two ends of the lower shadow and must still show the
  // backdrop.
  EXPECT_EQ(s.at(25, 24).ch, 178);
  EXPECT_EQ(s.at(55, 24).ch, 178);
  for (int row = 19; row <= 23; ++row) EXPECT_EQ(s.at(54, row).ch, 221) << row;
  EXPECT_EQ(s.at(54, 18).ch, 178);
  // The five rows between the borders, each 27 columns wide from 26 to 52; a missing contact line
  // would leave its row blank.
  for (int row = 18; row <= 22; ++row) {
    std::string line = s.Text(26, row, 27);
    EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << "contact line on row " << row;
    EXPECT_EQ(s.at(26, row).attr, contact);
  }
}

TEST(TitleLogoScreen, SlidesInFromTheRightInEightySteps) {
  ScriptedScreen rig;
  // A filler that the title page does not use, so columns the slide has not reached can be told
  // from page columns.
  rig.con.screen().Fill({'x', Attr(kGreen, kBlack)});
  // The key is ready from the start, yet all 80 steps must still run; it only cuts short the wait
  // after the slide.
  rig.term.Keys({'k'});
  const CellBuffer page = TitlePage();

  std::vector<int> steps;
  std::vector<uint64_t> slept;
  CellBuffer middle;
  TitleLogoScreen(rig.con, [&](int step, const CellBuffer& screen) {
    steps.push_back(step);
    slept.push_back(rig.clock.slept());
    // The hook gets a reference to the live screen, which later steps change, so the picture of
    // step 33 has to be copied.
    if (step == 33) middle = screen;
  });

  ASSERT_EQ(steps.size(), 80u);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(steps[static_cast<size_t>(i)], i + 1);
  // Step 33 has copied the page's columns 1-33 to the screen's 48-80; the rest is as it was.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 47; ++col) ASSERT_EQ(middle.at(col, row), (Cell{'x', Attr(kGreen, kBlack)})) << col;
    for (int col = 48; col <= 80; ++col) ASSERT_EQ(middle.at(col, row), page.at(col - 47, row)) << col << "," << row;
  }
  // Five milliseconds after every step.
  for (size_t i = 1; i < slept.size(); ++i) EXPECT_EQ(slept[i] - slept[i - 1], 5u);
  // The first reading was taken before the first delay, so the difference covers all of them: 80 x
  // 5 = 400 ms.
  EXPECT_EQ(rig.clock.slept() - slept.front(), 400u);

  EXPECT_EQ(rig.con.screen(), page);
  EXPECT_FALSE(rig.con.cursor().visible);
  EXPECT_EQ(rig.term.keys_left(), 0u);
}

TEST(TitleLogoScreen, WaitsTenSecondsWithoutAKey) {
  ScriptedScreen rig;
  const uint64_t start = rig.clock.NowMs();
  TitleLogoScreen(rig.con);
  // The slide's 80 delays of 5 ms come before the ten seconds, hence the two terms.
  EXPECT_GE(rig.clock.NowMs() - start, 400u + 10000u);
}

TEST(TitlePage, LetteringInWhiteOnBlueWithItsTradeMark) {
  const CellBuffer page = TitlePage();
  const uint8_t attr = Attr(kWhite, kBlue);
  int blocks = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell& c = page.at(col, row);
      EXPECT_EQ(c.attr, attr);
      // The lettering begins on row 5 and the underline stands on row 21, so text beyond these
      // bounds means that something has moved.
      if (row < 4 || row > 21) {
        EXPECT_EQ(c.ch, ' ') << col << "," << row;
      }
      if (c.ch == 219) ++blocks;
      if (c.ch == 176) {
        EXPECT_EQ(page.at(col - 1, row - 1).ch, 219) << col << "," << row;
      }
    }
  }
  EXPECT_GT(blocks, 150);
  EXPECT_EQ(page.Text(77, 21, 2), "tm");
  // The mark ends at column 78; the last two columns stay blank.
  EXPECT_EQ(page.Text(79, 21, 2), "  ");
}

}  // namespace
}  // namespace scv::shell
