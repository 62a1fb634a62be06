/*
 * Runs the database functions against real files: work-file text is built into a database, the
 * index is read back, and entries are decoded, extracted or deleted, with results compared down to
 * offsets and raw bytes. The fixture tests share a scratch folder, the paths of the last build and
 * a list of reported messages, so Build must run before Texts, which opens whatever `db` names. An
 * EntryIndex is a snapshot in memory, and several tests change the file or the snapshot afterwards
 * to see that DeleteEntry refuses a pair that no longer agrees. Refusals are checked for both the
 * message and what they leave on disk.
 */
#include "core/hypertext_database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>

#include "core/file_check.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/replacing_file.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"
#include "testkit/work_file_round_trip.h"

namespace scv::core {
namespace {

using testkit::ReadFileBytes;
using testkit::ScratchDir;

// A work file: each entry a button word, its text lines (given without the leading space), a blank line.
std::string WorkText(const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
  std::string s;
  for (const auto& [button, lines] : entries) {
    s += button + "\r\n";
    // An empty string here still gives a line holding one space, which a build stores as a text
    // line. A truly blank line has to be written by hand in the test's own text.
    for (const auto& l : lines) s += " " + l + "\r\n";
    s += "\r\n";
  }
  return s;
}

// The reports list grows across calls within a test, so a test that checks its size in a loop
// clears it first. `work` and `db` follow the latest Build.
class DatabaseTest : public ::testing::Test {
 protected:
  Report Recorder() {
    // The lambda captures the fixture by pointer, so a recorder must not be kept beyond the test
    // that made it.
    return [this](const std::string& m) { reports.push_back(m); };
  }
  // Builds NAME.HYP from the entries and reads its index back.
  EntryIndex Build(const std::string& text, const std::string& base = "NOTES") {
    // The two members are set before anything can fail, so a test can still look at the files
    // after a build that went wrong.
    work = dir.Write(base + ".HYS", text);
    db = dir.Path(base + ".HYP");
    EXPECT_EQ(BuildDatabase(work, 14, 1, Recorder()), BuildResult::kBuilt);
    auto index = ReadEntryIndex(db, Recorder());
    EXPECT_TRUE(index);
    // EXPECT does not stop the test, so a failed read must still return something: an index
    // without records. Tests that go on to use records by position check their number first or
    // rely on the failure already noted.
    return index ? *index : EntryIndex{};
  }
  std::vector<std::string> Texts(const EntryIndex& index, int k) {
    platform::File f(db, platform::File::Mode::kRead);
    auto lines = std::make_unique<EntryLines>();
    // The count covers stored lines, including the blank one that ends an entry, so a single line
    // of text gives 2. Lines are numbered from 1.
    const int n = ReadEntryText(f, index, k, *lines);
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.emplace_back(lines->Line(i));
    return out;
  }
  // Every entry of the scratch folder, hidden ones too, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // Directory order is unspecified; sorting lets a test compare the whole folder with a fixed
    // list, which is how a leftover temporary file shows up.
    std::sort(names.begin(), names.end());
    return names;
  }
  ScratchDir dir;
  std::string work, db;
  std::vector<std::string> reports;
};

TEST_F(DatabaseTest, BuildReadAndExtract) {
  const std::string text =
      WorkText({{"Printing", {"How to print.", "", std::string(70, 'w')}}, {"Bells", {"#V ring"}}});
  EntryIndex index = Build(text);
  EXPECT_TRUE(reports.empty());
  auto bytes = ReadFileBytes(db);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{3, 'H', 4, 'P'}));
  EXPECT_EQ(index.header.entry_count, 2);
  // The expected table is computed from the work file, so this check has to come before the work
  // file is removed below.
  EXPECT_EQ(index.header.table, BuildCodeTable(work));
  EXPECT_EQ(index.header.text_color, 14);
  EXPECT_EQ(index.header.background_color, 1);
  ASSERT_EQ(index.records.size(), 2u);
  const EntryRecord& a = index.records[0];
  const EntryRecord& b = index.records[1];
  EXPECT_EQ(a.button, "Printing");
  EXPECT_EQ(a.offset, kHyperTextHeaderSize);
  EXPECT_EQ(a.line_count, 3);
  EXPECT_EQ(a.width, 72);  // a line of 70 characters
  // Blocks lie back to back: the first starts right after the 27-byte header, the next where the
  // first ends, and the index where the last ends. DeleteEntry depends on this layout.
  EXPECT_EQ(b.offset, a.offset + a.length);
  EXPECT_EQ(index.header.index_offset, b.offset + b.length);
  EXPECT_EQ(bytes.size(), static_cast<size_t>(index.header.index_offset) + 2 * kEntryRecordSize);
  // Decoded lines keep their leading space, and the blank line that ended the entry comes too.
  EXPECT_EQ(Texts(index, 1), (std::vector<std::string>{" How to print.", " ", " " + std::string(70, 'w'), ""}));
  EXPECT_EQ(Texts(index, 2), (std::vector<std::string>{" #V ring", ""}));

  // With the work file gone, the text compared below can come from nowhere but the database.
  std::filesystem::remove(work);
  ASSERT_TRUE(ExtractWorkFile(db, Recorder()));
  auto again = ReadFileBytes(work);
  EXPECT_EQ(std::string(again.begin(), again.end()), text);
}

