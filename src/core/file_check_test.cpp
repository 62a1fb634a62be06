/*
 * Checks the file verifier against real output: the fixture builds three text documents and a
 * two-entry database with the program's own writers, and each test hands their bytes over whole or
 * damaged. Damage cases start from a fresh copy, change a few bytes and compare the verdict's kind
 * and problem. Where the fault lies deeper than the integrity value, the bytes are sealed again
 * first, or the mismatch would be told instead.
 */
#include "core/file_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "testkit/files.h"
#include "testkit/program_files.h"

namespace scv::core {
namespace {

using testkit::ReadFileBytes;
using testkit::ScratchDir;

// Writes little-endian, lowest byte first: 650 (0x28A) becomes 8A 02 00 00. The vector must
// already reach to at + 3.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

using testkit::SealedImage;
std::vector<uint8_t> Viewer(size_t size) {
  return testkit::SealedViewerImage(static_cast<uint32_t>(size));
}

// A trailer that fits the bytes again, as after a damage by someone who knew how to hide it.
void Reseal(std::vector<uint8_t>& bytes) {
  // Drops the last kTrailerSize bytes whatever they hold, so the buffer must be at least that long
  // and end in a trailer or in filler of that size.
  bytes.resize(bytes.size() - kTrailerSize);
  testkit::AppendTrailer(bytes);
}

class FileCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      dir.Write(name, testkit::Lines(30, std::string("A line of ") + name + " with ~ and \xe9 in it"));
    // GAUGE's last text line is its third, the inner blank line counted, and its width is 17: the
    // 16 characters of its longest line plus one. FUNNEL has one line and width 11.
    dir.Write("help.hys", "GAUGE\r\n The rain gauge.\r\n\r\n Twice.\r\n\r\nFUNNEL\r\n Clean it.\r\n\r\n");
    ASSERT_EQ(BuildDatabase(dir.Path("help.hys"), 14, 1, [](const std::string&) {}), BuildResult::kBuilt);
  }

  // Writes an executable text file of the documents, with the database when `hypertext`.
  std::vector<uint8_t> Exe(int documents, bool hypertext) {
    // The two sizes fix where the viewer ends. The damage cases for plain files count on 2000: the
    // byte there holds the document count, and 2100 and 2300 fall among the documents.
    const std::vector<uint8_t> viewer = Viewer(hypertext ? 3000 : 2000);
    ExeTextInput input;
    input.viewer_image = viewer;
    for (int i = 0; i < documents; ++i) {
      DocumentSource doc;
      // 0, 1 and 2 give a.txt, b.txt and c.txt, the only texts SetUp writes, so no more than three
      // documents can be asked for.
      doc.text_path = dir.Path(std::string(1, static_cast<char>('a' + i)) + ".txt");
      doc.entry.menu_pick = "Pick " + std::to_string(i);
      input.documents.push_back(doc);
    }
    input.menu.title = "Title";
    if (hypertext) input.hypertext_path = dir.Path("help.HYP");
    EXPECT_TRUE(WriteExeTextFile(dir.Path("out.exe"), input, [](const std::string& m) { ADD_FAILURE() << m; }));
    return ReadFileBytes(dir.Path("out.exe"));
  }
  std::vector<uint8_t> Database() { return ReadFileBytes(dir.Path("help.HYP")); }

  ScratchDir dir;
};

TEST_F(FileCheckTest, PassesWhatTheWritersWrite) {
  struct Case {
    int documents;
    bool hypertext;
    const char* summary;
  } cases[] = {
      {1, false, "executable text file, PlainViewer, 1 document"},
      {1, true, "executable text file, HyperTextViewer, 1 document, 2 HyperText entries"},
      {3, false, "executable text file, PlainViewer, 3 documents"},
      {3, true, "executable text file, HyperTextViewer, 3 documents, 2 HyperText entries"},
  };
  for (const Case& c : cases) {
    const FileVerdict v = VerifyBytes(Exe(c.documents, c.hypertext));
    EXPECT_EQ(v.kind, FileKind::kExecutableText);
    EXPECT_EQ(v.problem, "") << c.summary;
    EXPECT_EQ(v.summary, c.summary);
  }
  const FileVerdict db = VerifyFile(dir.Path("help.HYP"));
  EXPECT_EQ(db.kind, FileKind::kHyperTextDatabase);
  EXPECT_EQ(db.problem, "");
  EXPECT_EQ(db.summary, "HyperText database, 2 entries");
}

TEST_F(FileCheckTest, TellsWhatIsWrongWithAnExecutableTextFile) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* problem;
  };
  // The cases without a new seal also pin the order of the checks: a wrong length or a count of 0
  // must be told before the integrity mismatch it causes as well.
  const Case cases[] = {
      {"a byte changed in a document", [](auto& b) { b[2100] ^= 0x10; }, "its integrity value does not match"},
      {"the last byte gone", [](auto& b) { b.pop_back(); }, "it is truncated: its layout runs to byte"},
      {"cut inside the documents", [](auto& b) { b.resize(2300); }, "it is truncated: its layout runs to byte"},
      {"cut inside the viewer", [](auto& b) { b.resize(1000); }, "it is truncated inside its viewer"},
      {"bytes appended", [](auto& b) { b.insert(b.end(), 3, 'x'); }, "3 bytes follow its integrity trailer"},
      {"the trailer's marker changed", [](auto& b) { b[b.size() - 5] = 0; }, "its integrity value does not match"},
      {"a document's stream damaged and sealed again",
       [](auto& b) {
         // The table of three entries lies directly before the trailer, so the byte ahead of it
         // ends the third document's stream.
         b[b.size() - kTrailerSize - 3 * kDocEntrySize - 1] = 0xff;  // the last nibble of the last stream
         Reseal(b);
       },
       "document 3 does not decode to the text it was coded from"},
      {"a stream's offset moved and sealed again",
       [](auto& b) {
         const size_t entry2 = b.size() - kTrailerSize - 2 * kDocEntrySize;
         // Adds one to the offset with its carry: FF 0B gives 255 + 1 + 2816 = 3072, written as 00
         // 0C. Only the low two bytes are read, so the offset must stay below 65536.
         PutU32(b, entry2 + 56, b[entry2 + 56] + 1u + (b[entry2 + 57] << 8));
         Reseal(b);
       },
       "document 2 does not start where the layout puts it"},
      {"the count set to 0", [](auto& b) { b[2000] = 0; }, "its document count 0 is outside 1 to 250"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Exe(3, false);
    c.damage(bytes);
    const FileVerdict v = VerifyBytes(bytes);
    EXPECT_EQ(v.kind, FileKind::kExecutableText) << c.what;
    EXPECT_NE(v.problem.find(c.problem), std::string::npos) << c.what << ": " << v.problem;
  }
}

