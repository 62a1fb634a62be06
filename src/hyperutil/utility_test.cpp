#include "hyperutil/utility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/hypertext_database.h"
#include "hyperutil/forms.h"
#include "platform/io_error.h"
#include "platform/keys.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::hyperutil {
namespace {

namespace fs = std::filesystem;
namespace keys = platform;
using testkit::ReadFile;

struct Typed {
  std::string button;
  std::vector<std::string> lines;
};

std::string WorkText(const std::vector<Typed>& entries) {
  std::string text;
  for (const auto& e : entries) {
    text += e.button + "\r\n";
    for (const auto& line : e.lines) text += " " + line + "\r\n";
    text += "\r\n";
  }
  return text;
}

class UtilityTest : public ::testing::Test {
 protected:
  // The name prompt answered, then the menu's keys.
  void Open(const std::string& answer = "GUIDE") {
    s_.term.Type(answer);
    s_.term.Keys({keys::kKeyEnter});
  }
  void Pick(char letter) { s_.term.Keys({letter, keys::kKeyEnter}); }
  // One EntryForm: the button word, each line on the next field, F10.
  void Fill(const Typed& entry) {
    s_.term.Type(entry.button);
    for (const auto& line : entry.lines) {
      s_.term.Keys({keys::kKeyDown});
      s_.term.Type(line);
    }
    s_.term.Keys({keys::kKeyF10});
  }
  void Colors(const std::string& text, const std::string& background) {
    s_.term.Type(text);
    s_.term.Keys({keys::kKeyDown});
    s_.term.Type(background);
    s_.term.Keys({keys::kKeyF10});
  }
  void Run() { HyperTextUtility(s_.con); }

  // A database built straight from a work file, as the utility's rebuild makes it.
  std::string Built(const std::string& work, uint8_t text = 0, uint8_t background = 3) {
    const std::string path = other_.Write("OTHER.HYS", work);
    EXPECT_EQ(core::BuildDatabase(path, text, background, [](const std::string& m) { ADD_FAILURE() << m; }),
              core::BuildResult::kBuilt);
    return other_.Read("OTHER.HYP");
  }
  void Existing(const std::string& work) { dir_.Write("GUIDE.HYP", Built(work)); }

  std::vector<std::string> Buttons() {
    std::vector<std::string> buttons;
    auto index = core::ReadEntryIndex(dir_.Path("GUIDE.HYP"), [](const std::string& m) { ADD_FAILURE() << m; });
    if (index)
      for (const auto& r : index->records) buttons.push_back(r.button);
    return buttons;
  }
  bool Shown(const std::string& text) const { return testkit::EverShown(s_.term, text); }
  // Every entry of the folder, hidden ones too, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_.path())) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  testkit::ScratchDir dir_, other_;
  testkit::InDirectory in_{dir_.path()};
  testkit::ScriptedScreen s_;
};

const std::vector<Typed> kThree = {
    {"Printing", {"The printer prints the screen.", "", "Alt-P prints the whole document."}},
    {"Colours", {"Sixteen for text, eight for backgrounds."}},
    {"Pause", {"#D2.5"}},
};

TEST_F(UtilityTest, AnAuthorAddsThreeEntries) {
  Open();
  Pick('a');
  Fill(kThree[0]);
  s_.term.Keys({'y'});
  Fill(kThree[1]);
  s_.term.Keys({'Y'});
  Fill(kThree[2]);
  s_.term.Keys({'n'});
  Colors("14", "1");
  s_.term.Keys({keys::kKeyEsc});
  Run();
  EXPECT_EQ(s_.term.keys_left(), 0u);

  const std::string work = WorkText(kThree);
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), work) << "Esc in the menu leaves the work file";
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), Built(work, 14, 1));
  auto index = core::ReadEntryIndex(dir_.Path("GUIDE.HYP"), [](const std::string&) {});
  ASSERT_TRUE(index);
  EXPECT_EQ(index->header.text_color, 14);
  EXPECT_EQ(index->header.background_color, 1);
  ASSERT_EQ(index->records.size(), 3u);
  EXPECT_EQ(index->records[0].line_count, 3);
  EXPECT_EQ(index->records[0].width, 34);
  EXPECT_EQ(index->records[2].button, "Pause");
}

