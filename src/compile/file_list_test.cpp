/*
 * Checks the FILELIST code at three levels: single lines through the parser and back from the line
 * writer, whole lists through ReadFileList, and full compiles and list writing through the
 * screens. The screen tests queue their keys on a scripted terminal first and then run the code,
 * which takes those keys as it asks for them. Afterwards they look at the screens kept at the key
 * reads and at the files in the folder. A queued key too many shows up in keys_left(), so a change
 * to the number of questions or boxes means changing the keys here as well.
 */
#include "compile/file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "compile/compile_multiple.h"
#include "dialogs/dialogs.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/keys.h"
#include "testkit/compile_rig.h"
#include "testkit/file_size_limit.h"
#include "tui/draw.h"

namespace scv::compile {
namespace {

using testkit::Lines;
using testkit::ReadFile;
using testkit::WriteFile;
namespace fs = std::filesystem;
namespace keys = platform;

// ---- The line parser, with a name check that only records what it was asked.

struct Parsed {
  std::string message;  // the refusal; empty when the line was taken
  std::string pick, name;
  // The parser stores 0 or 1, so -1 can only mean that no document came back.
  int print_flag = -1;
  std::array<int, 4> colors{};
};

// Turns the parser's two ways of answering, a report or a document, into one value that a table
// row can be compared with. A refused line leaves every field but the message at its default.
Parsed Parse(const std::string& line) {
  Parsed p;
  const core::Report report = [&](const std::string& m) { p.message = m; };
  // Refuses a single name and reports that itself. The parser adds no message of its own after a
  // failed check, so the text given here must arrive unchanged.
  const NameCheck check = [](const std::string& name, const core::Report& report) {
    if (name != "missing.txt") return true;
    report("The file " + name + " was not found.");
    return false;
  };
  const auto doc = ParseFileListLine(line, check, report);
  if (!doc) return p;
  const core::DocEntry& e = doc->entry;
  p.pick = e.menu_pick;
  p.name = doc->text_path;
  p.print_flag = e.print_flag;
  // The bytes are widened to int, so a row's expected value is what remained after the cut to
  // eight bits: 300 in a line is compared as 44.
  p.colors = {e.colors.text, e.colors.background, e.colors.bar_text, e.colors.bar_background};
  return p;
}

TEST(FileListLine, TheParserTakesALineApartInItsOrder) {
  // The defaults let a refusal's row stop after its message; the other fields are not compared for
  // it.
  struct Case {
    std::string line;
    std::string message;
    std::string pick = "", name = "";
    int print_flag = 0;
    std::array<int, 4> colors = {};
  };
  // Ten characters over the limit. The cut counts from the start of the pick, so the blank before
  // "/F" goes with the surplus, while the shorter picks below keep theirs.
  const std::string pick50(50, 'p');
  // Three kinds of row follow: colours, names and refusals. For 300 -1 99999 16 the cast gives 300
  // - 256 = 44 and 255 for -1, but 99999 has the low byte 159 and still is expected as 0, so that
  // 0 comes from IntValue and not from the cast. In "/F/home/ann/intro.txt/Y" no "/" follows a
  // blank, so PrintSwitchAt falls back to the last one and the directories stay in the name.
  const Case cases[] = {
      {"/MIntro /FINTRO.TXT /Y", "", "Intro ", "INTRO.TXT", 1, {14, 1, 0, 7}},
      {"/MIntro /FINTRO.TXT /N 15 0", "", "Intro ", "INTRO.TXT", 0, {15, 0, 0, 7}},
      {"/MIntro /FINTRO.TXT /Y 12 3 15 4", "", "Intro ", "INTRO.TXT", 1, {12, 3, 15, 4}},
      {"/MIntro /FINTRO.TXT /X", "", "Intro ", "INTRO.TXT", 1, {14, 1, 0, 7}},
      {"/MIntro /FINTRO.TXT /n", "", "Intro ", "INTRO.TXT", 0, {14, 1, 0, 7}},
      {"/MIntro /FINTRO.TXT /", "", "Intro ", "INTRO.TXT", 1, {14, 1, 0, 7}},
      {"/MIntro /FINTRO.TXT /Y    ", "", "Intro ", "INTRO.TXT", 1, {14, 1, 0, 7}},
      {"/MIntro /FINTRO.TXT /N 9 2 1 3   ", "", "Intro ", "INTRO.TXT", 0, {9, 2, 1, 3}},
      {"/MIntro /FINTRO.TXT /Y   9    2", "", "Intro ", "INTRO.TXT", 1, {9, 2, 0, 7}},
      {"/MIntro /FINTRO.TXT /Y 1 2 3 4 5", "", "Intro ", "INTRO.TXT", 1, {1, 2, 3, 4}},
      // A colour that is no number is 0; a number is stored as read, in its low eight bits.
      {"/MIntro /FINTRO.TXT /Y red 1", "", "Intro ", "INTRO.TXT", 1, {0, 1, 0, 7}},
      {"/MIntro /FINTRO.TXT /Y 300 -1 99999 16", "", "Intro ", "INTRO.TXT", 1, {44, 255, 0, 16}},
      // Text before the first "/" is ignored; the pick keeps its blanks and is cut to 40.
      {"junk /MIntro /FINTRO.TXT /Y", "", "Intro ", "INTRO.TXT", 1, {14, 1, 0, 7}},
      {"/M  Two words  /FINTRO.TXT /Y", "", "  Two words  ", "INTRO.TXT", 1, {14, 1, 0, 7}},
      {"/M" + pick50 + " /FINTRO.TXT /Y", "", pick50.substr(0, 40), "INTRO.TXT", 1, {14, 1, 0, 7}},
      {"/MIntro/FINTRO.TXT/Y", "", "Intro", "INTRO.TXT", 1, {14, 1, 0, 7}},
      // Names take the blanks after them off, and may name directories with "/".
      {"/MIntro /FINTRO.TXT    /N", "", "Intro ", "INTRO.TXT", 0, {14, 1, 0, 7}},
      {"/MIntro /Fdocs/spring/intro.txt /N 1", "", "Intro ", "docs/spring/intro.txt", 0, {1, 1, 0, 7}},
      {"/MIntro /F/home/ann/intro.txt/Y", "", "Intro ", "/home/ann/intro.txt", 1, {14, 1, 0, 7}},
      // Refusals, in the order the line is taken apart.
      {"", "No FILELIST switches found"},
      {"Intro INTRO.TXT Y 14 1 0 7", "No FILELIST switches found"},
      {"/mIntro /FINTRO.TXT /Y", "The /M menu switch is missing"},
      {"/", "The /M menu switch is missing"},
      {"/FINTRO.TXT /MIntro /Y", "The /M menu switch is missing"},
      {"/MIntro /fINTRO.TXT /Y", "The  /F file switch is missing"},
      {"/MIntro", "The  /F file switch is missing"},
      {"/M", "The  /F file switch is missing"},
      {"/MIntro /", "The  /F file switch is missing"},
      {"/MIntro /FINTRO.TXT", "The  /Y or /N print switch is missing"},
      {"/MIntro /FINTRO.TXT Y 14", "The  /Y or /N print switch is missing"},
      {"/MIntro /Fmissing.txt /Y", "The file missing.txt was not found."},
      {"/MIntro /Fmissing.txt", "The  /Y or /N print switch is missing"},  // the switch comes before the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line: " + c.line);
    const Parsed p = Parse(c.line);
    EXPECT_EQ(p.message, c.message);
    // The comparison must stop here for a refusal: the parsed print flag is then -1, while the
    // row's default is 0.
    if (!c.message.empty()) continue;
    EXPECT_EQ(p.pick, c.pick);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.print_flag, c.print_flag);
    EXPECT_EQ(p.colors, c.colors);
  }
}

// The trip is not quite the identity. The writer puts a blank between pick and "/F", and the
// parser keeps all that lies before the "/", so a pick grows by one blank each time a list is read
// and written again, until the cut at 40.
TEST(FileListLine, TheWriterWritesWhatTheParserReadsBack) {
  core::DocumentSource doc;
  doc.text_path = "docs/intro.txt";
  doc.entry.menu_pick = "Introduction";
  doc.entry.print_flag = 0;
  // The four colours differ from one another and each from the parser's default in its place (14,
  // 1, 0, 7), so a swapped or dropped colour cannot pass unseen.
  doc.entry.colors.text = 15;
  doc.entry.colors.background = 0;
  doc.entry.colors.bar_text = 11;
  doc.entry.colors.bar_background = 3;
  // The name holds a "/" of its own on purpose. Reading it back, PrintSwitchAt passes over the one
  // at index 4, which follows "s", and takes the one at index 15, which follows a blank.
  EXPECT_EQ(FileListLine(doc), "/MIntroduction /Fdocs/intro.txt /N 15 0 11 3");
  doc.entry.print_flag = 1;
  const Parsed p = Parse(FileListLine(doc));
  EXPECT_EQ(p.pick, "Introduction ");  // the blank before "/F" stays with the pick
  EXPECT_EQ(p.name, "docs/intro.txt");
  EXPECT_EQ(p.print_flag, 1);
  EXPECT_EQ(p.colors, (std::array<int, 4>{15, 0, 11, 3}));
}

// ---- Reading a whole list, and the compile.

class FileListTest : public testkit::CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    // The tests that compare Entries() with a full list count these three files in, so a file
    // added here has to be added to those lists too.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(name, std::string("The text of ") + name + "\r\n");
  }

  // What ReadFileList makes of `bytes`, every name taken; the refusal in *message.
  std::optional<std::vector<core::DocumentSource>> Read(const std::string& bytes, std::string* message) {
    WriteFile("LIST.LST", bytes);
    // An empty message stands for an accepted list, so whatever an earlier call left has to go
    // first.
    message->clear();
    // The lambda with one parameter fits core::Report and not core::LineReport, which picks the
    // overload that drops the line number. The name check takes everything, so these lists may
    // name files that do not exist.
    return ReadFileList(
        "LIST.LST", [](const std::string&, const core::Report&) { return true; },
        [&](const std::string& m) { *message = m; });
  }

  // The list's name, then the menu form with an executable name (and more values), then F10.
  void Keys(const std::string& list, const std::string& exe = "NAME", const std::vector<std::string>& more = {}) {
    term_.Type(list);
    term_.Keys({keys::kKeyEnter});
    term_.Type(exe);
    // Each value is preceded by Down, so an empty string passes over a field and leaves it as it
    // is. Seven values, as in the HyperText rows, end seven fields below the executable's name.
    // Keys that answer later boxes are left for the test to add.
    for (const std::string& value : more) {
      term_.Keys({keys::kKeyDown});
      term_.Type(value);
    }
    term_.Keys({keys::kKeyF10});
  }
  // Takes the viewer images from the rig instead of the program's own file. The keys have to be
  // queued before the call, since it returns only after its forms and boxes are answered.
  void Run() { CompileFileList(con_, viewers_); }

  // Reads the documents back out of a written executable. The flag must match the compile under
  // test, because it also chooses which viewer image's size is handed to ReadExeText. A missing
  // file gives nothing, which the callers' ASSERT_TRUE turns into a plain failure.
  std::optional<core::ExeTextContents> Contents(const std::string& exe, bool hypertext = false) {
    if (!fs::exists(exe)) return std::nullopt;
    platform::File file(exe, platform::File::Mode::kRead);
    return core::ReadExeText(file, static_cast<uint32_t>((hypertext ? kHyperImage : kPlainImage).size()), hypertext);
  }
};