// Code page 437 text that reads as UTF-8 ("\xc3\xa9" is two box characters, or one accented letter)
// comes back from its work file as it was.
TEST_F(DatabaseTest, TextThatLooksLikeUtf8ComesBackFromTheWorkFile) {
  // A byte that is no UTF-8 makes the work file code page 437; once its entry is deleted, the rest
  // alone would read as UTF-8.
  EntryIndex index0 = Build(WorkText({{"Box", {"\xc3\xa9 two glyphs"}}, {"Other", {"\xff"}}}));
  ASSERT_TRUE(DeleteEntry(db, index0, 2, Recorder()));
  ASSERT_TRUE(ExtractWorkFile(db, Recorder()));
  ASSERT_EQ(BuildDatabase(work, 14, 1, Recorder()), BuildResult::kBuilt);
  const auto index = ReadEntryIndex(db, Recorder());
  ASSERT_TRUE(index);
  EXPECT_EQ(EntryAsStored(db, *index, 1).lines, std::vector<std::string>{" \xc3\xa9 two glyphs"});
}

TEST_F(DatabaseTest, ExtractLeavingOneOut) {
  Build(WorkText({{"A", {"a"}}, {"B", {"b"}}, {"C", {"c"}}}));
  ASSERT_TRUE(ExtractWorkFile(db, Recorder(), 2));
  EXPECT_EQ(dir.Read("NOTES.HYS"), WorkText({{"A", {"a"}}, {"C", {"c"}}}));
  // The database still holds three entries, so B returns and C goes. This shows that leaving an
  // entry out changes the work file alone, and that the new text replaces the earlier extract
  // instead of adding to it.
  ASSERT_TRUE(ExtractWorkFile(db, Recorder(), 3));
  EXPECT_EQ(dir.Read("NOTES.HYS"), WorkText({{"A", {"a"}}, {"B", {"b"}}}));
}

// The files keep the names they have on disk: a rebuild replaces the database that the name finds with
// a-z folded, and extracting replaces such a work file, rather than adding a second file beside it.
TEST_F(DatabaseTest, ExistingFilesAreFoundWhateverTheirCase) {
  Build(WorkText({{"Old", {"old"}}}), "notes");
  // Lower-case extensions on disk differ from the .HYP and .HYS that the name functions produce,
  // so the calls below must find the files by folding. The checks need a file system that tells
  // the two spellings apart.
  std::filesystem::rename(dir.Path("notes.HYP"), dir.Path("notes.hyp"));
  std::filesystem::rename(dir.Path("notes.HYS"), dir.Path("notes.hys"));
  ASSERT_TRUE(ExtractWorkFile(dir.Path("notes.hyp"), Recorder()));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("notes.HYS")));
  dir.Write("notes.hys", WorkText({{"New", {"new"}}}));
  // Both names are found by folding here: the work file asked for as notes.HYS is read from
  // notes.hys, and the result goes into notes.hyp.
  EXPECT_EQ(BuildDatabase(dir.Path("notes.HYS"), 0, 3, Recorder()), BuildResult::kBuilt);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("notes.HYP")));
  auto index = ReadEntryIndex(dir.Path("notes.hyp"), Recorder());
  ASSERT_TRUE(index);
  EXPECT_EQ(index->records.at(0).button, "New");
}