TEST_F(UtilityTest, ViewShowsEachEntryInTheList) {
  Existing(WorkText(kThree));
  Open();
  Pick('v');
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnter, 'x', keys::kKeyEsc, keys::kKeyEsc});
  Run();
  EXPECT_TRUE(Shown("Hypertext List"));
  EXPECT_TRUE(Shown(" Sixteen for text, eight for backgrounds. "));
  EXPECT_FALSE(fs::exists(dir_.Path("GUIDE.HYS"))) << "viewing writes nothing";
}

TEST_F(UtilityTest, ModifyOpensTheEntryAndMovesItToTheEnd) {
  Existing(WorkText(kThree));
  Open();
  Pick('m');
  s_.term.Keys({keys::kKeyEnter});  // the first entry, Printing
  // The form opens on it: the third line gets more text.
  s_.term.Keys({keys::kKeyDown, keys::kKeyDown, keys::kKeyDown, keys::kKeyEnd});
  s_.term.Type(" Or F2.");
  s_.term.Keys({keys::kKeyF10});
  Colors("15", "4");
  s_.term.Keys({keys::kKeyEsc});
  Run();
  const platform::CellBuffer* form = testkit::FindScreen(s_.term, 5, "Button Word : ");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Text(20, 5, 8), "Printing");
  EXPECT_EQ(form->Text(5, 7, 30), "The printer prints the screen.");
  EXPECT_EQ(form->Text(5, 9, 32), "Alt-P prints the whole document.");

  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Colours", "Pause", "Printing"}));
  const std::vector<Typed> after = {
      kThree[1],
      kThree[2],
      {"Printing", {"The printer prints the screen.", "", "Alt-P prints the whole document. Or F2."}}};
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), WorkText(after));
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), Built(WorkText(after), 15, 4));
}

TEST_F(UtilityTest, EscInTheModifyFormAsksWhetherToDeleteTheEntry) {
  // N: the entry is written back as it stands; Y: it stays out.
  Existing(WorkText(kThree));
  Open();
  Pick('m');
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnter, keys::kKeyEsc, 'x', 'n', keys::kKeyF10});
  Pick('m');
  s_.term.Keys({keys::kKeyEnter, keys::kKeyEsc, 'Y', keys::kKeyF10, keys::kKeyEsc});
  Run();
  EXPECT_TRUE(Shown("Do you want to delete this entry (Y/N) ?"));
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Pause", "Colours"}));

  // Taking out the only entry leaves no database.
  Existing(WorkText({kThree[0]}));
  fs::remove(dir_.Path("GUIDE.HYS"));
  Open();
  Pick('m');
  s_.term.Keys({keys::kKeyEnter, keys::kKeyEsc, 'y', keys::kKeyEsc});
  Run();
  EXPECT_FALSE(fs::exists(dir_.Path("GUIDE.HYP")));
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), "");
}

TEST_F(UtilityTest, DeleteTakesOutTheChosenEntryAndEscChangesNothing) {
  Existing(WorkText(kThree));
  const std::string before = dir_.Read("GUIDE.HYP");
  Open();
  Pick('d');
  s_.term.Keys({keys::kKeyEsc});
  Pick('m');
  s_.term.Keys({keys::kMouseRightButton});
  s_.term.Keys({keys::kKeyEsc});
  Run();
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), before);
  EXPECT_FALSE(fs::exists(dir_.Path("GUIDE.HYS")));

  Open();
  Pick('d');
  s_.term.Keys({'c', keys::kKeyEnter});
  Pick('r');
  Run();
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Printing", "Pause"}));
  EXPECT_FALSE(fs::exists(dir_.Path("qxtemp.$$$")));
}