TEST_F(FileListTest, LinesAreReadAsDosTextUpTo250) {
  const std::string line = "/MPick /Fa.txt /Y";
  struct Case {
    const char* what;
    std::string bytes;
    size_t documents;  // 0: refused
    std::string message;
  };
  // ReadFileList compares the count with the limit before it parses, so an empty 251st line is
  // told as too many files and not as a line without switches. An empty tenth line is met before
  // that and wins. For the 100,000 blanks ahead of "/F", the 255 characters kept hold no second
  // "/", hence the missing file switch.
  const Case cases[] = {
      {"250 lines", Lines(250, line), 250, ""},
      {"a 251st line, even an empty one, is refused when read", Lines(250, line) + "\r\n", 0, kTooManyFiles},
      {"an error before the 251st line comes first", Lines(9, line) + "\r\n" + Lines(250, line), 0, kNoSwitches},
      {"an empty line anywhere", line + "\r\n\r\n" + line + "\r\n", 0, kNoSwitches},
      {"no final line end", line + "\r\n" + line, 2, ""},
      {"LF alone", line + "\n" + line + "\n", 2, ""},
      {"Ctrl-Z ends the file", line + "\r\n" + line + "\r\n\x1a" + "garbage\r\n", 2, ""},
      {"an empty file", "", 0, ""},
      // Only the first 255 characters of a line are looked at: the switches must lie within them.
      {"100,000 characters after the switches", line + std::string(100000, ' ') + "x\r\n" + line + "\r\n", 2, ""},
      {"100,000 characters before them", "/MPick" + std::string(100000, ' ') + " /Fa.txt /Y\r\n", 0, kNoFileSwitch},
      // Lists from systems that end lines with a CR alone.
      {"CR alone", line + "\r" + line + "\r" + line + "\r", 3, ""},
      {"CR alone beside CR LF", line + "\r" + line + "\r\n" + line, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message;
    const auto docs = Read(c.bytes, &message);
    EXPECT_EQ(message, c.message);
    // Acceptance is judged by the message and not by the count: an empty file is accepted here
    // with 0 documents. The minimum of two is CheckFileListCompile's rule, not the reader's.
    EXPECT_EQ(docs.has_value(), c.message.empty());
    if (docs) {
      EXPECT_EQ(docs->size(), c.documents);
    }
  }
}

TEST_F(FileListTest, AUtf8ListIsReadAsCodePage437) {
  std::string message;
  // The two bytes C3 A9 are one letter in UTF-8 and the single byte 82 in code page 437. The
  // conversion has to reach the name as well as the pick, since both come from the same converted
  // line.
  const auto docs = Read("/MCaf\xC3\xA9 /F\xC3\xA9t\xC3\xA9.txt /Y\n/MB /Fb.txt /N\n", &message);
  ASSERT_TRUE(docs.has_value()) << message;
  ASSERT_EQ(docs->size(), 2u);
  EXPECT_EQ((*docs)[0].entry.menu_pick, "Caf\x82 ");  // the blank before /F is part of it
  // A hex escape runs on as long as hex digits follow. It ends here at "t" and at "."; a letter
  // from a to f in that place would become part of the number.
  EXPECT_EQ((*docs)[0].text_path, "\x82t\x82.txt");
  // The first line is good, yet the result must be empty: ReadFileList asks the reader for a
  // failure after its loop and then gives up the documents gathered so far. The column follows
  // from the eight characters of "/MNihon ", which put the unknown one ninth.
  EXPECT_FALSE(Read("/MB /Fb.txt /N\n/MNihon \xE4\xB8\xAD /Fa.txt /Y\n", &message).has_value());
  EXPECT_EQ(message, "LIST.LST, line 2, column 9: a character the PC character set lacks");
}

TEST_F(FileListTest, EveryRefusalIsShownAndNothingIsWritten) {
  fs::create_directory("docs");
  // Opening a FIFO for reading waits until someone writes to it, so the check has to refuse it
  // without a plain open; otherwise this test would hang instead of failing.
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  ASSERT_EQ(::mkfifo("pipe.lst", 0644), 0);
  // One line over the limit of 790. The list check does not count lines, so this refusal comes
  // last, from the writing itself.
  WriteFile("long.txt", Lines(791, "line"));
  // Stands where the executable would go. Its unchanged content shows after each row that the
  // refusal came before anything was replaced.
  WriteFile("NAME.exe", "the old file");
  const std::string two = "/MA /Fa.txt /Y\r\n/MB /Fb.txt /Y\r\n";
  // The standard fixes the sequence mt19937 gives for a seed, so the "binary" list has the same
  // 4000 bytes on each run.
  std::mt19937 random(7);
  std::string binary(4000, '\0');
  for (char& c : binary) c = static_cast<char>(random());

  struct Case {
    const char* what;
    std::string list;                // its bytes, written to LIST.LST
    std::string typed = "LIST.LST";  // the name typed for it
    std::string exe = "NAME";
    std::vector<std::string> more;  // further values of the menu form
    std::string message;
    bool form_back = false;  // the menu form comes back after the message, and is left with Esc
  };
  // The NUL row gives its lengths, 21 and 28, because a string built from a bare literal would end
  // at the NUL. The binary row has an empty message: it asks for a refusal box without saying
  // which refusal it is.
  const Case cases[] = {
      {"the list is missing", two, "nolist.lst", "", {}, "The file nolist.lst was not found."},
      {"the list is a wild card", two, "*.LST", "", {}, "Wild cards are not supported."},
      {"the list is a directory", two, "docs", "", {}, "docs is a directory, not a file."},
      {"the list is a FIFO", two, "pipe.lst", "", {}, "pipe.lst is a device or a pipe, not a file."},
      {"no executable name", two, "LIST.LST", "", {}, "No Executable file named.", true},
      {"the HyperText file is refused",
       two,
       "LIST.LST",
       "NAME",
       {"", "", "", "", "", "", "nohelp"},
       "HyperText File nohelp.HYP was not found",
       true},
      {"a line without switches", two + "A line of text\r\n", "LIST.LST", "NAME", {}, kNoSwitches},
      {"/M missing", "/mA /Fa.txt /Y\r\n" + two, "LIST.LST", "NAME", {}, kNoMenuSwitch},
      {"/F missing", two + "/MC /fc.txt /Y\r\n", "LIST.LST", "NAME", {}, kNoFileSwitch},
      {"the print switch missing", two + "/MC /Fc.txt\r\n", "LIST.LST", "NAME", {}, kNoPrintSwitch},
      {"a text missing",
       two + "/MC /Fmissing.txt /Y\r\n",
       "LIST.LST",
       "NAME",
       {},
       "The file missing.txt was not found."},
      {"a wild card for a text", two + "/MC /F*.txt /Y\r\n", "LIST.LST", "NAME", {}, "Wild cards are not supported."},
      {"a NUL byte in a text name",
       two + std::string("/MC /Fa.txt\0.bak /Y\r\n", 21),
       "LIST.LST",
       "NAME",
       {},
       std::string("Illegal file name a.txt\0.bak", 28)},
      {"a directory as a text", two + "/MC /Fdocs /Y\r\n", "LIST.LST", "NAME", {}, "docs is a directory, not a file."},
      {"a FIFO as a text",
       two + "/MC /Fpipe /Y\r\n",
       "LIST.LST",
       "NAME",
       {},
       "pipe is a device or a pipe, not a file."},
      {"251 lines", Lines(251, "/MA /Fa.txt /Y"), "LIST.LST", "NAME", {}, "File List has more than 250 files."},
      {"one line",
       "/MA /Fa.txt /Y\r\n",
       "LIST.LST",
       "NAME",
       {},
       "File List only has one filename. Please use Single option."},
      {"no lines", "", "LIST.LST", "NAME", {}, kOnlyOneFile},
      {"one line ended by a CR alone", "/MA /Fa.txt /Y\r", "LIST.LST", "NAME", {}, kOnlyOneFile},
      {"a binary file", binary, "LIST.LST", "NAME", {}, ""},
      {"a text of 791 lines is refused by the writer",
       two + "/MC /Flong.txt /Y\r\n",
       "LIST.LST",
       "NAME",
       {},
       "long.txt is longer than 790 lines."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("LIST.LST", c.list);
    // A list named badly ends the pick before the menu form.
    if (c.typed == "LIST.LST") {
      // The form's keys are queued just for the rows that get as far as the form. For a badly
      // named list they would stay unread and fail the keys_left() check.
      Keys(c.typed, c.exe, c.more);
    } else {
      term_.Type(c.typed);
      term_.Keys({keys::kKeyEnter});
    }
    term_.Keys({keys::kKeyEnter});
    // When the form returns, Esc leaves it, and that brings up the box "FILELIST compilation
    // aborted", which the Enter closes.
    if (c.form_back) term_.Keys({keys::kKeyEsc, keys::kKeyEnter});
    EXPECT_NO_THROW(Run());
    EXPECT_EQ(term_.keys_left(), 0u);
    const std::vector<platform::CellBuffer>& reads = term_.at_reads();
    // Counted from the end, since the number of reads before it varies with the keys typed.
    // Without a returning form the refusal box is the last read. With one, the last read is the
    // abort box, the one before it the form, and the third from the end the refusal.
    const platform::CellBuffer& box = reads.at(reads.size() - (c.form_back ? 3 : 1));
    if (c.form_back) {
      // The form as typed, the cursor in the field at fault.
      const int field_row = c.exe.empty() ? 6 : 20;
      EXPECT_EQ(reads.at(reads.size() - 2).at(39, field_row).attr, platform::Attr(platform::kWhite, platform::kBlue));
      // Compares as many cells as were typed, so the row without an executable name has nothing to
      // compare here and rests on the check of the field's colours.
      EXPECT_EQ(reads.at(reads.size() - 2).Text(39, 6, static_cast<int>(c.exe.size())), c.exe);
    }
    if (!c.message.empty()) {
      EXPECT_NE(box.RowText(19).find(c.message), std::string::npos) << box.RowText(19);
    }
    // Holds for the binary list too, where this is the sole proof that a box was shown.
    EXPECT_EQ(box.at(1, 18).attr, platform::Attr(platform::kYellow, platform::kRed));
    EXPECT_EQ(ReadFile("NAME.exe"), "the old file");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"LIST.LST", "NAME.exe", "a.txt", "b.txt", "c.txt", "docs",
                                                   "long.txt", "pipe", "pipe.lst"}));
  }
}