TEST_F(DatabaseTest, BuildLimits) {
  std::vector<std::string> sixteen(16, "line"), seventeen(17, "line");
  std::string many;
  for (int i = 0; i < kMaxHyperTextEntries; ++i) many += "W" + std::to_string(i) + "\r\n x\r\n\r\n";
  // One work file and its expected outcome. A message that starts with LIM.HYS has that name
  // replaced by the full scratch path before comparing, since the build reports the path it was
  // given.
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // nullptr: builds
    int line = 0;         // the work file's line the refusal names
  };
  const Case cases[] = {
      {"a line of 71", WorkText({{"A", {std::string(70, 'x')}}}), nullptr},
      {"a line of 72", WorkText({{"A", {std::string(71, 'x')}}}), "Line is more that 70 characters.", 2},
      {"a button line of 72", std::string(72, 'B') + "\r\n x\r\n", "Line is more that 70 characters.", 1},
      {"1500 entries", many, nullptr},
      {"a 1501st entry", many + "LAST\r\n x\r\n", "Hypertext has over 1500 entries.", 4501},
      {"16 text lines", WorkText({{"A", sixteen}, {"B", {"y"}}}), nullptr},
      // The seventeenth text line is refused where it stands, whatever follows it.
      {"17 text lines, then another entry", WorkText({{"A", seventeen}, {"B", {"y"}}}), "Entry has more than 16 lines.",
       18},
      {"17 text lines, then the end", WorkText({{"A", seventeen}}), "Entry has more than 16 lines.", 18},
      {"16 blank lines, then text", "A\r\n" + std::string(16, '\n') + " late\r\n", "Entry has more than 16 lines.", 18},
      {"16 text lines and blank lines after them", WorkText({{"A", sixteen}}) + "\r\n\r\n\r\nB\r\n y\r\n", nullptr},
      // The byte that ends every coded line, and in UTF-8 the omega that stands for it, would split the line.
      {"a line-end byte",
       "A\r\n tw\xea"
       "o\r\n",
       "LIM.HYS, line 2, column 4: a character that cannot stand inside a document line", 2},
      {"an omega in UTF-8", "A\r\n \xe2\x80\x93 \xce\xa9\r\n",
       "LIM.HYS, line 2, column 4: a character that cannot stand inside a document line", 2},
      {"a character the PC set lacks", "A\r\n x\r\n\r\nB\r\n \xe6\xbc\xa2\r\n",
       "LIM.HYS, line 5, column 2: a character the PC character set lacks", 5},
      {"a button word of 72 after conversion", std::string(71, 'B') + "\xc3\xa9\r\n x\r\n",
       "Line is more that 70 characters.", 1},
  };
  for (const auto& c : cases) {
    reports.clear();
    const std::string w = dir.Write("LIM.HYS", c.text);
    const std::string shown_name = dir.Path("LIM.HYS");
    const std::string d = dir.Path("limits.hyp");
    // Removes the database of the previous case; otherwise the check that a refused build leaves
    // no file would find that one.
    std::filesystem::remove(d);
    int line = 0;
    // Uses the overload that takes the database name and passes the line number along with each
    // refusal.
    const BuildResult result = BuildDatabase(w, d, 0, 3, [&](int at, const std::string& message) {
      line = at;
      reports.push_back(message);
    });
    if (c.message) {
      EXPECT_EQ(result, BuildResult::kRefused) << c.what;
      // Exactly one report: the build stops at the first refusal.
      ASSERT_EQ(reports.size(), 1u) << c.what;
      std::string message = c.message;
      if (message.starts_with("LIM.HYS")) message.replace(0, 7, shown_name);
      EXPECT_EQ(reports[0], message) << c.what;
      EXPECT_EQ(line, c.line) << c.what;
      EXPECT_FALSE(std::filesystem::exists(d)) << c.what;
    } else {
      EXPECT_EQ(result, BuildResult::kBuilt) << c.what;
      EXPECT_TRUE(reports.empty()) << c.what;
      EXPECT_TRUE(std::filesystem::exists(d)) << c.what;
    }
  }
}

