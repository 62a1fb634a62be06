// scv on a real pseudo-terminal: the start-up screens in their order, the main menu, Quit, a damaged
// copy of the program, starting an executable file from the menu, compiling a document and reading it,
// and compiling three documents with a menu and a FILELIST, then the FILELIST, and reading the result;
// scvc beside the forms and the HyperText utility, writing the same bytes from the same inputs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/pty_screen.h"
#include "platform/cells.h"

namespace scv::e2e {
namespace {

namespace fs = std::filesystem;
using namespace scv::platform;

// Upper bound handed to nearly every wait below, so a screen that fails to come ends in a failed
// check instead of a hang. A wait returns as soon as its condition holds, so raising the value
// slows only failing runs. The first argument of WaitQuiet is the length of stillness asked for,
// and this is the limit on getting it.
constexpr int kWait = 8000;
// Use an absolute SCV_BIN_DIR: Scvc changes to the scratch directory before it starts its program,
// and a relative path would no longer resolve there.
const std::string kScv = std::string(SCV_BIN_DIR) + "/scv";
const std::string kInspect = std::string(SCV_BIN_DIR) + "/scvdump";
const std::string kScvc = std::string(SCV_BIN_DIR) + "/scvc";

// Owns a new temporary directory for the life of one test. Each test declares it before its
// PtyScreen, so the screen is destroyed first and the directory is removed after it. Pass it by
// reference, as Scvc does: a copy would remove the same directory when it goes out of scope.
class Scratch {
 public:
  Scratch() {
    // mkdtemp replaces the six X characters in place with a unique suffix, so it needs a writable
    // buffer and not a temporary or a literal.
    std::string pattern = (fs::temp_directory_path() / "scv-e2e-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    // The overload with an error code keeps remove_all from throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Gives a string and not a path, because the results go straight into shell commands, stream
  // names and command-line arguments.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode keeps the CR LF pairs that the tests compare. A file that can't be opened gives an
// empty string and no error, so two missing files would compare equal; callers that compare two
// files must check the size as well.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The characters of `len` cells from (col, row), as code page 437 bytes.
std::string CellsText(const PtyScreen& s, int col, int row, int len) {
  // One byte per cell, so offset i in the result is column col + i. A run that reaches the right
  // edge is cut at kCols, which makes the result shorter than `len`.
  std::string text;
  for (int c = col; c < col + len && c <= kCols; ++c) text.push_back(static_cast<char>(s.Cp437At(c, row)));
  return text;
}

// From the first screen to the main menu, with a key to cut each logo's wait short.
void ExpectStartUpToMenu(PtyScreen& s, const std::string& base_name) {
  // The ASSERT macros return from this helper only, not from the test that called it. The test
  // goes on after a fatal failure here unless it asks HasFatalFailure itself.
  ASSERT_TRUE(s.WaitForText("Performing Virus check on", kWait)) << s.ScreenText();
  // Finding the text proves only that this text has been drawn. The rest of the screen may still
  // be on its way, so the output has to fall still before single rows and colours are read.
  s.WaitQuiet(30, kWait);
  EXPECT_NE(s.RowText(12).find(base_name), std::string::npos) << s.RowText(12);
  EXPECT_EQ(s.FgAt(30, 11), kYellow);
  EXPECT_EQ(s.BgAt(30, 11), kBlue);
  ASSERT_TRUE(s.WaitForText("Passed.. program clear.", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("Halvorin Text Systems", kWait)) << s.ScreenText();
  s.WaitQuiet(30, kWait);
  // 201 is the double-line upper left corner in code page 437, so this finds the logo's frame at
  // its exact place.
  EXPECT_EQ(s.Cp437At(8, 4), 201);
  EXPECT_EQ(s.BgAt(9, 5), kRed);
  // Each key is sent only after its own screen has been seen. Sent earlier, it could be taken by
  // the screen before, and the later wait would then have to sit out the full logo.
  s.SendText(" ");
  ASSERT_TRUE(s.WaitForText("Version 1.1", kWait)) << s.ScreenText();
  s.SendText(" ");
  ASSERT_TRUE(s.WaitForText("Scrivona Ver 1.1", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("What you compile is yours to share.", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
}

// The whole menu is on the screen, the highlight on `pick_text`.
void ExpectMenu(PtyScreen& s, const std::string& pick_text) {
  // Also used after returning from a form or a child program, to show that the menu was redrawn
  // whole and that the highlight stayed on the pick just used.
  ASSERT_TRUE(s.WaitForText("Scrivona Ver 1.1", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("What you compile is yours to share.", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_NE(s.RowText(2).find("Halvorin"), std::string::npos);
  EXPECT_NE(s.RowText(16).find("HyperText Utilities"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.Cp437At(12, 10), 201);
  EXPECT_EQ(s.FgAt(12, 10), kBlue);
  EXPECT_EQ(s.BgAt(12, 10), kCyan);
  int highlighted = 0;
  for (int row = 13; row <= 16; ++row) {
    // The picks stand in four rows and two columns, with their text starting at columns 16 and 42.
    // A red background in the first cell of a pick is what counts as the highlight.
    for (int col : {16, 42}) {
      if (s.BgAt(col, row) != kRed) continue;
      ++highlighted;
      // Only as many cells as `pick_text` has are compared, so a beginning of the pick's text is
      // enough: "Quit" checks four cells. The cell to the left must hold the right-pointing
      // triangle, 16 in code page 437.
      EXPECT_EQ(CellsText(s, col, row, static_cast<int>(pick_text.size())), pick_text) << s.RowText(row);
      EXPECT_EQ(s.Cp437At(col - 1, row), 16);
    }
  }
  // Counting catches both a lost highlight and an old one left behind when the highlight moved;
  // the loop alone would pass with no red cell.
  EXPECT_EQ(highlighted, 1) << s.ScreenText();
}

// Call this only after WaitExit has returned: while the program runs it still holds the alternate
// screen.
void ExpectTerminalGivenBack(const PtyScreen& s) {
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.MouseMode(), 0);
  EXPECT_TRUE(s.CursorVisible());
}

TEST(ScvE2e, StartsThroughItsScreensAndQuits) {
  Scratch dir;
  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");
  ExpectMenu(s, "Information");
  s.SendKey(PtyKey::kEsc);  // only moves to Quit
  s.WaitQuiet(150, kWait);  // an Esc followed at once by a letter would be that letter with Alt
  s.SendText("x");          // no hot key
  s.WaitQuiet(100, kWait);
  // A wait of zero only polls. An empty result means that the process is still running, so neither
  // the Esc nor the "x" ended it.
  EXPECT_FALSE(s.WaitExit(0).has_value());
  ExpectMenu(s, "Quit");
  s.SendText("q");
  // WaitExit gives an optional, and an empty one is not equal to 0, so running out of time fails
  // here just as a wrong exit code does.
  EXPECT_EQ(s.WaitExit(kWait), 0);
  ExpectTerminalGivenBack(s);
}

TEST(ScvE2e, TheBreakKeyEndsThroughTheExitReportWithCodeOne) {
  Scratch dir;
  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");
  // The signal arrives while the menu is waiting for a key. The report then stays up until a key
  // is pressed, and only after that does the process end with code 1.
  s.Signal(SIGINT);
  ASSERT_TRUE(s.WaitForText("BREAK KEY PRESSED", kWait)) << s.ScreenText();
  EXPECT_NE(s.RowText(11).find("ABNORMAL EXIT"), std::string::npos) << s.ScreenText();
  s.SendText(" ");
  EXPECT_EQ(s.WaitExit(kWait), 1);
  ExpectTerminalGivenBack(s);
}

TEST(ScvE2e, ADamagedCopyWarnsAndEndsWithItsCode) {
  Scratch dir;
  const std::string copy = dir / "scvbad";
  // copy_file takes the permissions along with the contents, so the copy can be started without a
  // chmod.
  fs::copy_file(kScv, copy);
  {
    // The inner block closes the stream, so the changed byte is in the file before the copy is
    // started.
    std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    // One byte in the middle is changed and the length stays the same, so the damage shows in the
    // contents alone. XOR with 0x20 flips a single bit, for example 0x41 to 0x61, and so can't
    // leave the byte as it was.
    const auto middle = static_cast<std::streamoff>(f.tellg()) / 2;
    f.seekg(middle);
    char byte = 0;
    f.read(&byte, 1);
    byte = static_cast<char>(byte ^ 0x20);
    // Reading moved the position one byte on, and a file stream needs a seek between a read and a
    // write. Without it the write would not land on the byte just read.
    f.seekp(middle);
    f.write(&byte, 1);
  }
  PtyScreen s({copy}, dir.path().string());
  ASSERT_TRUE(s.WaitForText("Performing Virus check on", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("WARNING!!!", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("Please run your Anti-virus program to check your PC.", kWait)) << s.ScreenText();
  s.WaitQuiet(30, kWait);
  // The message names the program by its file name, here "scvbad", and is 46 characters long,
  // filling columns 14 to 59. Another name for the copy changes the length to compare.
  EXPECT_EQ(CellsText(s, 14, 10, 46), "scvbad has failed the self-verification test!!") << s.RowText(10);
  EXPECT_EQ(s.FgAt(14, 10), kYellow);
  EXPECT_EQ(s.BgAt(14, 10), kRed);
  EXPECT_EQ(s.ScreenText().find("Passed"), std::string::npos);
  s.SendText(" ");
  EXPECT_EQ(s.WaitExit(kWait), 2);  // the code of a failed self-verification
  ExpectTerminalGivenBack(s);
}

TEST(ScvE2e, ViewExecutableFileStartsTheFileAndComesBack) {
  Scratch dir;
  const std::string marker = dir / "runs";
  {
    std::ofstream script(dir / "NAME.EXE");
    // Each run appends its working directory as one line, so the marker shows both how often the
    // file was started and where.
    script << "#!/bin/sh\npwd >> '" << marker << "'\ncd /\n";
  }
  ::chmod((dir / "NAME.EXE").c_str(), 0755);
  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");

  // Twice, typed without the extension: the second run finds the file again, so the program is still
  // in the directory it started from although the child left it.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    s.SendText("v");
    ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
    EXPECT_NE(s.RowText(2).find("VIEW  AN  EXECUTABLE  TEXT  FILE"), std::string::npos);
    // The file on disk is NAME.EXE, so the second run also needs the lookup to ignore case where
    // the file system tells capitals from small letters.
    s.SendText(run == 1 ? "NAME" : "name");
    s.SendKey(PtyKey::kEnter);
    ExpectMenu(s, "View Executable File");
  }
  // The temporary directory may be reached through a symbolic link; canonical resolves it, so that
  // the text can match the directory the script reports.
  const std::string expected = fs::canonical(dir.path()).string() + "\n";
  EXPECT_EQ(Slurp(marker), expected + expected);

  s.SendText("v");
  ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
  s.SendText("MISSING");
  s.SendKey(PtyKey::kEnter);
  // The message shows the name with .EXE added to what was typed. It waits for a key, and the menu
  // comes back with the same pick highlighted.
  ASSERT_TRUE(s.WaitForText("The file MISSING.EXE was not found.", kWait)) << s.ScreenText();
  s.SendText(" ");
  ExpectMenu(s, "View Executable File");

  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// After F10 on a compile form: the button check's box, where the compile has one, answered Y; then the
// result line, which stands until a key.
void CompileThrough(PtyScreen& s, bool box, const std::string& result) {
  if (box) {
    ASSERT_TRUE(s.WaitForText("Compile anyway (Y/N)?", kWait)) << s.ScreenText();
    s.WaitQuiet(30, kWait);
    s.SendText("y");
  }
  ASSERT_TRUE(s.WaitForText(result, kWait)) << s.ScreenText();
  s.WaitQuiet(30, kWait);
  s.SendText(" ");
}

// The README's first journey, key for key, in a copy of examples/.
TEST(ScvE2e, CompileADocumentThenReadIt) {
  Scratch dir;
  for (const auto& example : fs::directory_iterator(SCV_EXAMPLES_DIR))
    fs::copy_file(example.path(), dir / example.path().filename().string());
  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");

  s.SendText("o");
  ASSERT_TRUE(s.WaitForText("COMPILE  A  TEXT  FILE", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  s.SendText("GUIDE");
  s.SendKey(PtyKey::kEnter);
  s.SendText("guide.txt");
  s.SendKey(PtyKey::kF10);
  // The guide has buttons and no HyperText file yet: the box says so before anything is written.
  ASSERT_TRUE(s.WaitForText("Compile anyway (Y/N)?", kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("guide.txt, line 13: the documents hold 5 buttons but no HyperText file", kWait))
      << s.ScreenText();
  EXPECT_FALSE(fs::exists(dir / "GUIDE.EXE"));
  CompileThrough(s, true, "GUIDE.EXE written: 1 document, ");
  if (::testing::Test::HasFatalFailure()) return;
  ExpectMenu(s, "compile One Text File");
  ASSERT_TRUE(fs::exists(dir / "GUIDE.EXE")) << s.ScreenText();

  s.SendText("v");
  ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
  s.SendText("GUIDE");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("TIDEWATER RG-40 DIGITAL RAIN GAUGE", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_EQ(s.ScreenText().find("funnel to clean it."), std::string::npos);
  s.SendKey(PtyKey::kPgDn);
  ASSERT_TRUE(s.WaitForText("funnel to clean it.", kWait)) << s.ScreenText();
  s.SendText("q");
  ExpectMenu(s, "View Executable File");

  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  ExpectTerminalGivenBack(s);

  // From the shell, the file alone.
  PtyScreen reader({"./GUIDE.EXE"}, dir.path().string());
  ASSERT_TRUE(reader.WaitForText("TIDEWATER RG-40 DIGITAL RAIN GAUGE", kWait)) << reader.ScreenText();
  reader.SendText("q");
  EXPECT_EQ(reader.WaitExit(kWait), 0);
}

// From the main menu into the HyperText utility: the database `name`, its entries added one after the
// other (a button word, then its lines), the box colours confirmed; it ends on the utility's menu.
void AddEntriesInTheUtility(PtyScreen& s, const std::string& name, const std::vector<std::vector<std::string>>& entries,
                            const std::string& text_color, const std::string& background) {
  // A fatal failure returns from here but not from the test, so callers check HasFatalFailure
  // before they use the database.
  s.SendText("h");
  ASSERT_TRUE(s.WaitForText("Enter name of HYPERTEXT file.", kWait)) << s.ScreenText();
  s.SendText(name);
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("Add an Entry", kWait)) << s.ScreenText();
  // In this menu a letter is followed by Enter, while in scv's main menu the letter alone starts
  // the pick.
  s.SendText("a");
  s.SendKey(PtyKey::kEnter);
  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_TRUE(s.WaitForText("Button Word : ", kWait)) << s.ScreenText();
    s.WaitQuiet(30, kWait);
    // The first field is the button word and the rest are text lines. An empty string sends just
    // Enter and becomes a blank line inside the entry. F10 then closes the entry from the line
    // after the last one.
    for (const std::string& field : entries[i]) {
      s.SendText(field);
      s.SendKey(PtyKey::kEnter);
    }
    s.SendKey(PtyKey::kF10);
    ASSERT_TRUE(s.WaitForText("Do you want to add another (Y/N) ?", kWait)) << s.ScreenText();
    // Three entries give the answers y, y, n. The "n" is what leads to the colours form, so
    // `entries` must hold at least one entry.
    s.SendText(i + 1 < entries.size() ? "y" : "n");
  }
  ASSERT_TRUE(s.WaitForText("HYPERTEXT  PRESENTATION  COLORS", kWait)) << s.ScreenText();
  s.WaitQuiet(30, kWait);
  s.SendText(text_color);
  s.SendKey(PtyKey::kEnter);
  s.SendText(background);
  s.SendKey(PtyKey::kF10);
  ASSERT_TRUE(s.WaitForText("Add an Entry", kWait)) << s.ScreenText();
  s.WaitQuiet(30, kWait);
}

// The author's whole road: a database made in the HyperText utility, a document with a button compiled
// with it, and the reader following the button.
TEST(ScvE2e, MakeAHyperTextDatabaseCompileItAndFollowAButton) {
  Scratch dir;
  {
    std::ofstream doc(dir / "doc.txt", std::ios::binary);
    doc << "See |Printing| first.\r\nNothing else.\r\n";
  }
  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");

  AddEntriesInTheUtility(
      s, "GUIDE",
      {{"Printing", "The printer prints.", "", "Alt-P prints it all."}, {"Colours", "Sixteen."}, {"Bells", "#D0"}},
      "14", "1");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(Slurp(dir / "GUIDE.HYS"),
            "Printing\r\n The printer prints.\r\n \r\n Alt-P prints it all.\r\n\r\n"
            "Colours\r\n Sixteen.\r\n\r\nBells\r\n #D0\r\n\r\n");
  s.SendText("r");
  s.SendKey(PtyKey::kEnter);
  ExpectMenu(s, "HyperText Utilities");
  EXPECT_FALSE(fs::exists(dir / "GUIDE.HYS"));
  ASSERT_TRUE(fs::exists(dir / "GUIDE.HYP"));

  s.SendText("o");
  ASSERT_TRUE(s.WaitForText("COMPILE  A  TEXT  FILE", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  s.SendText("DOC");
  s.SendKey(PtyKey::kEnter);
  s.SendText("doc.txt");
  for (int field = 2; field < 8; ++field) s.SendKey(PtyKey::kEnter);
  s.SendText("GUIDE");
  s.SendKey(PtyKey::kF10);
  // Two of the three entries are reached by no button of the document.
  ASSERT_TRUE(s.WaitForText("GUIDE.HYP: no button reaches the entry |Colours|", kWait)) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("GUIDE.HYP: no button reaches the entry |Bells|", kWait)) << s.ScreenText();
  CompileThrough(s, true, "DOC.EXE written: 1 document, 3 HyperText entries, ");
  if (::testing::Test::HasFatalFailure()) return;
  ExpectMenu(s, "compile One Text File");
  ASSERT_TRUE(fs::exists(dir / "DOC.EXE")) << s.ScreenText();

  s.SendText("v");
  ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
  s.SendText("DOC");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("See  Printing  first.", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  s.SendText("h");
  ASSERT_TRUE(s.WaitForText("The printer prints.", kWait)) << s.ScreenText();
  EXPECT_NE(s.RowText(13).find("Alt-P prints it all."), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.FgAt(40, 12), kYellow);
  EXPECT_EQ(s.BgAt(40, 12), kBlue);
  s.SendText(" ");
  s.WaitQuiet(50, kWait);
  EXPECT_EQ(s.ScreenText().find("The printer prints."), std::string::npos);
  s.SendText("q");
  ExpectMenu(s, "View Executable File");
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// What scvdump prints about a file, line by line.
std::vector<std::string> InspectLines(const std::string& path) {
  // Errors are merged into the output, and the result is empty if the pipe can't be opened. Each
  // line keeps its newline, which the FILELIST test counts on when it inserts a character before
  // it. A line longer than the buffer would come back in pieces.
  std::vector<std::string> lines;
  FILE* pipe = ::popen(("'" + kInspect + "' '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return lines;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) lines.emplace_back(line);
  ::pclose(pipe);
  return lines;
}

// Types each value into its field, top to bottom, then F10.
void FillForm(PtyScreen& s, const std::vector<std::string>& values) {
  // Down moves to the next field and F10 submits from the last one: {"GUIDE", "guide.txt"} becomes
  // GUIDE, Down, guide.txt, F10. Fields after the last value are left as the form shows them, and
  // an empty list sends nothing, not even F10.
  for (size_t i = 0; i < values.size(); ++i) {
    s.SendText(values[i]);
    s.SendKey(i + 1 < values.size() ? PtyKey::kDown : PtyKey::kF10);
  }
}

TEST(ScvE2e, CompileThreeDocumentsWithAMenuAndAFileListThenTheListAndReadThem) {
  Scratch dir;
  for (const char* name : {"guide.txt", "newsletter.txt", "recipe.txt"})
    fs::copy_file(std::string(SCV_EXAMPLES_DIR) + "/" + name, dir / name);
  const std::vector<std::string> menu = {"Millbrook Reading Room", "14", "1", "3", "0", "177"};
  const std::vector<std::vector<std::string>> documents = {
      {"guide.txt", "Owner's guide to the RG-40", "Y", "14", "1", "0", "7"},
      {"newsletter.txt", "The Millbrook Lantern, spring issue", "N", "15", "4", "14", "1"},
      {"recipe.txt", "Harvest apple crumble", "Y", "0", "7", "15", "4"},
  };
  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");

  s.SendText("m");
  ASSERT_TRUE(s.WaitForText("DEFINE  THE  MENU  SCREEN", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  std::vector<std::string> values = {"NAME"};
  values.insert(values.end(), menu.begin(), menu.end());
  FillForm(s, values);
  for (size_t d = 0; d < documents.size(); ++d) {
    SCOPED_TRACE(d + 1);
    ASSERT_TRUE(s.WaitForText("File Number " + std::to_string(d + 1), kWait)) << s.ScreenText();
    s.WaitQuiet(50, kWait);
    FillForm(s, documents[d]);
    ASSERT_TRUE(s.WaitForText("Add Another ?  (Y/N)", kWait)) << s.ScreenText();
    s.SendText(d + 1 < documents.size() ? "y" : "n");
  }
  ASSERT_TRUE(s.WaitForText("Do you want to create a FILELIST for later editing?  (Y/N)", kWait)) << s.ScreenText();
  s.SendText("y");
  ASSERT_TRUE(s.WaitForText("Enter name of FILELIST file.", kWait)) << s.ScreenText();
  EXPECT_NE(s.RowText(2).find("CREATE  A  FILELIST"), std::string::npos);
  s.SendText("NAME");
  s.SendKey(PtyKey::kEnter);
  CompileThrough(s, true, "NAME.EXE written: 3 documents, ");
  if (::testing::Test::HasFatalFailure()) return;
  ExpectMenu(s, "compile Multiple Files ");
  EXPECT_EQ(Slurp(dir / "NAME.LST"),
            "/MOwner's guide to the RG-40 /Fguide.txt /Y 14 1 0 7\r\n"
            "/MThe Millbrook Lantern, spring issue /Fnewsletter.txt /N 15 4 14 1\r\n"
            "/MHarvest apple crumble /Frecipe.txt /Y 0 7 15 4\r\n");

  // The list compiled again through its own pick.
  s.SendText("l");
  ASSERT_TRUE(s.WaitForText("Enter name of FILELIST file.", kWait)) << s.ScreenText();
  EXPECT_NE(s.RowText(2).find("RETRIEVE  A  FILELIST"), std::string::npos);
  s.SendText("NAME.LST");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("DEFINE  THE  MENU  SCREEN", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  // A typo in the HyperText field: the refusal, then the form as it was typed, the cursor in that field.
  values[0] = "LISTED";
  values.push_back("sciense");
  FillForm(s, values);
  ASSERT_TRUE(s.WaitForText("HyperText File sciense.HYP was not found", kWait)) << s.ScreenText();
  s.SendText(" ");
  ASSERT_TRUE(s.WaitForText("DEFINE  THE  MENU  SCREEN", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_NE(s.RowText(6).find("LISTED"), std::string::npos) << s.ScreenText();
  EXPECT_NE(s.RowText(8).find("Millbrook Reading Room"), std::string::npos) << s.ScreenText();
  EXPECT_NE(s.RowText(18).find("177"), std::string::npos) << s.ScreenText();
  EXPECT_NE(s.RowText(20).find("sciense"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.BgAt(39, 20), kBlue);  // the active field
  s.SendKey(PtyKey::kEnd);
  for (int i = 0; i < 7; ++i) s.SendKey(PtyKey::kBackspace);
  s.SendKey(PtyKey::kF10);
  CompileThrough(s, true, "LISTED.EXE written: 3 documents, ");
  if (::testing::Test::HasFatalFailure()) return;
  ExpectMenu(s, "compile a file List");
  EXPECT_TRUE(fs::exists(dir / "LISTED.EXE"));
  EXPECT_FALSE(fs::exists(dir / "LISTED.exe"));

  // The menu file: its title, colours, fill and picks, and each document in its own colours.
  s.SendText("v");
  ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
  s.SendText("NAME");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("Harvest apple crumble", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  EXPECT_NE(s.RowText(2).find("Millbrook Reading Room"), std::string::npos);
  EXPECT_EQ(s.FgAt(40, 2), kYellow);
  EXPECT_EQ(s.BgAt(40, 2), kBlue);
  EXPECT_EQ(s.Cp437At(1, 5), 177);
  EXPECT_EQ(s.FgAt(1, 5), kCyan);
  EXPECT_EQ(s.BgAt(1, 5), kBlack);
  EXPECT_NE(s.RowText(9).find("The Millbrook Lantern, spring issue"), std::string::npos);
  const int hot = static_cast<int>(CellsText(s, 1, 9, kCols).find("The Millbrook")) + 1;
  EXPECT_EQ(s.FgAt(hot, 9), kWhite);
  EXPECT_EQ(s.FgAt(hot + 1, 9), kLightGray);
  struct Shown {
    const char* key;  // the hot letter
    const char* text;
    int fg, bg, bar_fg, bar_bg;
    bool print;
  };
  const Shown shown[] = {
      {"O", "TIDEWATER RG-40 DIGITAL RAIN GAUGE", kYellow, kBlue, kBlack, kLightGray, true},
      {"T", "THE MILLBROOK LANTERN", kWhite, kRed, kYellow, kBlue, false},
      {"H", "HARVEST APPLE CRUMBLE", kBlack, kLightGray, kWhite, kRed, true},
  };
  for (const Shown& doc : shown) {
    SCOPED_TRACE(doc.text);
    s.SendText(doc.key);
    s.SendKey(PtyKey::kEnter);
    ASSERT_TRUE(s.WaitForText(doc.text, kWait)) << s.ScreenText();
    s.WaitQuiet(50, kWait);
    EXPECT_EQ(s.FgAt(1, 1), doc.fg);
    EXPECT_EQ(s.BgAt(1, 1), doc.bg);
    EXPECT_EQ(s.FgAt(2, 25), doc.bar_fg);
    EXPECT_EQ(s.BgAt(2, 25), doc.bar_bg);
    EXPECT_EQ(s.RowText(25).find("<M>ore") != std::string::npos, doc.print) << s.RowText(25);
    s.SendText("q");
    ASSERT_TRUE(s.WaitForText("Esc to Quit.", kWait)) << s.ScreenText();
    s.WaitQuiet(50, kWait);
  }
  s.SendKey(PtyKey::kEsc);
  ExpectMenu(s, "View Executable File");
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);

  // The compiled list holds what the entered documents hold, each pick with the blank before "/F".
  std::vector<std::string> first = InspectLines(dir / "NAME.EXE");
  std::vector<std::string> second = InspectLines(dir / "LISTED.EXE");
  ASSERT_EQ(first.size(), second.size());
  ASSERT_GT(first.size(), 30u);
  for (size_t i = 1; i < first.size(); ++i) {
    std::string expected = first[i];
    if (expected.find(".menu_pick: ") != std::string::npos) expected.insert(expected.size() - 1, " ");
    EXPECT_EQ(second[i], expected);
  }
}

// The editor as an author uses it: a new file from the main menu, thirty lines typed, a block marked,
// copied, moved and hidden with the function keys, a word replaced throughout, a marker set and jumped
// to, saved with F2 and left with F10; opened again it shows the same text, and F9 leaves the file alone.
TEST(ScvE2e, EditADocument) {
  Scratch dir;
  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");
  s.SendText("e");
  ASSERT_TRUE(s.WaitForText("Enter name of TEXT file.", kWait)) << s.ScreenText();
  s.SendText("story.txt");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("* * *   EDITOR   * * *", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("F10-Quit", kWait)) << s.ScreenText();

  std::vector<std::string> lines;
  for (int n = 1; n <= 30; ++n) {
    lines.push_back("Line " + std::string(n < 10 ? "0" : "") + std::to_string(n) + " of the document.");
    s.SendText(lines.back() + (n < 30 ? "\r" : ""));
  }
  ASSERT_TRUE(s.WaitForText("Line 30", kWait)) << s.ScreenText();
  const std::string ctrl_k = "\x0b", ctrl_q = "\x11";
  // Line 2 as the block, copied to a new last line.
  s.SendRaw(ctrl_q + "r");
  s.SendKey(PtyKey::kDown);
  s.SendKey(PtyKey::kF7);
  s.SendKey(PtyKey::kDown);
  s.SendKey(PtyKey::kF8);
  s.SendRaw(ctrl_q + "c");
  s.SendKey(PtyKey::kEnter);
  s.SendKey(PtyKey::kF5);
  // The copy moved to the top, then hidden.
  s.SendRaw(ctrl_q + "r");
  s.SendKey(PtyKey::kF6);
  ASSERT_TRUE(s.WaitForRow(3, "Line 02 of the document.", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(50, kWait));
  EXPECT_EQ(s.BgAt(1, 3), kLightGray) << "the moved block is marked";
  s.SendKey(PtyKey::kF4);
  s.WaitQuiet(50, kWait);
  EXPECT_EQ(s.BgAt(1, 3), kBlue) << "and hidden";
  // Every "document" becomes "story", without a question.
  s.SendRaw(ctrl_q + "a");
  ASSERT_TRUE(s.WaitForRow(2, " Find: ", kWait)) << s.ScreenText();
  s.SendText("DOCUMENT");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForRow(2, " Replace with: ", kWait)) << s.ScreenText();
  s.SendText("story");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForRow(2, " Options: ", kWait)) << s.ScreenText();
  s.SendText("gnu");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("Line 30 of the story.", kWait)) << s.ScreenText();
  // Marker 1 on line 10, then back to it from the end.
  s.SendRaw(ctrl_q + "r");
  for (int i = 0; i < 9; ++i) s.SendKey(PtyKey::kDown);
  s.SendRaw(ctrl_k + "1" + ctrl_q + "c");
  ASSERT_TRUE(s.WaitForRow(2, " Line 32 ", kWait)) << s.ScreenText();
  s.SendRaw(ctrl_q + "1");
  ASSERT_TRUE(s.WaitForRow(2, " Line 10 ", kWait)) << s.ScreenText();

  s.SendKey(PtyKey::kF2);
  ASSERT_TRUE(s.WaitQuiet(100, kWait));
  EXPECT_NE(s.RowText(25).find("F2-Save"), std::string::npos) << "the key line is back after saving";
  s.SendKey(PtyKey::kF10);
  ExpectMenu(s, "create/Edit Text File");

  std::vector<std::string> expected = {lines[1], lines[0]};
  expected.insert(expected.end(), lines.begin() + 1, lines.end());
  expected.push_back("");
  std::string file;
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string line = expected[i];
    if (const size_t at = line.find("document"); at != std::string::npos) line.replace(at, 8, "story");
    file += line + (i + 1 < expected.size() ? "\n" : "");  // a new file in a UTF-8 locale: LF
  }
  EXPECT_EQ(Slurp(dir / "story.txt"), file);

  // Opened again: the same text; changed and left with F9: the file as it was.
  s.SendText("e");
  ASSERT_TRUE(s.WaitForText("Enter name of TEXT file.", kWait)) << s.ScreenText();
  s.SendText("story.txt");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForRow(3, "Line 02 of the story.", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForRow(24, "Line 21 of the story.", kWait)) << s.ScreenText();
  EXPECT_NE(s.RowText(4).find("Line 01 of the story."), std::string::npos) << s.ScreenText();
  s.SendText("changed ");
  s.SendRaw("\x19");  // Ctrl-Y
  ASSERT_TRUE(s.WaitForRow(3, "Line 01 of the story.", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kF9);
  ExpectMenu(s, "create/Edit Text File");
  EXPECT_EQ(Slurp(dir / "story.txt"), file);

  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  ExpectTerminalGivenBack(s);
}

// scvc run in `dir` with these arguments: its exit status, and what it wrote on either output.
struct ScvcRun {
  // Stays -1 when the pipe could not be opened or the shell did not end by a normal exit, so it
  // can't be taken for a status from scvc.
  int status = -1;
  std::string output;
};
ScvcRun Scvc(const Scratch& dir, const std::vector<std::string>& args) {
  // The directory change is part of the shell command, so the test's own working directory is
  // untouched. Single quotes keep a name or title with blanks as one argument, and so no argument
  // may contain a single quote.
  std::string command = "cd '" + dir.path().string() + "' && '" + kScvc + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  ScvcRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ScvE2e, ScvcWritesWhatTheFormsWriteAndChecksIt) {
  Scratch dir;
  for (const char* name : {"guide.txt", "newsletter.txt", "recipe.txt", "guides.lst"})
    fs::copy_file(std::string(SCV_EXAMPLES_DIR) + "/" + name, dir / name);

  // Each form's fields in order, and the same settings on scvc's command line.
  struct One {
    std::vector<std::string> fields;
    std::vector<std::string> args;
    bool warned;  // the button check finds something
  };
  const One ones[] = {
      {{"GUIDE", "guide.txt"}, {"one", "guide.txt", "-o", "CLI-GUIDE"}, true},
      {{"NEWS", "newsletter.txt", "N", "15", "4", "14", "1"},
       {"one", "newsletter.txt", "-o", "CLI-NEWS", "--no-print", "--colors", "15,4,14,1"},
       false},
      {{"RECIPE", "recipe.txt", "Y", "0", "7", "15", "4", "help"},
       {"one", "recipe.txt", "-o", "CLI-RECIPE", "--colors", "0,7,15,4", "--hypertext", "help"},
       true},
  };
  const std::vector<std::string> menu = {"GUIDES", "Millbrook Reading Room", "14", "1", "3", "0", "177", "help"};
  const std::vector<std::string> list_args = {
      "list",          "guides.lst", "-o",     "CLI-GUIDES", "--title",     "Millbrook Reading Room",
      "--menu-colors", "14,1,3,0",   "--fill", "177",        "--hypertext", "help"};

  PtyScreen s({kScv}, dir.path().string());
  ExpectStartUpToMenu(s, "scv");
  // A database from the HyperText utility, left with Esc so that its work file stays.
  AddEntriesInTheUtility(
      s, "HELP",
      {{"RG-40", "The rain gauge this guide is about.", "", "Its funnel comes off."}, {"funnel", "Rinse it."}}, "14",
      "1");
  if (::testing::Test::HasFatalFailure()) return;
  s.SendKey(PtyKey::kEsc);
  ExpectMenu(s, "HyperText Utilities");
  for (const One& one : ones) {
    s.SendText("o");
    ASSERT_TRUE(s.WaitForText("COMPILE  A  TEXT  FILE", kWait)) << s.ScreenText();
    s.WaitQuiet(50, kWait);
    FillForm(s, one.fields);
    CompileThrough(s, one.warned, one.fields[0] + ".EXE written: 1 document");
    if (::testing::Test::HasFatalFailure()) return;
    ExpectMenu(s, "compile One Text File");
  }
  s.SendText("l");
  ASSERT_TRUE(s.WaitForText("Enter name of FILELIST file.", kWait)) << s.ScreenText();
  s.SendText("guides.lst");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("DEFINE  THE  MENU  SCREEN", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  FillForm(s, menu);
  CompileThrough(s, true, "GUIDES.EXE written: 3 documents, 2 HyperText entries, ");
  if (::testing::Test::HasFatalFailure()) return;
  ExpectMenu(s, "compile a file List");
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);

  std::vector<std::pair<std::string, std::string>> pairs;  // the form's file, scvc's
  const ScvcRun hyp = Scvc(dir, {"hyp", "HELP.HYS", "-o", "CLI-HELP", "--colors", "14,1"});
  EXPECT_EQ(hyp.status, 0) << hyp.output;
  pairs.emplace_back("HELP.HYP", "CLI-HELP.HYP");
  for (const One& one : ones) {
    const ScvcRun run = Scvc(dir, one.args);
    EXPECT_EQ(run.status, 0) << run.output;
    // What the box listed, as warnings, then the result line.
    EXPECT_EQ(run.output.find("warning: ") != std::string::npos, one.warned) << run.output;
    EXPECT_NE(run.output.find(one.args[3] + ".EXE written: 1 document"), std::string::npos) << run.output;
    pairs.emplace_back(one.fields[0] + ".EXE", one.args[3] + ".EXE");
  }
  const ScvcRun guide = Scvc(dir, ones[0].args);
  EXPECT_TRUE(
      guide.output.starts_with("scvc: guide.txt:13: warning: the documents hold 5 buttons but no HyperText "
                               "file is attached"))
      << guide.output;
  const ScvcRun strict = Scvc(dir, {"--quiet", "one", "guide.txt", "-o", "STRICT", "--strict"});
  EXPECT_EQ(strict.status, 1) << strict.output;
  EXPECT_FALSE(fs::exists(dir / "STRICT.EXE"));
  const ScvcRun list = Scvc(dir, list_args);
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("scvc: guide.txt:13: warning: |Collector| has no entry\n"), std::string::npos)
      << list.output;
  pairs.emplace_back("GUIDES.EXE", "CLI-GUIDES.EXE");
  std::vector<std::string> written;
  for (const auto& [form, cli] : pairs) {
    SCOPED_TRACE(form);
    const std::string bytes = Slurp(dir / form);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_TRUE(bytes == Slurp(dir / cli)) << cli << " differs from " << form;
    written.push_back(form);
  }

  // Every file the programs wrote passes; a changed byte, a cut file and a damaged database do not.
  std::vector<std::string> check = {"check"};
  check.insert(check.end(), written.begin(), written.end());
  const ScvcRun sound = Scvc(dir, check);
  EXPECT_EQ(sound.status, 0) << sound.output;
  std::string verdicts;  // the lines about the files themselves, without the button check's
  for (size_t at = 0; at < sound.output.size();) {
    const size_t end = sound.output.find('\n', at);
    const std::string line = sound.output.substr(at, end - at + 1);
    if (line.find(": warning: ") == std::string::npos) verdicts += line;
    at = end == std::string::npos ? sound.output.size() : end + 1;
  }
  EXPECT_EQ(verdicts,
            "HELP.HYP: HyperText database, 2 entries\n"
            "GUIDE.EXE: executable text file, PlainViewer, 1 document\n"
            "NEWS.EXE: executable text file, PlainViewer, 1 document\n"
            "RECIPE.EXE: executable text file, HyperTextViewer, 1 document, 2 HyperText entries\n"
            "GUIDES.EXE: executable text file, HyperTextViewer, 3 documents, 2 HyperText entries\n");
  EXPECT_NE(sound.output.find("scvc: GUIDES.EXE:13: warning: document 1 (Owner's guide to the RG-40 rain gauge ): "
                              "|Collector| has no entry\n"),
            std::string::npos)
      << sound.output;
  EXPECT_EQ(Scvc(dir, {"--quiet", "check", "--strict", "GUIDES.EXE"}).status, 1);
  EXPECT_EQ(Scvc(dir, {"--quiet", "check", "--strict", "NEWS.EXE"}).status, 0);
  std::string bytes = Slurp(dir / "GUIDES.EXE");
  std::string changed = bytes;
  changed[changed.size() / 2] ^= 0x20;
  std::string database = Slurp(dir / "HELP.HYP");
  database.resize(database.size() - 39);
  const std::pair<std::string, std::string> damaged[] = {
      {"changed.exe", changed}, {"cut.exe", bytes.substr(0, bytes.size() - 100)}, {"cut.HYP", database}};
  for (const auto& [name, contents] : damaged) {
    std::ofstream(dir / name, std::ios::binary) << contents;
  }
  const ScvcRun bad = Scvc(dir, {"check", "changed.exe", "cut.exe", "cut.HYP"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.output,
            "scvc: changed.exe: its integrity value does not match its contents: the file was changed after it was "
            "written\n"
            "scvc: cut.exe: it is truncated: its layout runs to byte " +
                std::to_string(bytes.size()) + ", but the file has only " + std::to_string(bytes.size() - 100) +
                " bytes\n"
                "scvc: cut.HYP: it is truncated: its index runs to byte " +
                std::to_string(database.size() + 39) + ", but the database has " + std::to_string(database.size()) +
                " bytes\n");
}

}  // namespace
}  // namespace scv::e2e
