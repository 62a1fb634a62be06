// The editor's screen: rows 1 and 25, the status callback, the editing loop's results, saving, the
// refusals and the help menu, on a scripted console.
#include "editor/front_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "editor/engine.h"
#include "platform/keys.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"
#include "testkit/golden.h"
#include "testkit/screen.h"
#include "tui/draw.h"

namespace scv::editor {
namespace {

namespace k = platform;
using platform::Attr;
using testkit::ScreenBlockIs;
using testkit::ScriptedScreen;

constexpr uint8_t kYellowOnBlue = Attr(k::kYellow, k::kBlue);
constexpr uint8_t kYellowOnRed = Attr(k::kYellow, k::kRed);
constexpr uint8_t kYellowOnBlack = Attr(k::kYellow, k::kBlack);
constexpr uint8_t kBlackOnGray = Attr(k::kBlack, k::kLightGray);
constexpr int kCtrlK = 11;

const std::string kKeyLine = "  F2-Save F3-Indent F4-HideBlk F5-Copy F6-Move F7-Beg F8-End F9-Abort F10-Quit  ";

class EditTextFileTest : public ::testing::Test {
 protected:
  // New and plain-ASCII files are DOS text here, whatever the locale the tests run in.
  void SetUp() override {
    if (const char* was = std::getenv("LC_ALL")) locale_ = was;
    ::setenv("LC_ALL", "C", 1);
  }
  void TearDown() override {
    if (locale_)
      ::setenv("LC_ALL", locale_->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
  }

  // Runs the editor on `name` in the scratch directory with these keys, the last of which must leave it.
  void Edit(const std::string& name, std::initializer_list<int> keys) {
    s_.term.Keys(keys);
    EditTextFile(s_.con, dir_.Path(name), clock_);
    EXPECT_EQ(s_.term.keys_left(), 0u);
  }
  void Type(const std::string& text) { s_.term.Type(text); }
  const platform::CellBuffer* Shown(int row, const std::string& text) const {
    return testkit::FindScreen(s_.term, row, text);
  }

  testkit::ScratchDir dir_;
  ScriptedScreen s_;
  StatusClock clock_;
  std::optional<std::string> locale_;
};

// Row 1 and row 25 as the editor draws them, every cell with its colour.
TEST_F(EditTextFileTest, RowsOneAndTwentyFiveCellByCell) {
  s_.clock.set_time_of_day(7, 3);
  Edit("new.txt", {k::kKeyF9});
  const platform::CellBuffer& shown = s_.term.at_reads().front();
  const testkit::AttrLegend legend = {
      {'y', kYellowOnBlue}, {'r', kYellowOnRed}, {'w', Attr(k::kWhite, k::kBlue)}, {'k', kYellowOnBlack}};
  EXPECT_TRUE(
      ScreenBlockIs(shown, 1, 1, " F1-Help                   * * *   EDITOR   * * *                07:03          ",
                    "yrryyyyyyyyyyyyyyyyyyyyyyyywwwwwwwwwwwwwwwwwwwwwwyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", legend));
  EXPECT_TRUE(
      ScreenBlockIs(shown, 1, 25, "  F2-Save F3-Indent F4-HideBlk F5-Copy F6-Move F7-Beg F8-End F9-Abort F10-Quit  ",
                    "kkrrkkkkkkrrkkkkkkkkrrkkkkkkkkkrrkkkkkkrrkkkkkkrrkkkkkrrkkkkkrrkkkkkkkrrrkkkkkkk", legend));
  // The editor's window between them: its status row first.
  EXPECT_EQ(shown.RowText(2).substr(0, 39), " Line 1       Col 1     Insert  Indent ");
  EXPECT_EQ(s_.term.cursor().col, 1);
  EXPECT_EQ(s_.term.cursor().row, 3);
  EXPECT_TRUE(s_.term.cursor().visible);
}

TEST_F(EditTextFileTest, LockIndicators) {
  struct Case {
    uint8_t shift;
    const char* shown;
  };
  for (const Case& c : {Case{0x40, "CL      "}, Case{0x20, "   NL   "}, Case{0x10, "      SL"}, Case{0x70, "CL NL SL"},
                        Case{0x8F, "        "}}) {
    ScriptedScreen s;
    s.services.lock_keys = [&c] { return c.shift; };
    s.term.Keys({k::kKeyF9});
    StatusClock clock;
    EditTextFile(s.con, dir_.Path("x.txt"), clock);
    EXPECT_EQ(s.term.at_reads().front().Text(72, 1, 8), c.shown);
    EXPECT_EQ(s.term.at_reads().front().at(72, 1).attr, kYellowOnBlue);
  }
}

// The clock is read at the first call of the program's run, then at every 2501st.
TEST(StatusClockTest, TheClockAtTheFirstCallAndThenEvery2501st) {
  ScriptedScreen s;
  StatusClock clock;
  s.clock.set_time_of_day(23, 59);
  clock.Call(s.con, 0, 0x40);
  EXPECT_EQ(s.Text(65, 1, 7), " 23:59 ");
  EXPECT_EQ(s.AttrAt(65, 1), kYellowOnBlue);
  EXPECT_EQ(s.Text(72, 1, 8), std::string(8, ' ')) << "kind 0 leaves the lock indicators alone";
  EXPECT_EQ(s.AttrAt(72, 1), Attr(k::kLightGray, k::kBlack));
  s.clock.set_time_of_day(0, 1);
  for (int call = 2; call <= 2501; ++call) clock.Call(s.con, 1, 0);
  EXPECT_EQ(s.Text(65, 1, 7), " 23:59 ");
  clock.Call(s.con, 1, 0x40);
  EXPECT_EQ(s.Text(65, 1, 7), " 00:01 ");
  EXPECT_EQ(s.Text(72, 1, 8), "CL      ");
  EXPECT_EQ(clock.counter(), 0);
}

TEST_F(EditTextFileTest, SaveStaysAndRedrawsTheKeyLine) {
  Type("first");
  s_.term.Keys({k::kKeyF2});
  Type(" more");
  Edit("doc.txt", {k::kKeyF9});
  EXPECT_EQ(dir_.Read("doc.txt"), "first") << "F9 leaves without saving what came after F2";
  const platform::CellBuffer* after = Shown(2, "Col 6 ");
  ASSERT_NE(after, nullptr);
  const auto& reads = s_.term.at_reads();
  const platform::CellBuffer& next = reads[static_cast<size_t>(after - reads.data()) + 1];
  EXPECT_EQ(next.RowText(25), kKeyLine) << "the key line is back over \"Saving File...\"";
}

// The Ctrl-K keys: Ctrl-K S saves and stays, Ctrl-K X saves and leaves, Ctrl-K Q leaves without
// saving, asking first when something changed.
TEST_F(EditTextFileTest, CtrlKSXAndQ) {
  Type("one");
  Edit("ks.txt", {kCtrlK, 's', 'x', kCtrlK, 'q', 'y'});
  EXPECT_EQ(dir_.Read("ks.txt"), "one") << "what came after Ctrl-K S is not saved";
  EXPECT_NE(Shown(2, " Abandon changes (Y/N)? "), nullptr);
  Edit("ks.txt", {'z', kCtrlK, 'Q', 'n', kCtrlK, 'x'});
  EXPECT_EQ(dir_.Read("ks.txt"), "zone");
  Edit("ks.txt", {kCtrlK, 'q'});
  EXPECT_EQ(dir_.Read("ks.txt"), "zone");
}

TEST_F(EditTextFileTest, TenAndCtrlKDSaveAndLeave) {
  Type("ten");
  Edit("ten.txt", {k::kKeyEnter, 'x', k::kKeyF10});
  EXPECT_EQ(dir_.Read("ten.txt"), "ten\r\nx");
  Type("kd");
  Edit("kd.txt", {kCtrlK, 'd'});
  EXPECT_EQ(dir_.Read("kd.txt"), "kd");
}

TEST_F(EditTextFileTest, NineLeavesAtOnceAndWritesNothing) {
  dir_.Write("keep.txt", "kept\r\n");
  Type("changed");
  Edit("keep.txt", {k::kKeyF9});
  EXPECT_EQ(dir_.Read("keep.txt"), "kept\r\n");
  Edit("never.txt", {'x', k::kKeyF9});
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "never.txt")) << "a new file is written only when saved";
}

TEST_F(EditTextFileTest, AFailedSaveKeepsTheOldFileAndTheText) {
  dir_.Write("notes.txt", "old\r\n");
  testkit::FileSizeLimit limit(20);
  Type(std::string(40, 'n'));
  Edit("notes.txt", {k::kKeyF2, ' ', k::kKeyF10, ' ', 'z', k::kKeyF9});
  const platform::CellBuffer* failed = Shown(19, "Error - Unable to save file.");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->RowText(25), tui::CenterIn("Saving File...", 80));
  EXPECT_EQ(failed->at(1, 25).attr, kYellowOnRed);
  // F10 did not leave: the text was still there to type into.
  EXPECT_NE(Shown(3, std::string(40, 'n') + "z"), nullptr);
  EXPECT_EQ(dir_.Read("notes.txt"), "old\r\n");
}