// Return removes the work file that the utility made. One that was there before it opened is the
// author's (scvc builds databases from such files): without a database, an addition builds on its
// entries instead of emptying it, and Return leaves it where it was.
TEST_F(UtilityTest, ReturnRemovesTheWorkFileItMade) {
  for (const bool had_one : {false, true}) {
    SCOPED_TRACE(had_one ? "the author's work file" : "none before");
    fs::remove(dir_.Path("GUIDE.HYP"));
    fs::remove(dir_.Path("GUIDE.HYS"));
    if (had_one) dir_.Write("GUIDE.HYS", WorkText({kThree[0]}));
    Open();
    Pick('a');
    Fill(kThree[1]);
    s_.term.Keys({'n', keys::kKeyF10});
    Pick('r');
    Run();
    const std::vector<std::string> built =
        had_one ? std::vector<std::string>{"Printing", "Colours"} : std::vector<std::string>{"Colours"};
    EXPECT_EQ(Buttons(), built);
    EXPECT_EQ(fs::exists(dir_.Path("GUIDE.HYS")), had_one);
    if (had_one) {
      EXPECT_EQ(dir_.Read("GUIDE.HYS"), WorkText({kThree[0], kThree[1]}));
    }
  }
  // Beside a database the work file holds no more than the database's entries: deleting every entry and
  // adding one makes a database of that one, not of the deleted ones too.
  Open();
  for (int entry = 0; entry < 2; ++entry) {
    Pick('d');
    s_.term.Keys({keys::kKeyEnter});
  }
  Pick('a');
  Fill(kThree[2]);
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
  Run();
  EXPECT_EQ(Buttons(), std::vector<std::string>{"Pause"});
}

// An entry deleted stays deleted: the work file that Esc leaves behind is the utility's copy of the
// database, and it goes with the entries it copied.
TEST_F(UtilityTest, ADeletedEntryNeverComesBack) {
  Open();
  Pick('a');
  Fill({"Ghost",
        {"boo, en fran\x87"
         "ais"}});                                    // a letter above 127: the work file takes UTF-8
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});  // Esc in the menu: the work file stays
  Run();
  ASSERT_TRUE(fs::exists(dir_.Path("GUIDE.HYS")));

  Open();
  Pick('d');
  s_.term.Keys({keys::kKeyEnter});  // Ghost, the only entry: the database goes
  Pick('r');
  Run();
  EXPECT_FALSE(fs::exists(dir_.Path("GUIDE.HYP")));
  EXPECT_FALSE(fs::exists(dir_.Path("GUIDE.HYS")));

  Open();
  Pick('a');
  Fill({"New", {"new"}});
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
  Run();
  EXPECT_EQ(Buttons(), std::vector<std::string>{"New"});

  // The same with an entry among others, and Esc rather than Return after the delete.
  Open();
  Pick('a');
  Fill({"Ghost", {"boo"}});
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
  Run();
  Open();
  Pick('d');
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnter, keys::kKeyEsc});
  Run();
  Open();
  Pick('a');
  Fill({"Third", {"third"}});
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
  Run();
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"New", "Third"}));
}

// A work file that holds more than extracting its database would write is the author's: additions,
// changes and deletions reach it entry by entry, and every other byte of it stays, Return included.
TEST_F(UtilityTest, TheAuthorsOwnWorkFileIsNeverWrittenOver) {
  Existing(WorkText({{"One", {"one"}}}));
  // Written by hand: LF line ends, a note before the first entry, an entry the database lacks, a UTF-8
  // dash, and no blank line at its end.
  const std::string hand = " my guide's entries\nOne\n one\n\nTwo\n two \xe2\x80\x93 by hand\n";
  dir_.Write("GUIDE.HYS", hand);
  Open();
  Pick('a');
  Fill({"Three", {"caf\x82"}});
  s_.term.Keys({'n', keys::kKeyF10});
  Pick('r');
  Run();
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"One", "Two", "Three"}));
  const std::string three = "Three\r\n caf\xc3\xa9\r\n\r\n";  // in the file's own encoding
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), hand + three);

  Open();
  Pick('d');
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnter});  // Two
  Pick('m');
  s_.term.Keys({keys::kKeyEnter, keys::kKeyDown, keys::kKeyEnd});  // One: its line gets more
  s_.term.Type(" more");
  s_.term.Keys({keys::kKeyF10, keys::kKeyF10});
  Pick('r');
  Run();
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Three", "One"}));
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), " my guide's entries\n" + three + "One\r\n one more\r\n\r\n");
}