TEST_F(FileListTest, TheMenuFormAbandonedIsReportedOnTheCompileScreen) {
  WriteFile("LIST.LST", "/MA /Fa.txt /Y\r\n/MB /Fb.txt /Y\r\n");
  term_.Type("LIST.LST");
  // The three keys end the list's name, leave the form and close the abort box, in that order.
  term_.Keys({keys::kKeyEnter, keys::kKeyEsc, keys::kKeyEnter});
  Run();
  // The first two titles are looked for among the screens shown earlier, because by the last read
  // the compile title has taken their place.
  EXPECT_NE(testkit::FindScreen(term_, 2, "* * *  RETRIEVE  A  FILELIST  * * *"), nullptr);
  EXPECT_NE(testkit::FindScreen(term_, 2, "* * *  DEFINE  THE  MENU  SCREEN  * * *"), nullptr);
  const platform::CellBuffer& box = term_.at_reads().back();
  EXPECT_NE(box.RowText(19).find("FILELIST compilation aborted"), std::string::npos);
  EXPECT_NE(box.RowText(2).find("* * *  COMPILE  A  FILELIST  * * *"), std::string::npos);
  EXPECT_EQ(box.at(40, 10).ch, 178);
  // CompileFileList hides the cursor as soon as the form returns, before it looks at whether the
  // form was left with Esc.
  EXPECT_FALSE(term_.cursor().visible);
  EXPECT_EQ(term_.keys_left(), 0u);

  // Esc on the list's name ends the pick without a word.
  term_.Keys({keys::kKeyEsc});
  EXPECT_NO_THROW(Run());
  EXPECT_FALSE(fs::exists("NAME.exe"));
}