TEST_F(EditTextFileTest, RefusalsLeaveTheFileAlone) {
  struct Case {
    const char* name;
    std::string message;
  };
  dir_.Write("big.txt", std::string(kTextBufferSize + 1, 'b'));
  std::vector<Case> cases = {Case{"big.txt", "Insufficient text buffer size"},
                             Case{"no/such/dir.txt", "Illegal file name " + dir_.Path("no/such/dir.txt")}};
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(dir_.Write("locked.txt", "x").c_str(), 0), 0);
    cases.push_back({"locked.txt", "Unable to read " + dir_.Path("locked.txt") + ": permission denied. Press <ESC>"});
  }
  for (const Case& c : cases) {
    ScriptedScreen s;
    s.term.Keys({' '});
    StatusClock clock;
    const std::string before = testkit::ReadFile(dir_.Path(c.name));
    EditTextFile(s.con, dir_.Path(c.name), clock);
    ASSERT_NE(testkit::FindScreen(s.term, 19, c.message), nullptr) << c.name;
    EXPECT_EQ(s.term.keys_left(), 0u);
    EXPECT_EQ(testkit::ReadFile(dir_.Path(c.name)), before);
  }
  ScriptedScreen s;
  s.services.largest_free_block = [] { return uint64_t{kTextBufferSize - 1}; };
  s.term.Keys({' '});
  StatusClock clock;
  EditTextFile(s.con, dir_.Path("x.txt"), clock);
  EXPECT_NE(testkit::FindScreen(s.term, 19, "Insufficient heap space for text buffer"), nullptr);
}