// What would split a line (the omega that stands for the coded line end, a line end, Ctrl-Z) is refused
// with its line and column, and the form comes back with the entry as typed.
TEST_F(UtilityTest, TheEntryFormRefusesWhatWouldSplitALine) {
  EXPECT_EQ(EntryProblem({"Word", {"fine", "a \xea b"}}),
            "Line 2, column 3, holds a character that cannot stand in an entry.");
  EXPECT_EQ(EntryProblem({"W\x1a", {"fine"}}),
            "The button word, column 2, holds a character that cannot stand in an entry.");
  EXPECT_EQ(EntryProblem({"Word", {"fine", "", "x\ny"}}),
            "Line 3, column 2, holds a character that cannot stand in an entry.");
  EXPECT_EQ(EntryProblem({"Word", {"fine \x82\xe9"}}), std::nullopt);

  Open();
  Pick('a');
  Fill({"Omega", {"before \xea after"}});
  s_.term.Keys({'x'});  // the box
  // Back in the form, on the entry as typed: the omega goes.
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnd, keys::kKeyBackspace, keys::kKeyBackspace, keys::kKeyBackspace,
                keys::kKeyBackspace, keys::kKeyBackspace, keys::kKeyBackspace, keys::kKeyBackspace, keys::kKeyF10});
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
  Run();
  EXPECT_TRUE(Shown("Line 1, column 8, holds a character that cannot stand in an entry."));
  auto index = core::ReadEntryIndex(dir_.Path("GUIDE.HYP"), [](const std::string& m) { ADD_FAILURE() << m; });
  ASSERT_TRUE(index);
  EXPECT_EQ(core::EntryAsStored(dir_.Path("GUIDE.HYP"), *index, 1).lines, std::vector<std::string>{" before"});
}

// The form has sixteen lines: a seventeenth typed after them lands in the button word, never in the
// entry, and what is built passes the check.
TEST_F(UtilityTest, TheEntryFormHoldsSixteenLines) {
  std::vector<std::string> seventeen;
  for (int i = 1; i <= 17; ++i) seventeen.push_back("line " + std::to_string(i));
  Open();
  Pick('a');
  Fill({"Long", seventeen});
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
  Run();
  auto index = core::ReadEntryIndex(dir_.Path("GUIDE.HYP"), [](const std::string& m) { ADD_FAILURE() << m; });
  ASSERT_TRUE(index);
  ASSERT_EQ(index->records.size(), 1u);
  EXPECT_EQ(index->records[0].line_count, 16);
}

// A database or work file the user may not write is told before anything is chosen, and nothing is
// left behind.
TEST_F(UtilityTest, AWriteProtectedDatabaseIsToldAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
  Existing(WorkText(kThree));
  const std::string before = dir_.Read("GUIDE.HYP");
  fs::permissions(dir_.Path("GUIDE.HYP"), fs::perms::owner_write, fs::perm_options::remove);
  for (char pick : {'d', 'm', 'a'}) {
    SCOPED_TRACE(pick);
    testkit::ScriptedScreen s;
    s.term.Type("GUIDE");
    s.term.Keys({keys::kKeyEnter, pick, keys::kKeyEnter, 'x', keys::kKeyEsc});
    HyperTextUtility(s.con);
    EXPECT_EQ(s.term.keys_left(), 0u);
    EXPECT_TRUE(testkit::EverShown(s.term, "GUIDE.HYP cannot be written: it is write-protected."));
  }
  fs::permissions(dir_.Path("GUIDE.HYP"), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), before);
  EXPECT_EQ(Files(), std::vector<std::string>{"GUIDE.HYP"});
}

// A disk that fills while a delete copies the database ends the program with a write error; the
// database stays as it was and no copy is left.
TEST_F(UtilityTest, ADeleteOnAFullDiskLeavesNoCopy) {
  Existing(WorkText(kThree));
  const std::string before = dir_.Read("GUIDE.HYP");
  Open();
  Pick('d');
  s_.term.Keys({keys::kKeyEnter});
  {
    testkit::FileSizeLimit full(before.size() / 2);
    EXPECT_THROW(Run(), platform::IoError);
  }
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), before);
  EXPECT_EQ(Files(), std::vector<std::string>{"GUIDE.HYP"});
}

TEST_F(UtilityTest, AnEntryWithoutTextIsNotWritten) {
  Open();
  Pick('a');
  Fill({"Word", {}});
  s_.term.Keys({'y'});
  Fill({"", {"text without a button word"}});
  s_.term.Keys({'n', keys::kKeyEsc});
  Run();
  EXPECT_FALSE(Shown("HYPERTEXT  PRESENTATION  COLORS")) << "nothing to build";
  EXPECT_FALSE(fs::exists(dir_.Path("GUIDE.HYP")));
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), "");
}