TEST_F(FileListTest, AListCompilesWithItsColoursStoredAsRead) {
  WriteFile("HELP.hyp", testkit::HyperTextFile(300));
  WriteFile("NAME.EXE", "an older file of the same name in capitals");
  // Each line tries one leniency. B.TXT is b.txt on disk; "/n" forbids printing and "15 0" leaves
  // the last two colours at 0 and 7; "/X" allows printing, as anything but N or n does, and its
  // colours above 15 must be kept as they are.
  WriteFile("LIST.LST",
            "/MFirst /Fa.txt /Y\r\n"
            "/MSecond /FB.TXT /n 15 0\r\n"
            "/MThird /Fc.txt /X 200 255 17 9\r\n");
  // Values in the form's order: the title, five colour values, then the HyperText file, which has
  // to be seventh to land in its field.
  Keys("LIST.LST", "name.txt", {"Handbook", "14", "1", "3", "0", "177", "HELP"});
  term_.Keys({keys::kKeyEnter});  // the result line
  std::optional<platform::CellBuffer> progress;
  bool cursor_hidden = false;
  // Keeps the first frame that shows the progress text and ignores the later ones. The cursor is
  // noted at that same moment, because it is visible again once Run has returned.
  term_.set_on_present([&](const platform::CellBuffer& cells) {
    if (progress || cells.Text(2, 11, 78) != tui::CenterIn("Compiling the list. Please wait...", 78)) return;
    progress = cells;
    cursor_hidden = !term_.cursor().visible;
  });
  Run();
  // ".EXE" replaces the extension; an existing file of the name in other capitals would be the one
  // replaced.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"HELP.hyp", "LIST.LST", "NAME.EXE", "a.txt", "b.txt", "c.txt"}));
  const auto contents = Contents("NAME.EXE", true);
  ASSERT_TRUE(contents);
  EXPECT_TRUE(core::CheckIntegrity("NAME.EXE"));
  EXPECT_EQ(contents->menu, (core::MenuHeader{"Handbook", 14, 1, 3, 0, 177}));
  ASSERT_EQ(contents->docs.size(), 3u);
  struct Expected {
    std::string pick;
    std::array<int, 5> values;  // print flag, four colours
  };
  const Expected expected[] = {
      {"First ", {1, 14, 1, 0, 7}}, {"Second ", {0, 15, 0, 0, 7}}, {"Third ", {1, 200, 255, 17, 9}}};
  for (size_t i = 0; i < 3; ++i) {
    const core::DocEntry& e = contents->docs[i];
    EXPECT_EQ(e.menu_pick, expected[i].pick);
    EXPECT_EQ((std::array<int, 5>{e.print_flag, e.colors.text, e.colors.background, e.colors.bar_text,
                                  e.colors.bar_background}),
              expected[i].values);
  }
  // The progress window stood over the compile screen while the file was written, then the result.
  ASSERT_TRUE(progress);
  EXPECT_NE(progress->RowText(2).find("* * *  COMPILE  A  FILELIST  * * *"), std::string::npos);
  EXPECT_EQ(progress->at(1, 10).attr, platform::Attr(platform::kYellow, platform::kRed));
  EXPECT_TRUE(cursor_hidden);
  // The count of 0 takes the plural, which Counted drops for 1 alone. ResultLine rounds to the
  // nearest KB but never below 1, so any file under 1536 bytes reads "1 KB".
  EXPECT_EQ(term_.at_reads().back().Text(2, 11, 78),
            tui::CenterIn("NAME.EXE written: 3 documents, 0 HyperText entries, 1 KB", 78));
  EXPECT_TRUE(con_.cursor().visible);
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(FileListTest, AListWrittenByTheMultiFileCompilerCompilesToTheSameDocuments) {
  // Three documents through the multi-file forms, with the FILELIST written on the way.
  term_.Type("FIRST");
  term_.Keys({keys::kKeyDown});
  term_.Type("Three documents");
  term_.Keys({keys::kKeyF10});
  // Columns in the form's order: text file, pick, print flag, four colours. The "x" ends as "/N"
  // in the list written below, so the form reads an odd letter the opposite way to the list
  // parser, which takes "/X" as allowed.
  const std::array<std::array<std::string, 7>, 3> documents = {{
      {"a.txt", "Alpha document", "Y", "14", "1", "0", "7"},
      {"b.txt", "beta, without a capital", "N", "15", "4", "14", "1"},
      {"c.txt", "Gamma", "x", "0", "7", "15", "4"},
  }};
  for (size_t d = 0; d < documents.size(); ++d) {
    for (size_t i = 0; i < documents[d].size(); ++i) {
      term_.Type(documents[d][i]);
      // Down leads from field to field and F10 replaces it after the last one, which hands the
      // form in.
      term_.Keys({i + 1 < documents[d].size() ? keys::kKeyDown : keys::kKeyF10});
    }
    // Answers whether another document follows: yes after the first two, no after the third.
    term_.Keys({d + 1 < documents.size() ? 'y' : 'n'});
  }
  term_.Keys({'y'});
  term_.Type("LIST");
  term_.Keys({keys::kKeyEnter, keys::kKeyEnter});
  CompileMultiple(con_, viewers_);
  ASSERT_TRUE(fs::exists("LIST.LST"));
  EXPECT_EQ(ReadFile("LIST.LST"),
            "/MAlpha document /Fa.txt /Y 14 1 0 7\r\n"
            "/Mbeta, without a capital /Fb.txt /N 15 4 14 1\r\n"
            "/MGamma /Fc.txt /N 0 7 15 4\r\n");

  Keys("LIST.LST", "SECOND", {"Three documents"});
  term_.Keys({keys::kKeyEnter});
  Run();
  const auto first = Contents("FIRST.EXE");
  const auto second = Contents("SECOND.EXE");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->menu, first->menu);
  ASSERT_EQ(second->docs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    core::DocEntry expected = first->docs[i];
    // The one difference allowed is the blank that the list's line puts before "/F". Everything
    // else in the entry has to be equal.
    expected.menu_pick += ' ';
    EXPECT_EQ(second->docs[i], expected) << "document " << i + 1;
  }
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(FileListTest, TheWriterAddsLstAndReplacesWholeFiles) {
  fs::create_directory("docs");
  fs::create_directory("folder.LST");
  WriteFile("OLD.LST", "an older list\r\n");
  std::vector<core::DocumentSource> docs(2);
  docs[0].text_path = "a.txt";
  docs[0].entry = {.menu_pick = "One", .print_flag = 1, .colors = {.text = 14, .background = 1}};
  docs[1].text_path = "docs/b.txt";
  // Colours not named here are written as 0. The defaults 14, 1, 0, 7 belong to the parser, and
  // the line writer does not apply them.
  docs[1].entry = {.menu_pick = "Two", .print_flag = 0, .colors = {.bar_text = 15, .bar_background = 4}};
  const std::string lines = "/MOne /Fa.txt /Y 14 1 0 0\r\n/MTwo /Fdocs/b.txt /N 0 0 15 4\r\n";
  struct Case {
    std::string typed;
    std::string written;  // empty: nothing
    std::string message;
  };
  // ".LST" is added just where StripExtension leaves the name unchanged, so "docs/NEW" gets it and
  // "other.txt" does not. The empty name stands for Esc, on which the writer returns without a
  // box.
  const Case cases[] = {
      {"NEW", "NEW.LST", ""},
      {"docs/NEW", "docs/NEW.LST", ""},
      {"other.txt", "other.txt", ""},
      {"OLD.LST", "OLD.LST", ""},
      {"*.LST", "", "Wild cards are not supported."},
      {"folder.LST", "", "folder.LST is a directory, not a file."},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    term_.Type(c.typed);
    term_.Keys({c.typed.empty() ? keys::kKeyEsc : keys::kKeyEnter});
    if (!c.message.empty()) term_.Keys({keys::kKeyEnter});
    WriteFileList(con_, docs);
    EXPECT_EQ(term_.keys_left(), 0u);
    EXPECT_NE(testkit::FindScreen(term_, 2, "* * *  CREATE  A  FILELIST  * * *"), nullptr);
    if (!c.written.empty()) {
      // The whole content is compared, so OLD.LST must have been replaced: lines added to the
      // older text would fail.
      EXPECT_EQ(ReadFile(c.written), lines);
    }
    if (!c.message.empty()) {
      EXPECT_NE(term_.at_reads().back().RowText(19).find(c.message), std::string::npos);
    }
  }
  EXPECT_TRUE(fs::is_directory("folder.LST"));
}

// The list is written beside the compile: a disk that fills is told in a box, and the writer returns for
// the compile to go on, with no part of a list left behind.
TEST_F(FileListTest, AListThatCannotBeWrittenIsToldAndTheWriterReturns) {
  std::vector<core::DocumentSource> docs(2);
  docs[0].text_path = "a.txt";
  docs[0].entry.menu_pick = "One";
  docs[0].entry.print_flag = 1;
  docs[1].text_path = "b.txt";
  docs[1].entry.menu_pick = "Two";
  WriteFile("OLD.LST", "the old list");
  // One name is new and one exists, as the two must end differently: no file at all for the first,
  // the untouched old list for the second.
  for (const char* typed : {"FULL", "OLD.LST"}) {
    SCOPED_TRACE(typed);
    term_.Type(typed);
    term_.Keys({keys::kKeyEnter, 'x'});
    {
      // Eight bytes are fewer than a single list line needs. The block ends the limit's life
      // before the checks that follow.
      testkit::FileSizeLimit full(8);
      WriteFileList(con_, docs);
    }
    EXPECT_EQ(term_.keys_left(), 0u);
    const std::string name = std::string(typed) == "FULL" ? "FULL.LST" : typed;
    EXPECT_NE(term_.at_reads().back().RowText(19).find("The FILELIST " + name + " could not be written: "),
              std::string::npos);
  }
  EXPECT_FALSE(fs::exists("FULL.LST"));
  // ReplacingFile is committed only after the write has succeeded, so a failed write never reaches
  // the old list.
  EXPECT_EQ(ReadFile("OLD.LST"), "the old list");
  std::vector<std::string> left;
  // directory_iterator skips "." and ".." but does give other names that begin with a dot, so a
  // half-written file under such a name is counted below.
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename());
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.starts_with("."); }), 0);
}