// While the window is open, what a hangup or terminate runs first: changed text goes to a file beside
// the document, as a save writes it; unchanged text, nowhere. The next opening names that file.
TEST_F(EditTextFileTest, TheRescueWhileTheWindowIsOpen) {
  dir_.Write("doc.txt", "Caf\xC3\xA9\n");
  const auto rescue_when = [this](const std::string& row3) {
    s_.term.set_on_present([this, row3](const platform::CellBuffer& cells) {
      if (s_.term.rescue() && cells.RowText(3).starts_with(row3)) s_.term.rescue()();
    });
  };
  rescue_when("Caf");
  Edit("doc.txt", {k::kKeyRight, k::kKeyF9});
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "doc.txt.sav"));

  rescue_when("New ");
  Type("New");
  Edit("doc.txt", {' ', k::kKeyF9});
  EXPECT_FALSE(s_.term.rescue()) << "only while the window is open";
  EXPECT_EQ(dir_.Read("doc.txt"), "Caf\xC3\xA9\n");
  EXPECT_EQ(dir_.Read("doc.txt.sav"), "New Caf\xC3\xA9\n");

  s_.term.set_on_present(nullptr);
  Edit("doc.txt", {'x', k::kKeyF9});
  EXPECT_NE(Shown(2, "Unsaved text in doc.txt.sav"), nullptr);
  const std::string after_a_key = s_.term.at_reads().back().RowText(2);
  EXPECT_TRUE(after_a_key.find("Unsaved") == std::string::npos && after_a_key.find("doc.txt ") != std::string::npos)
      << after_a_key;
}