TEST_F(UtilityTest, AFullDatabaseGoesStraightToTheColours) {
  std::string work;
  for (int i = 1; i <= core::kMaxHyperTextEntries; ++i) work += "W" + std::to_string(i) + "\r\n x\r\n\r\n";
  Existing(work);
  const std::string before = dir_.Read("GUIDE.HYP");
  Open();
  Pick('a');
  s_.term.Keys({keys::kKeyF10, keys::kKeyEsc});
  Run();
  EXPECT_FALSE(Shown("Button Word : "));
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), before);
}

TEST_F(UtilityTest, TheAnswerIsReducedToANameInTheCurrentDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      {"NOTES.TXT", "NOTES.HYP"},
      {"/docs/NOTES", "NOTES.HYP"},
      {"sub/dir/notes.hyp", "notes.HYP"},
      {"GUIDE", "GUIDE.HYP"},
      {"dir/", ""},
      // The DOS program's drive letters and backslashes.
      {"C:\\DOCS\\NOTES", "NOTES.HYP"},
      {"c:notes.txt", "notes.HYP"},
      {"\\NOTES.HYP", "NOTES.HYP"},
      {"NOTES.HYP", "NOTES.HYP"},
  };
  for (const auto& [answer, name] : cases) EXPECT_EQ(DatabaseNameFor(answer), name) << answer;

  for (const char* answer : {"elsewhere/NOTES.TXT", "C:\\DOCS\\NOTES", "NOTES.HYP"}) {
    SCOPED_TRACE(answer);
    Open(answer);
    Pick('a');
    Fill(kThree[1]);
    s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
    Run();
    EXPECT_EQ(Files(), (std::vector<std::string>{"NOTES.HYP", "NOTES.HYS"}));
  }

  // An existing database is found whatever the case of its name's letters, and kept under its name.
  fs::rename(dir_.Path("NOTES.HYP"), dir_.Path("notes.hyp"));
  Open("Notes");
  Pick('a');
  Fill(kThree[2]);
  s_.term.Keys({'n', keys::kKeyF10, keys::kKeyEsc});
  Run();
  EXPECT_FALSE(fs::exists(dir_.Path("Notes.HYP")));
  const auto index = core::ReadEntryIndex(dir_.Path("notes.hyp"), [](const std::string&) {});
  ASSERT_TRUE(index);
  EXPECT_EQ(index->records.size(), 4u) << "three answers for one database, then this one";

  s_.term.Type("*.HYP");
  s_.term.Keys({keys::kKeyEnter, 'x'});
  Run();
  EXPECT_TRUE(Shown("Wild cards are not supported."));
  EXPECT_EQ(s_.term.keys_left(), 0u) << "back to the main menu";

  // A directory under the database's name is told as such at once; it used to end the program with
  // "Access denied" at the first addition.
  fs::create_directory(dir_.Path("FOLDER.HYP"));
  Open("FOLDER");
  s_.term.Keys({'x'});
  Run();
  EXPECT_TRUE(Shown("FOLDER.HYP is a directory, not a file."));
  EXPECT_EQ(s_.term.keys_left(), 0u) << "back to the main menu";
  EXPECT_FALSE(fs::exists(dir_.Path("FOLDER.HYS")));
}

