#include "viewer/printing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/keys.h"
#include "testkit/browser_rig.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"
#include "testkit/scripted_printer.h"
#include "tui/draw.h"

namespace scv::viewer {
namespace {

using namespace platform;
using testkit::BrowserRig;

// Serves for two things that share these colours: the error box and the "Printing.. " window.
const uint8_t kErrorAttr = Attr(kYellow, kRed);

// What P or Alt-P sends for these lines: each with CR LF, and a form feed line where one is wanted.
std::string Job(const std::vector<std::string>& lines) {
  std::string job;
  for (const std::string& line : lines) job += line + "\r\n";
  return job;
}
std::vector<std::string> NumberedLines(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back("Line " + std::to_string(n));
  return lines;
}
// A form feed takes an output line of its own, with CR LF behind it like any other line.
const std::string kFormFeed = "\f\r\n";

// A browser rig with printing allowed and the scripted printer in the services. Tests that need
// the flag off or the printer failing change the fields before Run.
struct PrintRig : BrowserRig {
  testkit::ScriptedPrinter printer;
  PrintRig() {
    settings.print_allowed = true;
    services.printer = &printer;
  }
  // Hides the base Run so that the browser and the print actions are given the same variant; with
  // two different ones the screen and the printout would follow different rules for bars.
  void Run(Variant variant = Variant::kPlain) { BrowserRig::Run(variant, PrintingActions(variant)); }
  // The row of an ErrorBox message, as the screen showed it when the box waited for its key.
  std::string MessageAt(size_t read) const { return term.at_reads()[read].RowText(19); }
};

// The whole row 19 as the error box draws it: a border character in columns 1 and 80 and the
// message centred between them.
std::string Boxed(const std::string& message) {
  // A column counted from 1: "Printer not ready" has 17 characters, so 1 + 63 / 2 gives 32, and
  // the text goes in at offset 31.
  const int left = 1 + (80 - static_cast<int>(message.size())) / 2;
  std::string row = "\xBA" + std::string(78, ' ') + "\xBA";
  row.replace(static_cast<size_t>(left - 1), message.size(), message);
  return row;
}

TEST(PrintScreen, PrintsTheLinesOnTheScreenAndOneFormFeed) {
  PrintRig rig;
  rig.Numbered(10);
  rig.term.Keys({'p', 'q'});
  rig.Run();
  ASSERT_EQ(rig.printer.jobs().size(), 1u);
  EXPECT_EQ(rig.printer.jobs()[0], Job(NumberedLines(1, 10)) + kFormFeed);
  // No message: the screen after printing is the one before it.
  EXPECT_EQ(rig.term.at_reads()[1].ToBytes(), rig.term.at_reads()[0].ToBytes());

  PrintRig scrolled;
  scrolled.Numbered(100);
  scrolled.term.Keys({kKeyPgDn, 'P', kKeyEnd, 'p', 'q'});
  scrolled.Run();
  ASSERT_EQ(scrolled.printer.jobs().size(), 2u);
  EXPECT_EQ(scrolled.printer.jobs()[0], Job(NumberedLines(25, 48)) + kFormFeed);
  EXPECT_EQ(scrolled.printer.jobs()[1], Job(NumberedLines(77, 100)) + kFormFeed);
}

TEST(PrintAll, AFormFeedEndsEvery58LinesAndTheJob) {
  struct Case {
    int lines;
    std::string job;
  };
  // The closing form feed does not depend on the page count. At exactly 58 lines it therefore
  // follows the page's own feed directly, 117 lines make two full pages and one line, and an empty
  // document still sends one feed.
  const Case cases[] = {
      {58, Job(NumberedLines(1, 58)) + kFormFeed + kFormFeed},
      {59, Job(NumberedLines(1, 58)) + kFormFeed + Job({"Line 59"}) + kFormFeed},
      {117,
       Job(NumberedLines(1, 58)) + kFormFeed + Job(NumberedLines(59, 116)) + kFormFeed + Job({"Line 117"}) + kFormFeed},
      {0, kFormFeed},
  };
  for (const Case& c : cases) {
    PrintRig rig;
    rig.Numbered(c.lines);
    rig.term.Keys({AltKey('P'), 'q'});
    rig.Run();
    ASSERT_EQ(rig.printer.jobs().size(), 1u) << c.lines;
    EXPECT_EQ(rig.printer.jobs()[0], c.job) << c.lines;
  }
}

TEST(PrintAll, PrintingShowsInItsWindowWhileTheJobGoes) {
  PrintRig rig;
  rig.Numbered(30);
  CellBuffer during;
  // The window is gone again before the next key is read, so the screen has to be copied while the
  // job is being handed over. It is there to copy because PrintAll presents the window before it
  // prints.
  rig.printer.on_job = [&](const std::string&) { during = rig.term.shown(); };
  rig.term.Keys({AltKey('P'), 'q'});
  rig.Run();
  // Columns 1 to 25 of row 20 in yellow on red, "Printing.. " centred in them; the rest of the row untouched.
  EXPECT_EQ(during.Text(1, 20, 25), "       Printing..        ");
  for (int col = 1; col <= 25; ++col) EXPECT_EQ(during.at(col, 20).attr, kErrorAttr) << col;
  EXPECT_EQ(during.Text(26, 20, 10), std::string(10, ' '));
  EXPECT_NE(during.at(26, 20).attr, kErrorAttr);
  EXPECT_EQ(during.Text(1, 19, 7), "Line 19");
  // Afterwards the document is back as it was.
  EXPECT_EQ(rig.term.at_reads()[1].ToBytes(), rig.term.at_reads()[0].ToBytes());
}

TEST(Printing, TheHyperTextViewerDropsTheBarsAndThePlainOneKeepsThem) {
  // In a printout the tilde protects nothing: the bars go from its line as well and the tilde
  // itself stays. A line of nothing but bars is still printed, as an empty line.
  const std::vector<std::string> text = {"See |Printing| first", "a ~ tilde |stays| ~|x|", "|||"};
  struct Case {
    Variant variant;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {Variant::kHyperText, {"See Printing first", "a ~ tilde stays ~x", ""}},
      {Variant::kPlain, text},
  };
  for (const Case& c : cases) {
    // The int{} gives both entries of the braced list one type, without which the loop would not
    // compile.
    for (int key : {int{'p'}, AltKey('P')}) {
      PrintRig rig;
      rig.Lines(text);
      rig.term.Keys({key, 'q'});
      rig.Run(c.variant);
      ASSERT_EQ(rig.printer.jobs().size(), 1u);
      EXPECT_EQ(rig.printer.jobs()[0], Job(c.printed) + kFormFeed) << key;
    }
  }
}

TEST(Printing, APrinterNotReadyOrFailingShowsWhyAndTheReaderCarriesOn) {
  struct Case {
    bool ready;
    std::optional<size_t> fail_after;
    std::string message;
    size_t jobs;
  };
  const Case cases[] = {
      {false, std::nullopt, "Printer not ready", 0},
      {true, 20, "Printer error - the printout is not complete", 1},
  };
  for (const Case& c : cases) {
    for (int key : {int{'p'}, AltKey('P')}) {
      SCOPED_TRACE(c.message + (key == 'p' ? " on P" : " on Alt-P"));
      PrintRig rig;
      rig.Numbered(40);
      rig.printer.ready = c.ready;
      rig.printer.fail_after = c.fail_after;
      // Esc closes the message box, and Down then shows that the document takes keys again.
      rig.term.Keys({key, kKeyEsc, kKeyDown, 'q'});
      rig.Run();
      const auto& reads = rig.term.at_reads();
      ASSERT_EQ(reads.size(), 4u);
      EXPECT_EQ(rig.MessageAt(1), Boxed(c.message));
      EXPECT_EQ(reads[1].at(40, 19).attr, kErrorAttr);
      // A printer that is not ready is never sent a job, while the failing one has been given its
      // job before the error shows.
      EXPECT_EQ(rig.printer.jobs().size(), c.jobs);
      // The box is gone and the keys work again.
      EXPECT_EQ(reads[2].ToBytes(), reads[0].ToBytes());
      EXPECT_EQ(reads[3].RowText(19), tui::PadTo("Line 20", 80));
      EXPECT_EQ(reads[3].Text(7, 25, 4), "2/40");
    }
  }
}

TEST(Printing, WithoutThePrintFlagNothingHappens) {
  PrintRig rig;
  rig.settings.print_allowed = false;
  rig.Numbered(10);
  // The three functions are called directly, without the browser, so that their own check of the
  // flag is what gets tested.
  const Document doc{*rig.lines, rig.line_count, rig.settings};
  PrintScreen(rig.con, Variant::kPlain, doc, 1, 10);
  PrintAll(rig.con, Variant::kPlain, doc);
  PrintToDisk(rig.con, Variant::kPlain, doc);  // would wait for a name: the script has no keys
  EXPECT_TRUE(rig.printer.jobs().empty());
  // The flag is looked at before the printer is, so not even its readiness is asked for.
  EXPECT_EQ(rig.printer.ready_checks(), 0);
  EXPECT_EQ(rig.term.presents(), 0);
}

// Gives each test an empty directory to save into, so that the files in it can be counted
// afterwards.
class PrintToDiskTest : public ::testing::Test {
 protected:
  PrintToDiskTest() : here_(dir_.path()) {}
  // Runs the browser: Alt-D, the name typed and Enter, then the keys after it, then Q.
  void Save(PrintRig& rig, const std::string& name, std::initializer_list<int> after = {},
            Variant variant = Variant::kPlain) {
    rig.term.Keys({AltKey('D')});
    rig.term.Type(name);
    rig.term.Keys({kKeyEnter});
    rig.term.Keys(after);
    rig.term.Keys({'q'});
    rig.Run(variant);
  }
  // Must stay declared before here_: members are built in this order, and here_ needs the path.
  // They are destroyed in reverse, so here_ goes while the directory still exists.
  testkit::ScratchDir dir_;
  testkit::InDirectory here_;
};

TEST_F(PrintToDiskTest, ThePromptAndTheFileItWrites) {
  PrintRig rig;
  rig.settings.colors.bar_text = kWhite;
  rig.settings.colors.bar_background = kMagenta;
  rig.Lines({"See |Printing| first", "", "~ last"});
  Save(rig, "twenty-characters.tx", {kKeyDown}, Variant::kHyperText);
  // The prompt, as it showed when the first character was awaited.
  const CellBuffer& prompt = rig.term.at_reads()[1];
  EXPECT_EQ(prompt.Text(1, 20, 25), "Filename :               ");
  for (int col = 1; col <= 25; ++col) EXPECT_EQ(prompt.at(col, 20).attr, Attr(kWhite, kMagenta)) << col;
  EXPECT_EQ(rig.term.at_reads()[1].Text(26, 20, 5), std::string(5, ' '));
  // The name typed runs on past the window; only its first 16 characters are used.
  const CellBuffer& typed = rig.term.at_reads()[21];
  EXPECT_EQ(typed.Text(1, 20, 31), "Filename :twenty-characters.tx ");
  EXPECT_EQ(dir_.Read("twenty-character"), "See Printing first\r\n\r\n~ last\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("twenty-characters.tx")));
  // The confirmation until the next key; the whole row is back afterwards, and nothing else lies in the
  // directory.
  EXPECT_EQ(rig.term.at_reads()[22].RowText(25), tui::PadTo(" Saved 3 lines in twenty-character", 80));
  EXPECT_EQ(rig.last().ToBytes(), rig.term.at_reads()[0].ToBytes());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(PrintToDiskTest, AnEmptyDocumentGivesAnEmptyFileAndAnOldFileIsReplacedWhenTheReaderSaysSo) {
  dir_.Write("empty.txt", "old contents");
  ::chmod(dir_.Path("empty.txt").c_str(), 0600);
  PrintRig rig;
  Save(rig, "empty.txt", {'y'});
  EXPECT_EQ(dir_.Read("empty.txt"), "");
  struct stat st {};
  ASSERT_EQ(::stat(dir_.Path("empty.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);         // the old file's permissions stay
  EXPECT_EQ(rig.term.at_reads().size(), 13u);  // Alt-D, nine letters, Enter, the answer, Q: no message
}

// An existing name is asked about on the information bar; only Y or y replaces it.
TEST_F(PrintToDiskTest, AnExistingFileIsKeptUnlessTheReaderSaysYes) {
  const std::string old_bytes = "the author's own\r\nsource |with| bars\r\n";
  struct Case {
    int answer;
    bool replaced;
  };
  const Case cases[] = {{'y', true}, {'Y', true}, {'n', false}, {'N', false}, {kKeyEsc, false}, {kKeyEnter, false}};
  for (const Case& c : cases) {
    dir_.Write("plants.txt", old_bytes);
    PrintRig rig;
    rig.settings.colors.bar_text = kWhite;
    rig.settings.colors.bar_background = kMagenta;
    rig.Lines({"See |Printing| first", "two"});
    Save(rig, "plants.txt", {c.answer, kKeyDown}, Variant::kHyperText);
    const auto& reads = rig.term.at_reads();
    // Alt-D, ten letters, Enter: the question waits for the answer.
    const CellBuffer& asked = reads[12];
    EXPECT_EQ(asked.RowText(25), tui::PadTo(" plants.txt exists. Replace it (Y/N)?", 80)) << c.answer;
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(asked.at(col, 25).attr, Attr(kWhite, kMagenta)) << col;
    EXPECT_EQ(dir_.Read("plants.txt"), c.replaced ? "See Printing first\r\ntwo\r\n" : old_bytes) << c.answer;
    // A copy made is confirmed on the bar until the next key; a refusal brings the keys straight back.
    const CellBuffer& after = reads[13];
    if (c.replaced) {
      EXPECT_EQ(after.RowText(25), tui::PadTo(" Saved 2 lines in plants.txt", 80));
    } else {
      EXPECT_EQ(after.RowText(25), reads[0].RowText(25)) << c.answer;
    }
    EXPECT_EQ(reads.back().RowText(25), reads[0].RowText(25)) << c.answer;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
  }
}

TEST_F(PrintToDiskTest, ANewFileIsConfirmedWithItsLineCount) {
  PrintRig rig;
  rig.Numbered(1);
  Save(rig, "one.txt", {kKeyDown});
  EXPECT_EQ(dir_.Read("one.txt"), "Line 1\r\n");
  EXPECT_EQ(rig.term.at_reads()[9].RowText(25), tui::PadTo(" Saved 1 line in one.txt", 80));
}

// The running file, by whatever name reaches it, is never written: a program whose lines the shell ran
// would be left behind.
TEST_F(PrintToDiskTest, TheRunningFileItselfIsRefused) {
  const std::string program = "#!/bin/sh\nexit 0\n";
  dir_.Write("SCIENCE.EXE", program);
  ::chmod(dir_.Path("SCIENCE.EXE").c_str(), 0755);
  ASSERT_EQ(::symlink("SCIENCE.EXE", dir_.Path("link.exe").c_str()), 0);
  ASSERT_EQ(::link(dir_.Path("SCIENCE.EXE").c_str(), dir_.Path("hard.exe").c_str()), 0);
  for (const std::string name : {"SCIENCE.EXE", "science.exe", "link.exe", "hard.exe", "./SCIENCE.EXE"}) {
    PrintRig rig;
    rig.services.own_path = dir_.Path("SCIENCE.EXE");
    rig.Numbered(5);
    Save(rig, name, {kKeyEsc});
    EXPECT_EQ(rig.MessageAt(name.size() + 2), Boxed(name + " is this file itself.")) << name;
    EXPECT_EQ(dir_.Read("SCIENCE.EXE"), program) << name;
  }
}

TEST_F(PrintToDiskTest, NamesThatAreRefused) {
  dir_.MakeDirectory("folder");
  ::mkfifo(dir_.Path("pipe").c_str(), 0644);
  struct Case {
    std::string name, message;
  };
  // The first two names are turned down by the check of the name itself. The other three pass it
  // and are stopped because stat finds something there that is not a regular file.
  const Case cases[] = {
      {"*.txt", "Wild cards are not supported."},
      {"no/such/dir", "Illegal file name no/such/dir"},
      {"folder", "Cannot write to folder - it is not a file"},
      {"pipe", "Cannot write to pipe - it is not a file"},
      {"/dev/null", "Cannot write to /dev/null - it is not a file"},
  };
  for (const Case& c : cases) {
    PrintRig rig;
    rig.Numbered(30);
    Save(rig, c.name, {kKeyEsc, kKeyDown});
    const auto& reads = rig.term.at_reads();
    // The keys are Alt-D, the name, Enter, Esc, Down and q: five more than the name has letters.
    // The box waits for the Esc, at index size + 2, which is 7 for "*.txt".
    ASSERT_EQ(reads.size(), c.name.size() + 5) << c.name;
    EXPECT_EQ(rig.MessageAt(c.name.size() + 2), Boxed(c.message));
    EXPECT_EQ(reads.back().Text(7, 25, 4), "2/30") << c.name;
  }
  // An empty name writes nothing and says nothing.
  PrintRig rig;
  Save(rig, "");
  EXPECT_EQ(rig.term.at_reads().size(), 3u);
  // The two entries are the folder and the pipe made above; none of the refused names left a file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

TEST_F(PrintToDiskTest, AFullDiskKeepsTheOldFileAndSaysSo) {
  dir_.Write("notes.txt", "the old notes");
  PrintRig rig;
  rig.Numbered(50);
  {
    testkit::FileSizeLimit limit(100);
    Save(rig, "notes.txt", {'y', kKeyEsc, kKeyDown});
  }
  EXPECT_EQ(rig.MessageAt(12), Boxed("Error writing notes.txt: Disk write error (full?)"));
  EXPECT_EQ(dir_.Read("notes.txt"), "the old notes");
  EXPECT_EQ(rig.last().Text(7, 25, 4), "2/50");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

}  // namespace
}  // namespace scv::viewer