TEST_F(EditTextFileTest, Utf8ComesBackAsUtf8) {
  dir_.Write("utf8.txt", "Caf\xC3\xA9\n");
  Edit("utf8.txt", {k::kKeyEnd, k::HighCharKey(0x82), k::kKeyF10});
  EXPECT_EQ(dir_.Read("utf8.txt"), "Caf\xC3\xA9\xC3\xA9\n");
  EXPECT_NE(Shown(3, "Caf\x82"), nullptr) << "shown as the PC character";
  dir_.Write("pc.txt", "Caf\x82\r\n");
  Edit("pc.txt", {k::kKeyEnd, k::HighCharKey(0x82), k::kKeyF10});
  EXPECT_EQ(dir_.Read("pc.txt"), "Caf\x82\x82\r\n");
}

// A block read from a UTF-8 file with a character the PC set lacks says where it stands, as the
// document loader counts it, the whole message on the status row (a long name keeps its end); another
// read failure keeps its own message.
TEST_F(EditTextFileTest, ABlockReadTellsWhereACharacterLacksAPcForm) {
  struct Case {
    std::string name, bytes;
    std::string status;  // row 2 from column 1
  };
  const std::string long_name = "greetings-from-the-office-in-tokyo.txt";
  std::filesystem::create_directory(dir_.path() / "sub");
  testkit::InDirectory here(dir_.path());
  for (const Case& c : {Case{"nihon.txt", "Greetings\t\xE3\x81\x93\xE3\x82\x93\n",
                             " File nihon.txt, line 1, col 11: a character the PC set lacks. Press <ESC>"},
                        Case{long_name, "Greetings\r\nKonnichiwa \xE4\xB8\xAD!\r\n",
                             " File ...in-tokyo.txt, line 2, col 12: a character the PC set lacks. Press <ESC>"},
                        Case{"sub", "", " Error reading file sub. Press <ESC>"}}) {
    if (!c.bytes.empty()) dir_.Write(c.name, c.bytes);
    ScriptedScreen s;
    s.term.Keys({kCtrlK, 'R'});
    s.term.Type(c.name);
    s.term.Keys({k::kKeyEnter, k::kKeyEsc, k::kKeyF9});
    StatusClock clock;
    EditTextFile(s.con, dir_.Path("new.txt"), clock);
    const platform::CellBuffer* shown = testkit::FindScreen(s.term, 2, "Press <ESC>");
    ASSERT_NE(shown, nullptr) << c.name;
    EXPECT_EQ(shown->RowText(2).substr(0, c.status.size()), c.status) << c.name;
  }
}

// A file of any bytes opens and shows them as their glyphs; lines longer than the editor keeps are
// broken, with the message, and nothing is written unless the author saves.
TEST_F(EditTextFileTest, ABinaryFileOpensAsGlyphs) {
  std::string bytes;
  for (int round = 0; round < 200; ++round)
    for (int b = 0; b < 256; ++b)
      if (b != 26 && b != '\n') bytes += static_cast<char>(b);
  dir_.Write("prog.bin", bytes);
  Edit("prog.bin", {k::kKeyEsc, k::kKeyF9});
  EXPECT_NE(Shown(2, "Line too long - CR inserted. Press <ESC>"), nullptr);
  const platform::CellBuffer& shown = s_.term.at_reads().back();
  EXPECT_EQ(shown.at(2, 3).ch, 1);
  EXPECT_EQ(shown.at(80, 3).ch, 81);  // 0 to 81 without the line end and Ctrl-Z
  EXPECT_EQ(dir_.Read("prog.bin"), bytes);
}