// Every message of the utility's failure table, and nothing changed on disk.
TEST_F(UtilityTest, MissingNotADatabaseAndDamagedFiles) {
  struct Case {
    const char* what;
    std::string file;  // empty: no file
    std::string message;
  };
  std::string damaged = Built(WorkText(kThree));
  damaged.resize(damaged.size() - 10);
  const Case cases[] = {
      {"missing", "", "The file GUIDE.HYP was not found."},
      {"not a database", "just some text", "GUIDE.HYP is not a Hypertext file."},
      {"too short for a signature", "\x03H", "GUIDE.HYP is not a Hypertext file."},
      {"cut short", damaged, "GUIDE.HYP is a damaged Hypertext file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_.Path("GUIDE.HYP"));
    if (!c.file.empty()) dir_.Write("GUIDE.HYP", c.file);
    for (char pick : {'v', 'm', 'd', 'a'}) {
      SCOPED_TRACE(pick);
      if (c.file.empty() && pick == 'a') continue;  // Add makes a new database
      testkit::ScriptedScreen s;
      s.term.Type("GUIDE");
      s.term.Keys({keys::kKeyEnter, pick, keys::kKeyEnter, 'x', keys::kKeyEsc});
      HyperTextUtility(s.con);
      EXPECT_EQ(s.term.keys_left(), 0u);
      EXPECT_NE(s.term.at_reads().at(s.term.at_reads().size() - 2).RowText(19).find(c.message), std::string::npos);
      EXPECT_EQ(dir_.Read("GUIDE.HYP"), c.file);
      EXPECT_FALSE(fs::exists(dir_.Path("GUIDE.HYS")));
    }
  }
}

// A database whose entry decodes to lines the work file may not hold: the rebuild refuses it, and the
// database and the work file stay.
TEST_F(UtilityTest, ARefusedRebuildKeepsTheDatabase) {
  auto make = [](const std::vector<std::string>& stored, int line_count) {
    auto lines = std::make_unique<core::LineBuffer>();
    for (size_t i = 0; i < stored.size(); ++i)
      lines->SetLine(static_cast<int>(i + 1), stored[i] + static_cast<char>(core::kLineEndMark));
    std::vector<uint8_t> block;
    core::CompressLines(*lines, static_cast<int>(stored.size()), core::CodeTable{}, block);
    core::HyperTextHeader header;
    header.entry_count = 1;
    header.index_offset = static_cast<int32_t>(core::kHyperTextHeaderSize + block.size());
    core::EntryRecord record{"Long", core::kHyperTextHeaderSize, static_cast<uint16_t>(block.size()),
                             static_cast<uint8_t>(line_count), 80};
    std::string bytes;
    for (uint8_t b : core::EncodeHyperTextHeader(header)) bytes += static_cast<char>(b);
    bytes.append(block.begin(), block.end());
    for (uint8_t b : core::EncodeEntryRecord(record)) bytes += static_cast<char>(b);
    return bytes;
  };
  const std::vector<std::string> nineteen(19, " line");
  const std::pair<std::string, std::string> cases[] = {
      {make({" " + std::string(75, 'x'), ""}, 1), "Line is more that 70 characters."},
      {make(nineteen, 19), "Entry has more than 16 lines."},
  };
  for (const auto& [database, message] : cases) {
    dir_.Write("GUIDE.HYP", database);
    fs::remove(dir_.Path("GUIDE.HYS"));
    testkit::ScriptedScreen s;
    s.term.Type("GUIDE");
    s.term.Keys({keys::kKeyEnter, 'a', keys::kKeyEnter, keys::kKeyEsc, keys::kKeyF10, 'x', keys::kKeyEsc});
    HyperTextUtility(s.con);
    EXPECT_TRUE(testkit::EverShown(s.term, message)) << message;
    EXPECT_EQ(dir_.Read("GUIDE.HYP"), database);
    EXPECT_TRUE(fs::exists(dir_.Path("GUIDE.HYS")));
  }
}

// A disk that fills during Add or Modify ends the program with a write error; the database stays as it
// was and the work file holds whole entries.
TEST_F(UtilityTest, AFullDiskLosesNeitherTheDatabaseNorTheWorkFile) {
  const std::vector<Typed> entries = {{"A", {"a"}}, {"B", {"b"}}, {"C", {"c"}}};
  Existing(WorkText(entries));
  const std::string database = dir_.Read("GUIDE.HYP");
  const std::string work = WorkText(entries);
  ASSERT_LT(work.size() + 30, database.size());

  Open();
  Pick('a');
  Fill({"New", {"an entry that will not fit"}});
  {
    testkit::FileSizeLimit limit(work.size() + 5);
    EXPECT_THROW(Run(), platform::IoError);
  }
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), database);
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), work);

  // Modify: the work file takes the changed entry, the rebuild does not fit; the entry is still in the
  // database where it was.
  testkit::ScriptedScreen s;
  s.term.Type("GUIDE");
  s.term.Keys({keys::kKeyEnter, 'm', keys::kKeyEnter, keys::kKeyEnter, keys::kKeyDown});
  s.term.Type("z");
  s.term.Keys({keys::kKeyF10, keys::kKeyF10});
  {
    testkit::FileSizeLimit limit(work.size() + 20);
    EXPECT_THROW(HyperTextUtility(s.con), platform::IoError);
  }
  EXPECT_EQ(dir_.Read("GUIDE.HYP"), database);
  EXPECT_EQ(dir_.Read("GUIDE.HYS"), WorkText({entries[1], entries[2], {"A", {"z"}}}));
}

}  // namespace
}  // namespace scv::hyperutil