TEST_F(FileListTest, ATextThatVanishesBeforeTheWriteEndsThroughTheErrorReportAndKeepsTheOldFile) {
  WriteFile("LIST.LST", "/MA /Fa.txt /Y\r\n/MB /Fb.txt /Y\r\n");
  WriteFile("NAME.exe", "the old file");
  // The progress window comes up after the list check and the button check, so both still find
  // b.txt and the writing is what misses it. The hook runs for later frames too; fs::remove then
  // just returns false.
  term_.set_on_present([](const platform::CellBuffer& shown) {
    if (shown.RowText(11).find("Compiling the list. Please wait...") != std::string::npos) fs::remove("b.txt");
  });
  Keys("LIST.LST");
  term_.Keys({keys::kKeyEnter});  // the error report waits for a key
  // The lambda's 0 would come back if Run returned normally. The 1 shows that this failure leaves
  // Run altogether, unlike the refusals above, which are told in a box and let it return.
  const int code = dialogs::RunWithExitHandler(con_, [&] {
    Run();
    return 0;
  });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(testkit::EverShown(term_, "ABNORMAL EXIT"));
  EXPECT_TRUE(testkit::EverShown(term_, "Error: 2, File not found"));
  EXPECT_EQ(ReadFile("NAME.exe"), "the old file");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LIST.LST", "NAME.exe", "a.txt", "c.txt"}));
}

}  // namespace
}  // namespace scv::compile