// F3 to F8 hand the editor their command for the next pass.
TEST_F(EditTextFileTest, FunctionKeysLeaveTheirCommands) {
  Type("abc");
  Edit("f.txt", {k::kKeyHome, k::kKeyF7, k::kKeyEnd, k::kKeyF8, k::kKeyF5, k::kKeyF4, k::kKeyF3, k::kKeyF2, k::kKeyF9});
  EXPECT_EQ(dir_.Read("f.txt"), "abcabc");
  const platform::CellBuffer& last = s_.term.at_reads().back();
  EXPECT_EQ(last.RowText(2).substr(24, 14), "Insert        ") << "F3 turned auto-indent off";
  EXPECT_EQ(last.at(4, 3).attr, Attr(k::kYellow, k::kBlue)) << "F4 hid the block";
  const platform::CellBuffer* marked = Shown(3, "abcabc");
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->at(4, 3).attr, Attr(k::kBlue, k::kLightGray)) << "the copy is the block";
  // F6 moves it.
  Type("one two");
  Edit("g.txt", {k::kKeyHome, k::kKeyF7, k::kKeyCtrlRight, k::kKeyF8, k::kKeyEnd, k::kKeyF6, k::kKeyF10});
  EXPECT_EQ(dir_.Read("g.txt"), "twoone ");
}

// F1: the help menu, its nested menus in their colours, a page, and back to the text.
TEST_F(EditTextFileTest, HelpMenu) {
  Type("text");
  Edit("h.txt", {k::kKeyF1, k::kKeyEnter, 'b', 'x', k::kKeyEnter, k::kKeyEsc, k::kKeyDown, k::kKeyEnter, k::kKeyEnter,
                 k::kKeyEsc, k::kKeyEsc, k::kKeyEsc, k::kKeyF9});
  const auto& reads = s_.term.at_reads();
  const testkit::AttrLegend legend = {{'f', kBlackOnGray},
                                      {'b', Attr(k::kLightGray, k::kBlue)},
                                      {'s', Attr(k::kBlue, k::kLightGray)},
                                      {'h', Attr(k::kWhite, k::kLightGray)}};
  const platform::CellBuffer* menu = Shown(5, " Help Menu ");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(ScreenBlockIs(*menu, 28, 5, R"(
┌─ Help Menu ──┐
│ Editor Help ►│
├──────────────┤
│ Scrivona    ►│
└──────────────┘)",
                            R"(
ffffffffffffffff
fbbbbbbbbbbbbbbf
ssssssssssssssss
ffhfffffffffffff
ffffffffffffffff)",
                            legend));
  // "Editor Commands" beside it: a separator, then the five pages.
  const platform::CellBuffer* commands = Shown(7, " Editor Commands ");
  ASSERT_NE(commands, nullptr);
  EXPECT_TRUE(ScreenBlockIs(*commands, 31, 7, R"(
┌─ Editor Commands ──┐
├────────────────────┤
│ F Key Commands     │
│ Movement Commands  │
│ Editing Commands   │
│ Block Commands     │
│ ASCII Codes        │
└────────────────────┘)",
                            R"(
ffffffffffffffffffffff
ssssssssssssssssssssss
fbbbbbbbbbbbbbbbbbbbbf
ffhfffffffffffffffffff
ffhfffffffffffffffffff
ffhfffffffffffffffffff
ffhfffffffffffffffffff
ffffffffffffffffffffff)",
                            legend));
  // B opened page 4, which only Enter, Esc or a button closes.
  const platform::CellBuffer* block_page = Shown(8, "Mark block beginning             Ctrl-K B  or  F7");
  ASSERT_NE(block_page, nullptr);
  // The Scrivona menu.
  const platform::CellBuffer* scrivona = Shown(9, " Scrivona ");
  ASSERT_NE(scrivona, nullptr);
  EXPECT_TRUE(ScreenBlockIs(*scrivona, 31, 9, R"(
┌───── Scrivona ──────┐
├─────────────────────┤
│ Adding Text Files   │
│ Adding HyperText    │
│ Editing a FileList  │
└─────────────────────┘)",
                            R"(
fffffffffffffffffffffff
sssssssssssssssssssssss
fbbbbbbbbbbbbbbbbbbbbbf
fffffffffhfffffffffffff
ffhffffffffffffffffffff
fffffffffffffffffffffff)",
                            legend));
  // Its first page is topic 21, and backing out at the top gives the editor its screen again.
  EXPECT_NE(Shown(7, "From 1 to 250 text files can be combined"), nullptr);
  EXPECT_EQ(reads.back().RowText(3).substr(0, 10), "text      ");
  EXPECT_EQ(reads.back().RowText(5), std::string(80, ' '));
}

}  // namespace
}  // namespace scv::editor