TEST_F(DatabaseTest, RefusedBuildKeepsThePreviousDatabase) {
  Build(WorkText({{"Old", {"kept"}}}));
  const auto before = ReadFileBytes(db);
  // 80 characters and the leading space make 81, over the limit of 71, so the build is refused
  // while an earlier database is in place.
  dir.Write("NOTES.HYS", WorkText({{"New", {std::string(80, 'x')}}}));
  EXPECT_EQ(BuildDatabase(work, 0, 3, Recorder()), BuildResult::kRefused);
  EXPECT_EQ(ReadFileBytes(db), before);
}

TEST_F(DatabaseTest, WorkFileWithoutButtonsGivesNoDatabase) {
  work = dir.Write("EMPTY.HYS", "\r\n  only text\r\n\r\n");
  // Lines that start with a space belong to an entry, and no button word has begun one. That is a
  // result of its own, not a refusal, hence no message.
  EXPECT_EQ(BuildDatabase(work, 0, 3, Recorder()), BuildResult::kNoEntries);
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path("EMPTY.HYP")));
  // Text before the first button word is dropped; a blank line inside an entry is stored empty.
  EntryIndex index = Build(" stray\r\n\r\nWord\r\n a\r\n\r\n b\r\n\r\n");
  ASSERT_EQ(index.records.size(), 1u);
  EXPECT_EQ(Texts(index, 1), (std::vector<std::string>{" a", "", " b", ""}));
  EXPECT_EQ(index.records[0].offset, kHyperTextHeaderSize);
  // The blank second line counts, because line_count is the number of the last text line, not how
  // many text lines there are. The blank line that ends the entry is stored but lies beyond it.
  EXPECT_EQ(index.records[0].line_count, 3);
}

TEST_F(DatabaseTest, SignatureAndDamage) {
  // `suffix` is what the report adds after the path; it tells a file of another kind from a
  // database that is broken.
  struct Case {
    const char* what;
    std::string bytes;
    const char* suffix;
  };
  const std::string good_head = std::string("\x03H\x04P", 4);
  // The last case has a complete 27-byte header that claims 16 records from offset 27. They would
  // need 16 * 39 = 624 more bytes, and the file ends right there.
  const Case cases[] = {
      {"shorter than 4 bytes", "\x03H", " is not a Hypertext file."},
      {"other bytes", "MZ\x90\x00 and more bytes", " is not a Hypertext file."},
      {"signature, then too short", good_head + "xx", " is a damaged Hypertext file."},
      {"count past the file",
       good_head + std::string("\x10\x00", 2) + std::string(15, 'a') + std::string("\x1b\x00\x00\x00\x00\x03", 6),
       " is a damaged Hypertext file."},
  };
  for (const auto& c : cases) {
    reports.clear();
    const std::string path = dir.Write("BAD.HYP", c.bytes);
    EXPECT_FALSE(ReadEntryIndex(path, Recorder())) << c.what;
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0], path + c.suffix) << c.what;
    EXPECT_EQ(ReadFileBytes(path).size(), c.bytes.size()) << c.what;
    // The signature test looks no further than the first four bytes, so it is true for the damaged
    // files as well.
    EXPECT_EQ(HasHyperTextSignature(path), c.bytes.starts_with(good_head)) << c.what;
  }
}