TEST_F(FileCheckTest, TellsWhatIsWrongWithADatabaseOnItsOwnOrInsideAFile) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* problem;
  };
  // Offsets count back from the end, where the 39-byte records lie: size - 8 is the low byte of
  // entry 2's offset (31 into its record), and size - 40 is entry 1's width, its record's last
  // byte. Setting byte 5 to 0x80 turns the count 2 into 0x8002, which reads as -32766.
  const Case cases[] = {
      {"cut short", [](auto& b) { b.resize(b.size() - 10); }, "it is truncated: its index runs to byte"},
      {"the count raised", [](auto& b) { b[4] = 3; }, "it is truncated: its index runs to byte"},
      {"the count negative", [](auto& b) { b[5] = 0x80; }, "entries, outside 1 to 1500"},
      {"an entry's offset moved", [](auto& b) { b[b.size() - 8] += 1; }, "entry 2 (FUNNEL) does not start where"},
      {"an entry's width changed", [](auto& b) { b[b.size() - 1 - 39] += 1; }, "entry 1 (GAUGE)'s line count or width"},
      {"the last line end of an entry's text turned into an escape",
       [](auto& b) {
         // Takes just the low byte of the offset, enough while entry 1's short block keeps entry 2
         // below byte 256. Blocks lie back to back, so the byte before it is the last of entry 1.
         const size_t second = b[b.size() - 39 + 31];  // where entry 2's text starts
         b[second - 1] = 0xff;
       },
       "entry 1 (GAUGE) does not decode to the lines it was coded from"},
      {"bytes appended", [](auto& b) { b.push_back(0); }, "1 byte follows its index"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> db = Database();
    c.damage(db);
    const FileVerdict v = VerifyBytes(db);
    EXPECT_EQ(v.kind, FileKind::kHyperTextDatabase) << c.what;
    EXPECT_NE(v.problem.find(c.problem), std::string::npos) << c.what << ": " << v.problem;
  }

  // The same database inside an executable text file, damaged and sealed again.
  std::vector<uint8_t> exe = Exe(1, true);
  // The block's index ends where the trailer begins, so this raises FUNNEL's width from 11 to 12
  // while its text stays as it was.
  exe[exe.size() - kTrailerSize - 1] += 1;  // the last record's width
  Reseal(exe);
  EXPECT_EQ(VerifyBytes(exe).problem,
            "its HyperText block: entry 2 (FUNNEL)'s line count or width does not match its lines");

  // Named as a database but without the signature.
  std::vector<uint8_t> db = Database();
  db[1] = 'X';
  testkit::WriteFile(dir.Path("lost.hyp"), db);
  // Goes through a path because with the signature broken only the name still tells that a
  // database was meant.
  const FileVerdict lost = VerifyFile(dir.Path("lost.hyp"));
  EXPECT_EQ(lost.kind, FileKind::kHyperTextDatabase);
  EXPECT_EQ(lost.problem, "it does not start with the signature of a HyperText database");
}

TEST_F(FileCheckTest, AProgramCarryingTheViewersAndAFileOfNoKnownKind) {
  const std::vector<uint8_t> plain = Viewer(700), hyper = Viewer(900);
  std::vector<uint8_t> program = SealedImage(5000, {{"PST#", 5000}, {"PLN#", 700}});
  program.insert(program.end(), plain.begin(), plain.end());
  program.insert(program.end(), hyper.begin(), hyper.end());
  // Adds filler for Reseal to cut off; without it the first seal would eat the end of the second
  // viewer.
  program.resize(program.size() + kTrailerSize);
  Reseal(program);
  FileVerdict v = VerifyBytes(program);
  EXPECT_EQ(v.kind, FileKind::kProgram);
  EXPECT_EQ(v.problem, "");

  // Byte 5800, 100 bytes into the second viewer. The same flip is made again below, so the next
  // verdict comes from the changed length alone.
  program[5000 + 700 + 100] ^= 1;
  EXPECT_EQ(VerifyBytes(program).problem,
            "its integrity value does not match its contents: the file was changed after it was built");
  program[5000 + 700 + 100] ^= 1;
  // The image is 700 bytes long, so a length of 650 stops 50 bytes short of its end.
  PutU32(program, 40 + 24 + 12, 650);  // the PlainViewer's length
  Reseal(program);
  EXPECT_EQ(VerifyBytes(program).problem, "its PlainViewer image is not a sealed viewer of that length");

  v = VerifyBytes(testkit::Bytes("Just some text.\r\n"));
  EXPECT_EQ(v.kind, FileKind::kUnknown);
  EXPECT_EQ(v.problem, "it is not an executable text file, a HyperText database or a program of this system");
}

}  // namespace
}  // namespace scv::core
