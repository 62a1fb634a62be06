#include "hypertext/entry_presentation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::hypertext {
namespace {

using platform::Attr;
namespace keys = platform;

constexpr uint8_t kBoxAttr = Attr(platform::kYellow, platform::kBlue);

// Entry lines are numbered from 1, so element i of the vector becomes line i + 1.
std::unique_ptr<core::EntryLines> LinesOf(const std::vector<std::string>& stored) {
  auto lines = std::make_unique<core::EntryLines>();
  for (size_t i = 0; i < stored.size(); ++i) lines->SetLine(static_cast<int>(i + 1), stored[i]);
  return lines;
}

// The width the index gives an entry: its longest stored line plus 1.
int WidthOf(const std::vector<std::string>& stored) {
  // Every stored line counts, also one beyond the last text line: {" X", ""} has a longest line of
  // 2, which gives a width of 3.
  size_t longest = 0;
  for (const auto& s : stored) longest = std::max(longest, s.size());
  return static_cast<int>(longest) + 1;
}

// An Entry only refers to its lines, so the fixture owns them in lines_ while ShowEntry works.
// BoxScreen takes the first capture, so it serves only the first box of a test; later boxes are
// read from the back.
class EntryPresentationTest : public ::testing::Test {
 protected:
  void Show(const std::vector<std::string>& stored, int line_count, ShownBy form = ShownBy::kAuthoring) {
    lines_ = LinesOf(stored);
    ShowEntry(s_.con, Entry{*lines_, line_count, WidthOf(stored), platform::kYellow, platform::kBlue}, form);
  }
  // The screen the box stood on while it waited for its key.
  const platform::CellBuffer& BoxScreen() const { return s_.term.at_reads().front(); }