TEST_F(DatabaseTest, DeleteFirstMiddleLast) {
  const std::string text = WorkText({{"One", {"first"}}, {"Two", {"second", "more"}}, {"Three", {"third"}}});
  for (int k = 1; k <= 3; ++k) {
    // Rebuilds the three entries for each round, since the delete before it has changed the
    // database.
    EntryIndex index = Build(text);
    ASSERT_TRUE(DeleteEntry(db, index, k, Recorder())) << k;
    EXPECT_EQ(Files(), (std::vector<std::string>{"NOTES.HYP", "NOTES.HYS"})) << "the copy is gone";
    auto after = ReadEntryIndex(db, Recorder());
    ASSERT_TRUE(after) << k;
    EXPECT_EQ(after->header.entry_count, 2);
    // The remaining blocks are moved, not coded again, so the header must keep the table they were
    // coded with, even though the deleted text helped to shape it.
    EXPECT_EQ(after->header.table, index.header.table);
    const int32_t cut = index.records[static_cast<size_t>(k - 1)].length;
    int j = 0;
    for (int i = 1; i <= 3; ++i) {
      if (i == k) continue;
      EntryRecord expected = index.records[static_cast<size_t>(i - 1)];
      // Entries after the deleted one move towards the start by the length of its block; those
      // before it stay. With k = 2, One keeps its offset and Three loses the length of Two.
      if (i > k) expected.offset -= cut;
      const EntryRecord& got = after->records[static_cast<size_t>(j++)];
      EXPECT_EQ(got, expected) << k << " " << i;
    }
    EXPECT_EQ(ReadFileBytes(db).size(), static_cast<size_t>(after->header.index_offset) + 2 * kEntryRecordSize);
    // The remaining entries still decode with the unchanged table.
    const std::vector<std::vector<std::string>> texts = {{" first", ""}, {" second", " more", ""}, {" third", ""}};
    // `j` walks the entries left after the delete while `i` walks the original ones, so each text
    // is compared at its new, 1-based number.
    j = 1;
    for (int i = 1; i <= 3; ++i)
      if (i != k) {
        EXPECT_EQ(Texts(*after, j++), texts[static_cast<size_t>(i - 1)]) << k;
      }
  }
}

TEST_F(DatabaseTest, DeleteTheOnlyEntryRemovesTheDatabase) {
  EntryIndex index = Build(WorkText({{"Only", {"x"}}}));
  ASSERT_TRUE(DeleteEntry(db, index, 1, Recorder()));
  EXPECT_FALSE(std::filesystem::exists(db));
}

TEST_F(DatabaseTest, DeleteFromAShortenedFileKeepsIt) {
  EntryIndex index = Build(WorkText({{"One", {"first"}}, {"Two", {"second"}}}));
  // The file lost its tail after the index was read: the copy ends early.
  auto bytes = ReadFileBytes(db);
  // Keeps one byte of the second block and nothing of the index. The index in memory still
  // describes the full file, so the shortage can only come to light during the delete itself.
  bytes.resize(static_cast<size_t>(index.records[1].offset) + 1);
  dir.Write("NOTES.HYP", bytes);
  EXPECT_FALSE(DeleteEntry(db, index, 1, Recorder()));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], db + " is a damaged Hypertext file.");
  // The shortened file must stay byte for byte as it was: a delete that fails may not put a
  // partial result in its place.
  EXPECT_EQ(ReadFileBytes(db), bytes);
  EXPECT_EQ(Files(), (std::vector<std::string>{"NOTES.HYP", "NOTES.HYS"})) << "the copy is gone";
}

// The delete's copy is a file of its own: nothing planted beside the database is written through, and
// the copy goes however the delete ends.
TEST_F(DatabaseTest, TheDeletesCopyIsItsOwnAndGoesOnEveryWayOut) {
  const std::string text = WorkText({{"One", {"first"}}, {"Two", {"second"}}, {"Three", {"third"}}});
  {
    SCOPED_TRACE("a link planted under the old name of the copy");
    EntryIndex index = Build(text);
    const std::string victim = dir.Write("victim", "not to be written");
    std::filesystem::create_symlink(victim, dir.Path("qxtemp.$$$"));
    ASSERT_TRUE(DeleteEntry(db, index, 2, Recorder()));
    EXPECT_EQ(testkit::ReadFile(victim), "not to be written");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("qxtemp.$$$")));
    EXPECT_EQ(ReadEntryIndex(db, Recorder())->records.size(), 2u);
    // Both extra files must go, because the blocks below expect exactly two names in the folder.
    std::filesystem::remove(dir.Path("qxtemp.$$$"));
    std::filesystem::remove(victim);
  }
  {
    SCOPED_TRACE("a disk that fills while the copy is written");
    EntryIndex index = Build(text);
    const auto before = ReadFileBytes(db);
    {
      // Half the database's size is too small for a full copy, so a write fails partway. The inner
      // braces end the limit before the checks and the next build write files again.
      testkit::FileSizeLimit full(before.size() / 2);
      EXPECT_THROW(DeleteEntry(db, index, 2, Recorder()), platform::IoError);
    }
    EXPECT_EQ(ReadFileBytes(db), before);
    EXPECT_EQ(Files(), (std::vector<std::string>{"NOTES.HYP", "NOTES.HYS"}));
  }
  {
    SCOPED_TRACE("a database the user may not write");
    EntryIndex index = Build(text);
    const auto before = ReadFileBytes(db);
    std::filesystem::permissions(db, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // The superuser may write whatever the permission bits say, so the delete would not fail and
    // the checks would be meaningless.
    if (::geteuid() != 0) {
      EXPECT_THROW(DeleteEntry(db, index, 2, Recorder()), platform::IoError);
      EXPECT_EQ(ReadFileBytes(db), before);
      EXPECT_EQ(Files(), (std::vector<std::string>{"NOTES.HYP", "NOTES.HYS"}));
    }
    // Gives the permission back, as the next block builds a database under the same name.
    std::filesystem::permissions(db, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  {
    SCOPED_TRACE("a terminate signal while both the copy and the new database are open");
    EntryIndex index = Build(text);
    // The file lost its tail after its index was read: the delete stops to report it, and the signal
    // comes while that report waits, as one would while a box waits for a key.
    auto bytes = ReadFileBytes(db);
    bytes.resize(static_cast<size_t>(index.records[2].offset) + 1);
    dir.Write("NOTES.HYP", bytes);
    // The signal ends the process that gets it, so the delete runs in a child and the parent
    // inspects the folder afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // What the terminal's handler does first for a signal that ends the program.
      std::signal(SIGTERM, [](int) {
        platform::RemoveTemporaryFiles();
        // Leaves without running destructors or exit handlers, so the child does not tear down the
        // fixture and the scratch folder that the parent still needs. The status is 128 + 15 =
        // 143.
        std::_Exit(128 + SIGTERM);
      });
      // The report callback raises the signal, so it arrives inside DeleteEntry with its temporary
      // files still present. They can then go only through the handler, as the destructors never
      // run.
      DeleteEntry(db, index, 1, [](const std::string&) { std::raise(SIGTERM); });
      // Reached only if nothing was reported; the status 0 then fails the parent's check.
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(ReadFileBytes(db), bytes);
    EXPECT_EQ(Files(), (std::vector<std::string>{"NOTES.HYP", "NOTES.HYS"}));
  }
}

TEST_F(DatabaseTest, DeleteRefusesBlocksNotBackToBack) {
  EntryIndex index = Build(WorkText({{"One", {"first"}}, {"Two", {"second"}}}));
  const auto before = ReadFileBytes(db);
  // Changes the snapshot, not the file: the second block now seems to begin one byte after the
  // first ends. Moving blocks by the length of the deleted one would be wrong with such a gap, so
  // the delete must refuse before it writes.
  index.records[1].offset += 1;
  EXPECT_FALSE(DeleteEntry(db, index, 1, Recorder()));
  EXPECT_EQ(ReadFileBytes(db), before);
}

// Random work files, in code page 437 or UTF-8, with every kind of line, through everything the
// programs do with them.
TEST_F(DatabaseTest, RandomWorkFilesBuildIntoSoundDatabasesThatComeBackWhole) {
  // A fixed seed gives the same files on each run, so a failing round can be repeated. Using the
  // remainder in `pick`, not a library distribution, keeps the values the same across standard
  // libraries too.
  std::mt19937 random(1502);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Most files should build; now and then one holds what a build must refuse.
  const std::string utf8_pieces[] = {"\xc3\xa9", "\xe2\x80\x93", "\xe2\x94\x82", "\t"};
  // What a piece does depends on how the whole file reads. The first two are refused in a UTF-8
  // file but are ordinary bytes in code page 437; the third also stops the file from being UTF-8.
  const std::string refused_pieces[] = {"\xce\xa9", "\xe6\xbc\xa2", "\xea", std::string(71, 'x')};
  int built = 0;
  for (int round = 0; round < 300; ++round) {
    const bool utf8 = pick(3) == 0;
    std::string text;
    if (pick(4) == 0) text += " a line before any entry\r\n";
    const int entries = 1 + pick(6);
    for (int e = 0; e < entries; ++e) {
      // Gives words of 2 to 41 characters: some pass the 30 that a record keeps and must be cut,
      // while none reaches the line limit of 71.
      text += "B" + std::to_string(e) + std::string(static_cast<size_t>(pick(40)), 'w') + "\r\n";
      // Now and then 17 lines, which is refused if the seventeenth has text and accepted if it is
      // blank.
      const int lines = pick(40) == 0 ? 17 : pick(17);
      for (int l = 0; l < lines; ++l) {
        if (pick(5) == 0) {
          text += "\r\n";
          continue;
        }
        std::string line = " ";
        const int length = pick(50);
        for (int c = 0; c < length; ++c) {
          if (utf8 && pick(8) == 0) {
            line += utf8_pieces[pick(static_cast<int>(std::size(utf8_pieces)))];
          } else {
            char ch = static_cast<char>(utf8 ? 32 + pick(95) : 1 + pick(255));
            // These four would change the structure instead of being text: CR and LF end a line,
            // 1A hex is the Ctrl-Z that ends a file, and EA hex is the line-end byte of the coded
            // text.
            if (ch == '\r' || ch == '\n' || ch == '\x1a' || ch == '\xea') ch = 'z';
            line += ch;
          }
        }
        if (pick(200) == 0) line += refused_pieces[pick(static_cast<int>(std::size(refused_pieces)))];
        // Mixes both line endings within one file; a build has to treat them alike.
        text += line + (pick(3) == 0 ? "\n" : "\r\n");
      }
      // Zero blank lines is a valid case: the next button word begins a new entry by itself.
      for (int b = pick(4); b > 0; --b) text += "\r\n";
    }
    reports.clear();
    work = dir.Write("RAND.HYS", text);
    if (BuildDatabase(work, 7, 1, Recorder()) == BuildResult::kBuilt) ++built;
    testkit::ScratchDir round_trip;
    // Runs for refused files too, in a folder of its own so that it cannot meet RAND.HYS. The text
    // is printed on failure because it exists nowhere else.
    ASSERT_EQ(testkit::WorkFileRoundTrip(round_trip.path(), text), "") << testing::PrintToString(text);
  }
  // Guards the test itself: if over half of the 300 files did not build, the rounds would mostly
  // exercise refusals.
  EXPECT_GT(built, 150);
}

TEST(CopyFileRange, StopsWhenTheSourceEnds) {
  ScratchDir dir;
  platform::File src(dir.Write("src", "0123456789"), platform::File::Mode::kRead);
  platform::File dst(dir.Path("dst"), platform::File::Mode::kCreate);
  EXPECT_TRUE(CopyFileRange(src, dst, 2, 3));
  // Two bytes remain from position 8, so they are copied and the result is false. The second piece
  // lands behind the first, giving 234 and then 89.
  EXPECT_FALSE(CopyFileRange(src, dst, 8, 100000));
  // Closed before reading back, so that the bytes compared are those that reached the file.
  dst.Close();
  auto got = ReadFileBytes(dir.Path("dst"));
  EXPECT_EQ(std::string(got.begin(), got.end()), "23489");
}

TEST(FindButton, FoldsOnlyAToZAndTheLastMatchWins) {
  std::vector<EntryRecord> records(5);
  records[0].button = "PRINTING";
  records[1].button = "two  spaces";
  records[2].button =
      "\x81"
      "ber";  // u-umlaut, small
  records[3].button = "Printing";
  records[4].button = "Print";
  // Entries 1 and 4 match when folded, and 4 wins as the later. 81 and 9A hex are the small and
  // capital u-umlaut in code page 437; they stay different because folding covers a to z alone.
  // The double space counts as two characters.
  const std::pair<std::string, int> cases[] = {
      {"printing", 4},
      {"PRINTING", 4},
      {"PrInTiNg", 4},
      {"print", 5},
      {"Printing ", 0},
      {"two spaces", 0},
      {"TWO  SPACES", 2},
      {"\x9a"
       "BER",
       0},
      {"\x81"
       "BER",
       3},
      {"", 0},
  };
  for (const auto& [word, want] : cases) EXPECT_EQ(FindButton(records, word), want) << word;
}

TEST_F(DatabaseTest, BlockInsideAnotherFile) {
  Build(WorkText({{"One", {"first"}}, {"Two", {"second"}}}));
  auto database = ReadFileBytes(db);
  const std::string prefix = "viewer image and documents";
  auto make = [&](const std::vector<uint8_t>& block) {
    std::vector<uint8_t> file(prefix.begin(), prefix.end());
    file.insert(file.end(), block.begin(), block.end());
    // Bytes behind the block, so that its end is not the end of the file. Callers below pass
    // Size() - 5 as the block's end.
    for (int i = 0; i < 5; ++i) file.push_back(0x9C);
    return dir.Write("GUIDE.EXE", file);
  };
  const int64_t base = static_cast<int64_t>(prefix.size());
  {
    platform::File f(make(database), platform::File::Mode::kRead);
    // The offsets in the block are unchanged and count from its own start, so a reader that
    // forgets to add `base`, the 26 bytes of the prefix, would decode the wrong bytes.
    std::string error;
    auto index = ReadHyperTextBlock(f, base, f.Size() - 5, &error);
    ASSERT_TRUE(index) << error;
    auto lines = std::make_unique<EntryLines>();
    ASSERT_EQ(ReadEntryText(f, *index, FindButton(index->records, "TWO"), *lines), 2);
    EXPECT_EQ(lines->Line(1), " second");
  }
  const int32_t index_offset = ReadEntryIndex(db, Recorder())->header.index_offset;
  // `damage` changes a copy of a good database in place, so each case has a single fault.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Header bytes 4 and 5 hold the count, low byte first: 1501 is 221 and 5, and 80 hex in the high
  // byte turns 2 into -32766. Byte 21 starts the index offset. Within a record, byte 31 starts the
  // block's offset and byte 35 its length.
  const Case cases[] = {
      {"1501 entries", [](auto& b) { b[4] = 1501 & 255, b[5] = 1501 >> 8; }},
      {"negative count", [](auto& b) { b[5] = 0x80; }},
      {"index past the block", [](auto& b) { b[21] = 0xF0; }},
      {"entry block over 2000 bytes",
       [&](auto& b) {
         b[static_cast<size_t>(index_offset) + 35] = 2001 & 255, b[static_cast<size_t>(index_offset) + 36] = 2001 >> 8;
       }},
      {"entry past the index", [&](auto& b) { b[static_cast<size_t>(index_offset) + 31] = 200; }},
      {"truncated index", [](auto& b) { b.resize(b.size() - 1); }},
  };
  for (const auto& c : cases) {
    auto block = database;
    c.damage(block);
    platform::File f(make(block), platform::File::Mode::kRead);
    std::string error;
    EXPECT_FALSE(ReadHyperTextBlock(f, base, f.Size() - 5, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Names, ExtensionsReplaced) {
  EXPECT_EQ(DatabaseName("NOTES.HYS"), "NOTES.HYP");
  EXPECT_EQ(WorkFileName("NOTES.HYP"), "NOTES.HYS");
  // The dot in the folder name is not an extension: only the last part of the path counts, and a
  // name without an extension gets one added.
  EXPECT_EQ(WorkFileName("dir.v2/NOTES"), "dir.v2/NOTES.HYS");
}

}  // namespace
}  // namespace scv::core