  testkit::ScriptedScreen s_;
  std::unique_ptr<core::EntryLines> lines_;
};

TEST_F(EntryPresentationTest, TheBoxFitsTheTextAndIsCentred) {
  struct Case {
    const char* what;
    std::vector<std::string> stored;
    int line_count;
    tui::Rect box;
  };
  std::vector<std::string> sixteen;
  for (int i = 1; i <= 16; ++i) sixteen.push_back(" line " + std::to_string(i));
  // A box is w + 4 columns wide and m + 2 rows high. For " X" w is 3, which makes 7 columns, 37 to
  // 43; for the 70 letters behind their space w is 72, which makes 76 columns, 3 to 78. The last
  // case passes n = 5, but m is 3, hence the five rows 10 to 14.
  const Case cases[] = {
      {"one character", {" X", ""}, 1, {37, 11, 43, 13}},
      {"a line of 70 characters", {" " + std::string(70, 'w'), ""}, 1, {3, 11, 78, 13}},
      {"sixteen lines", sixteen, 16, {34, 4, 46, 21}},
      // Blank lines after the last text line (as a damaged record might count them) add no rows.
      {"blank lines inside and after", {" first", " ", " third", " ", " "}, 5, {35, 10, 45, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.term.Keys({'x'});
    s_.Pattern();
    const platform::CellBuffer before = s_.con.screen();
    Show(c.stored, c.line_count);
    // The cases share one screen object whose captures pile up, so the current case's box is the
    // last one.
    const platform::CellBuffer& shown = s_.term.at_reads().back();
    EXPECT_EQ(shown.at(c.box.left, c.box.top).ch, tui::kDoubleTopLeft);
    EXPECT_EQ(shown.at(c.box.right, c.box.bottom).ch, tui::kDoubleBottomRight);
    EXPECT_EQ(shown.at(c.box.left, c.box.top).attr, kBoxAttr);
    // The cells just outside the box must be untouched. The two conditions keep the look-up on the
    // screen for a box that reaches its edge.
    if (c.box.left > 1) {
      EXPECT_EQ(shown.at(c.box.left - 1, c.box.top), before.at(c.box.left - 1, c.box.top));
    }
    if (c.box.bottom < 25) {
      EXPECT_EQ(shown.at(c.box.left, c.box.bottom + 1), before.at(c.box.left, c.box.bottom + 1));
    }
    // The text starts two columns inside the border, behind its own space.
    const std::string first = c.stored[0].substr(1);
    // With the left border in column 37 the stored line starts in column 39 with its space, and
    // its first letter stands in column 40.
    EXPECT_EQ(shown.Text(c.box.left + 3, c.box.top + 1, static_cast<int>(first.size())), first);
    EXPECT_EQ(shown.at(c.box.left + 3 + static_cast<int>(first.size()), c.box.top + 1).ch, ' ');
    EXPECT_EQ(s_.con.screen(), before) << "the box gives back what it covered";
  }
}

TEST_F(EntryPresentationTest, EdgeCellsOfTheBoxes) {
  s_.term.Keys({'x', 'x', 'x'});
  Show({" X", ""}, 1);
  EXPECT_EQ(BoxScreen().at(40, 12).ch, 'X');
  EXPECT_EQ(BoxScreen().at(40, 12).attr, kBoxAttr);

  // The longest line the form can store: 70 characters in columns 6 to 75, then two blanks in 76
  // and 77 before the border in 78.
  Show({" " + std::string(69, 'a') + "z", ""}, 1);
  const platform::CellBuffer& wide = s_.term.at_reads().back();
  EXPECT_EQ(wide.at(6, 12).ch, 'a');
  EXPECT_EQ(wide.at(75, 12).ch, 'z');
  EXPECT_EQ(wide.Text(76, 12, 2), "  ");

  Show({" first", " ", " third", ""}, 3);
  const platform::CellBuffer& gaps = s_.term.at_reads().back();
  EXPECT_EQ(gaps.Text(38, 11, 5), "first");
  EXPECT_EQ(gaps.Text(37, 12, 7), std::string(7, ' '));
  EXPECT_EQ(gaps.Text(38, 13, 5), "third");
}

// The two movement codes are read and dropped, and the button press closes the box. The third
// capture is taken before that press takes effect, so the box must still be there.
TEST_F(EntryPresentationTest, MouseMovementDoesNotCloseTheBox) {
  s_.term.Keys({keys::kMouseUp, keys::kMouseLeft, keys::kMouseLeftButton});
  Show({" X", ""}, 1);
  EXPECT_EQ(s_.term.keys_left(), 0u);
  EXPECT_EQ(s_.term.at_reads().size(), 3u);
  EXPECT_EQ(s_.term.at_reads()[2].at(40, 12).ch, 'X');
}

TEST(CommandLines, AreBuiltAtTheFirstComma) {
  // Only the first comma turns into a blank. A blank that already follows it stays, which is why
  // "a b, c" comes out with two blanks before the c.
  const std::pair<const char*, const char*> cases[] = {
      {"demo.exe,/a,/b", "demo.exe /a,/b"},
      {"demo.exe", "demo.exe"},
      {"demo.exe,", "demo.exe "},
      {",x", " x"},
      {"", ""},
      {"a b, c", "a b  c"},
  };
  for (const auto& [parameter, built] : cases) EXPECT_EQ(BuildCommandLine(parameter), built) << parameter;
}

TEST(CommandLines, DelaysAreSecondsWhenWhollyANumber) {
  // The fraction below a millisecond is cut, not rounded: 1.0009 seconds gives 1000. A value too
  // large for the result is held at INT32_MAX, a negative one keeps its sign, and a blank is
  // accepted before the number but not after it.
  const std::pair<const char*, int32_t> cases[] = {
      {"2.5", 2500},    {"  3", 3000}, {"0", 0},       {"", 0},     {"x", 0},  {"2.5x", 0},         {"2.5 ", 0},
      {"1.0009", 1000}, {"-1", -1000}, {"1e1", 10000}, {".5", 500}, {"1e", 0}, {"1e99", INT32_MAX},
  };
  for (const auto& [parameter, ms] : cases) EXPECT_EQ(DelayMilliseconds(parameter), ms) << '"' << parameter << '"';
}

TEST(CommandLines, OnlyALineWhoseSecondCharacterIsTheMarkIsACommand) {
  EXPECT_TRUE(IsCommandLine(" #Zprog"));
  // A mark with nothing after it still makes a command line, although such a line starts nothing.
  EXPECT_TRUE(IsCommandLine(" #"));
  EXPECT_FALSE(IsCommandLine("  #Zprog")) << "typed after a space in the form";
  EXPECT_FALSE(IsCommandLine("#Zprog"));
  EXPECT_FALSE(IsCommandLine(" "));
}

// Commands run through a stand-in command interpreter that notes every command it is given; the sound
// hooks note their parameters in the same log.
class EntryCommandsTest : public EntryPresentationTest {
 protected:
  void SetUp() override {
    const char* old = getenv("COMSPEC");
    had_comspec_ = old != nullptr;
    if (old) old_comspec_ = old;
    setenv("COMSPEC",
           dir_.WriteScript("interpreter", "shift\nprintf 'run %s\\n' \"$1\" >> " + dir_.Path("log") + "\n").c_str(),
           1);
    // The programs the entries name, where the interpreter would find them.
    const char* path = getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    const std::string bin = dir_.MakeDirectory("bin");
    for (const char* program : {"demo.exe", "other", "small"})
      dir_.WriteScript(std::string("bin/") + program, "exit 0\n");
    testkit::WriteFile(bin + "/notes.txt", "not a program");
    setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
    s_.services.play_voice = [this](platform::Console&, const std::string& p) { Note("voice " + p); };
    s_.services.play_music = [this](platform::Console&, const std::string& p) { Note("music " + p); };
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    if (had_comspec_)
      setenv("COMSPEC", old_comspec_.c_str(), 1);
    else
      unsetenv("COMSPEC");
  }
  void Note(const std::string& line) { testkit::WriteFile(dir_.Path("log"), dir_.Read("log") + line + "\n"); }
  std::string Log() const { return dir_.Read("log"); }

  testkit::ScratchDir dir_;
  bool had_comspec_ = false;
  std::string old_comspec_, old_path_;
};

// One command line is enough to make all of this a command entry, so the text line is neither
// shown nor run. Show gets n = 8, which leaves out the empty ninth string.
const std::vector<std::string> kMixed = {
    " Some text that is never shown",
    " #Zdemo.exe,/a,/b",
    " #Uother prog",
    " #V hello",
    " #Pmusic",
    " #z small",
    " #Q",
    "  #Zindented",
    "",
};

TEST_F(EntryCommandsTest, TheAuthoringFormActsOnEachCapitalLetter) {
  s_.Pattern();
  const platform::CellBuffer before = s_.con.screen();
  Show(kMixed, 8);
  // The small z and the Q do nothing in this form. The blank after "#V" belongs to the parameter,
  // hence two blanks in "voice  hello".
  EXPECT_EQ(Log(), "run demo.exe /a,/b\nrun other prog\nvoice  hello\nmusic music\n");
  EXPECT_FALSE(testkit::EverShown(s_.term, "never shown"));
  EXPECT_EQ(s_.con.screen(), before) << "the saved screen comes back";
  EXPECT_FALSE(s_.con.cursor().visible);
  EXPECT_GE(s_.term.flushes(), 2) << "the keyboard is emptied after each program";
  // Only the Z and U lines start programs and suspend the screen; the voice and the music go
  // through the hooks.
  EXPECT_EQ(s_.term.suspends(), 2);
  EXPECT_EQ(s_.term.key_resumes(), 2) << "after each program only the keys are taken back";
  EXPECT_EQ(s_.term.resumes(), 1) << "our screen comes back once, after the last command";
}

// The reader meets what the author saw: the same letters act alike; only a letter the authoring program
// has no use for starts a program in the viewer.
TEST_F(EntryCommandsTest, TheViewerFormActsAsTheAuthoringFormAndStartsAProgramForOtherLetters) {
  s_.Pattern();
  const platform::CellBuffer before = s_.con.screen();
  Show(kMixed, 8, ShownBy::kViewer);
  // The lone "#Q" leaves nothing to run; the indented line is no command line.
  EXPECT_EQ(Log(), "run demo.exe /a,/b\nrun other prog\nvoice  hello\nmusic music\nrun  small\n");
  EXPECT_EQ(s_.con.screen(), before);
  EXPECT_FALSE(s_.con.cursor().visible);
}

// A program that is not there is told in a box over the screen, and the interpreter is never asked, so
// that no complaint of its own reaches the terminal; the lines after it still run. What the interpreter
// reads itself (its own commands, quoting, expansions) goes to it unchecked.
TEST_F(EntryCommandsTest, AProgramThatCannotStartIsToldInABox) {
  struct Case {
    std::string line, message, run;
  };
  const Case cases[] = {
      {" #Zbees", "bees cannot be started: File not found", ""},
      {" #U5 seconds", "5 cannot be started: File not found", ""},
      {" #Z./nowhere/prog,x", "./nowhere/prog cannot be started: File not found", ""},
      {" #Znotes.txt", "notes.txt cannot be started: Access denied", ""},
      {" #Z" + dir_.Path("bin"), dir_.Path("bin") + " cannot be started: Access denied", ""},
      {" #Zecho hello", "", "run echo hello\n"},
      {" #Z\"demo.exe\" a", "", "run \"demo.exe\" a\n"},
      {" #ZX=1 other", "", "run X=1 other\n"},
  };
  for (ShownBy form : {ShownBy::kAuthoring, ShownBy::kViewer}) {
    for (const Case& c : cases) {
      testkit::WriteFile(dir_.Path("log"), "");
      testkit::ScriptedScreen screen;
      screen.services.play_music = [this](platform::Console&, const std::string& p) { Note("music " + p); };
      screen.Pattern();
      const platform::CellBuffer before = screen.con.screen();
      if (!c.message.empty()) screen.term.Keys({' '});
      lines_ = LinesOf({c.line, " #Pafter", ""});
      ShowEntry(screen.con, Entry{*lines_, 2, 20, platform::kYellow, platform::kBlue}, form);
      EXPECT_EQ(Log(), c.run + "music after\n") << c.line;
      if (!c.message.empty()) {
        ASSERT_EQ(screen.term.at_reads().size(), 1u) << c.line;
        const std::string row = screen.term.at_reads()[0].RowText(19);
        EXPECT_NE(row.find(c.message), std::string::npos) << row;
        EXPECT_EQ(screen.term.suspends(), 0) << "the terminal was never handed over";
      }
      EXPECT_EQ(screen.con.screen(), before) << c.line;
    }
  }
}

TEST_F(EntryCommandsTest, APauseEndsAfterItsTimeOrAtAKey) {
  // The viewer's pause is the author's.
  uint64_t start = s_.clock.NowMs();
  Show({" #D2.5", ""}, 1, ShownBy::kViewer);
  EXPECT_GE(s_.clock.NowMs() - start, 2500u);
  EXPECT_LE(s_.clock.NowMs() - start, 2520u);
  EXPECT_EQ(Log(), "") << "nothing started";

  start = s_.clock.NowMs();
  Show({" #D2.5", ""}, 1);
  EXPECT_GE(s_.clock.NowMs() - start, 2500u);
  EXPECT_LE(s_.clock.NowMs() - start, 2520u);

  const uint64_t second = s_.clock.NowMs();
  s_.term.Pause(1000);
  s_.term.Keys({'k'});
  Show({" #D2.5", ""}, 1);
  EXPECT_EQ(s_.clock.NowMs() - second, 1000u);
  EXPECT_EQ(s_.term.keys_left(), 0u);

  // Without a number the pause waits for a key alone: a script without one would run out.
  for (const char* line : {" #D0", " #D", " #Dx"}) {
    s_.term.Pause(100000);
    s_.term.Keys({'k'});
    const uint64_t at = s_.clock.NowMs();
    Show({line, ""}, 1);
    EXPECT_EQ(s_.clock.NowMs() - at, 100000u) << line;
  }
}

}  // namespace
}  // namespace scv::hypertext
