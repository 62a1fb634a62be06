/*
 * Checks the executable text file's writer, readers and integrity check against layout positions
 * worked out by hand. Most cases build small source texts in a scratch directory, write a file
 * from them, read its bytes back and compare offsets, entries and the trailer. The damage cases
 * start from one good file, change a copy and require the same refusal from the reader that works
 * on an open file and the one that works on bytes in memory. Large-file cases skip the writer:
 * they make patterned contents and take the expected CRC-32 straight from zlib, so the integrity
 * code is not measured against itself.
 */
#include "core/exe_layout.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

#include "platform/files.h"
#include "platform/io_error.h"
#include "testkit/files.h"

namespace scv::core {
namespace {

using testkit::ReadFileBytes;
using testkit::ScratchDir;

// Reads a little-endian value, the layout's byte order. The top byte is widened to unsigned before
// its shift, since a value of 128 or more moved up by 24 bits does not fit a signed int. The
// caller must make sure that four bytes exist at the position.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The image need not be a real program here, because the readers are told its length. The pattern
// starts 3, 10, 17 and repeats every 256 bytes, so a shifted copy of the image shows up in a
// comparison.
std::vector<uint8_t> FakeImage(size_t s) {
  std::vector<uint8_t> image(s);
  for (size_t i = 0; i < s; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  return image;
}

// A text whose stream is exactly `bytes` long: only 'a' and the end mark, one nibble each.
std::string TextOfStreamBytes(int bytes) {
  // Each pass spends one nibble per character and one for the line end. For 100 bytes that is 200
  // nibbles: two full lines of 81, then 37 characters and their end mark for the remaining 38.
  int nibbles = bytes * 2;
  std::string text;
  while (nibbles > 0) {
    // Keeping one nibble back for the end mark makes the count land exactly on zero. If a single
    // nibble is left, the line is blank and still uses it up.
    int chars = std::min(80, nibbles - 1);
    text += std::string(static_cast<size_t>(chars), 'a') + "\r\n";
    nibbles -= chars + 1;
  }
  return text;
}

// Fills in only what a caller of the writer supplies. Table, offset and length keep their
// defaults, and the writer returns entries with those three set.
DocumentSource Doc(const std::string& path, const std::string& pick = "") {
  DocumentSource d;
  d.text_path = path;
  d.entry.menu_pick = pick;
  d.entry.print_flag = 1;
  d.entry.colors.text = 14;
  d.entry.colors.background = 1;
  d.entry.colors.bar_text = 0;
  d.entry.colors.bar_background = 7;
  return d;
}

class ExeLayoutTest : public ::testing::Test {
 protected:
  // The returned function holds a pointer to the fixture, so it must not be used after the test
  // ends. Each message is appended in order, so a test can count refusals as well as read them.
  Report Recorder() {
    return [this](const std::string& m) { reports.push_back(m); };
  }
  // GOOD.EXE's bytes: two short documents behind a fake viewer image of `image_length` bytes.
  std::vector<uint8_t> TwoDocumentFile(size_t image_length) {
    // The input keeps only a span of the image, so the vector needs a name and must live until the
    // write is done.
    const auto image = FakeImage(image_length);
    ExeTextInput in;
    in.viewer_image = image;
    in.documents = {Doc(dir.Write("a.txt", "alpha\r\n")), Doc(dir.Write("b.txt", "beta\r\n"))};
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed write is
    // recorded here and the function goes on.
    EXPECT_TRUE(WriteExeTextFile(dir.Path("GOOD.EXE"), in, Recorder()));
    return ReadFileBytes(dir.Path("GOOD.EXE"));
  }
  ScratchDir dir;
  std::vector<std::string> reports;
};

// With two documents the count, table offset and menu header take 1 + 4 + 66 = 71 bytes, so the
// streams start at s + 71 and s + 171. The entries follow at s + 221 and, at 67 bytes each, end at
// s + 355. The five trailer bytes bring the size to s + 360.
TEST_F(ExeLayoutTest, TwoDocumentExampleLayout) {
  const size_t s = 1000;
  auto image = FakeImage(s);
  ExeTextInput in;
  in.viewer_image = image;
  in.documents = {Doc(dir.Write("one.txt", TextOfStreamBytes(100)), "First"),
                  Doc(dir.Write("two.txt", TextOfStreamBytes(50)), "Second")};
  in.menu.title = "Menu";
  in.menu.fill_char = 177;
  const std::string out = dir.Path("OUT.EXE");
  auto written = WriteExeTextFile(out, in, Recorder());
  ASSERT_TRUE(written);
  EXPECT_TRUE(reports.empty());

  auto b = ReadFileBytes(out);
  ASSERT_EQ(b.size(), s + 360);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), b.begin()));
  EXPECT_EQ(b[s], 2);
  EXPECT_EQ(U32(b, s + 1), s + 221);
  EXPECT_EQ(DecodeMenuHeader(&b[s + 5]), in.menu);
  const DocEntry first = DecodeDocEntry(&b[s + 221]);
  const DocEntry second = DecodeDocEntry(&b[s + 221 + 67]);
  EXPECT_EQ(first.offset, s + 71);
  EXPECT_EQ(first.length, 100);
  EXPECT_EQ(second.offset, s + 171);
  EXPECT_EQ(second.length, 50);
  EXPECT_EQ(first.menu_pick, "First");
  // The entries returned by the writer must equal those decoded from the file, including the code
  // table, offset and length it filled in.
  EXPECT_EQ(first, (*written)[0]);
  EXPECT_EQ(second, (*written)[1]);
  EXPECT_EQ(b[s + 355], 156);
  EXPECT_TRUE(CheckIntegrity(out));

  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// One document has no menu header and no separate table: its entry sits directly after the count.
// The stream therefore starts at 1 + 67 = 68 bytes past the image, or at 72 when the four-byte
// HyperText offset comes in between.
TEST_F(ExeLayoutTest, SingleDocumentWithAndWithoutHyperText) {
  const size_t s = 333;
  auto image = FakeImage(s);
  const std::string db_bytes = "\x03H\x04P and the rest of a database";
  const std::string db = dir.Write("DB.HYP", db_bytes);
  ExeTextInput in;
  in.viewer_image = image;
  in.documents = {Doc(dir.Write("doc.txt", "Hello |world|\r\nsecond line\r\n"), "ignored for one document")};

  ASSERT_TRUE(WriteExeTextFile(dir.Path("PLAIN.EXE"), in, Recorder()));
  auto plain = ReadFileBytes(dir.Path("PLAIN.EXE"));
  DocEntry e = DecodeDocEntry(&plain[s + 1]);
  EXPECT_EQ(e.offset, s + 68);
  // What remains after the image, the 68 header bytes and the 5 trailer bytes is the stream, hence
  // 73.
  EXPECT_EQ(e.length, plain.size() - s - 73);
  // These 41 bytes are the menu pick's length byte and its 40 characters. They must be zero
  // although the input gave a pick, because a single document has no menu.
  EXPECT_TRUE(std::all_of(&plain[s + 1], &plain[s + 42], [](uint8_t x) { return x == 0; }));

  in.hypertext_path = db;
  ASSERT_TRUE(WriteExeTextFile(dir.Path("HYPER.EXE"), in, Recorder()));
  auto hyper = ReadFileBytes(dir.Path("HYPER.EXE"));
  DocEntry h = DecodeDocEntry(&hyper[s + 5]);
  EXPECT_EQ(h.offset, s + 72);
  const uint32_t block = U32(hyper, s + 1);
  // With no document table to follow, the database begins right where the only stream ends.
  EXPECT_EQ(block, h.offset + h.length);
  EXPECT_EQ(std::string(hyper.begin() + block, hyper.end() - 5), db_bytes);
  EXPECT_TRUE(CheckIntegrity(dir.Path("HYPER.EXE")));

  // Both read back identically, apart from the positions.
  EXPECT_EQ(h.length, e.length);
  EXPECT_EQ(h.table, e.table);
  EXPECT_TRUE(std::equal(plain.begin() + e.offset, plain.begin() + e.offset + e.length, hyper.begin() + h.offset));
}

// Covers the longest header: 1 count byte, two four-byte offsets and the 66-byte menu header put
// the first stream at s + 75. The HyperText offset comes before the table offset, and the database
// follows the three 67-byte entries.
TEST_F(ExeLayoutTest, MenuFileWithHyperTextAndAnEmptyDocument) {
  const size_t s = 64;
  auto image = FakeImage(s);
  ExeTextInput in;
  in.viewer_image = image;
  in.documents = {Doc(dir.Write("a.txt", "alpha\r\n")), Doc(dir.Write("empty.txt", "")),
                  Doc(dir.Write("c.txt", "gamma\r\n"))};
  in.hypertext_path = dir.Write("X.HYP", std::string("\x03H\x04P", 4));
  ASSERT_TRUE(WriteExeTextFile(dir.Path("M.EXE"), in, Recorder()));

  platform::File f(dir.Path("M.EXE"), platform::File::Mode::kRead);
  std::string error;
  auto c = ReadExeText(f, s, true, &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->doc_count, 3);
  EXPECT_EQ(c->docs[0].offset, s + 75);
  EXPECT_EQ(c->hypertext_offset, c->doc_table_offset + 3 * 67);
  // An empty text gives a stream of no bytes, so it shares its offset with the next document.
  // Equal offsets are therefore valid and must not be taken for damage.
  EXPECT_EQ(c->docs[1].length, 0);
  EXPECT_EQ(c->docs[1].offset, c->docs[2].offset);
  EXPECT_EQ(c->docs[0].offset + c->docs[0].length, c->docs[1].offset);

  auto stream = ReadDocumentStream(f, c->docs[2]);
  ASSERT_TRUE(stream);
  auto lines = std::make_unique<LineBuffer>();
  ASSERT_EQ(ExpandLines(stream->data(), stream->size(), c->docs[2].table, *lines), 1);
  EXPECT_EQ(lines->Line(1), "gamma");
}

// The text has exactly the 790 lines allowed, so only its size can cause the refusal. One nibble
// has 16 values, so 80 equally frequent characters cannot each have a one-nibble code, and the
// 63200 characters go past 50000 bytes.
TEST_F(ExeLayoutTest, TooLargeDocumentWritesNothing) {
  std::string wide;
  for (int i = 0; i < 80; ++i) wide += static_cast<char>(128 + i);
  std::string text;
  for (int i = 0; i < 790; ++i) text += wide + "\r\n";
  const std::string out = dir.Write("OLD.EXE", "the old file");
  ExeTextInput in;
  // The acceptable document comes first, so a refusal of the second must also leave nothing behind
  // from the first.
  in.documents = {Doc(dir.Write("ok.txt", "fine\r\n")), Doc(dir.Write("big.txt", text))};
  EXPECT_FALSE(WriteExeTextFile(out, in, Recorder()));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], dir.Path("big.txt") + " is too large to compress.");
  const auto old = ReadFileBytes(out);
  EXPECT_EQ(std::string(old.begin(), old.end()), "the old file");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
  // The three are the two source texts and the old output file.
  EXPECT_EQ(entries, 3);  // no temporary file left behind
}

// The counterpart of the size refusal: 791 one-character lines are tiny once coded but one line
// over the limit. No output file exists beforehand, so none may appear.
TEST_F(ExeLayoutTest, TextOverTheLineLimitWritesNothing) {
  const std::string out = dir.Path("NEW.EXE");
  ExeTextInput in;
  in.documents = {Doc(dir.Write("ok.txt", "fine\r\n")), Doc(dir.Write("long.txt", testkit::Lines(791, "x")))};
  EXPECT_FALSE(WriteExeTextFile(out, in, Recorder()));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], dir.Path("long.txt") + " is longer than 790 lines.");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The documents are fine and only the database cannot be opened. The failure has to reach the
// caller as an exception, not as a report, and the file at the output path must keep its contents.
TEST_F(ExeLayoutTest, IoErrorLeavesTheOldFile) {
  const std::string out = dir.Write("OLD.EXE", "the old file");
  ExeTextInput in;
  in.documents = {Doc(dir.Write("ok.txt", "fine\r\n"))};
  in.hypertext_path = dir.Path("missing.hyp");
  EXPECT_THROW(WriteExeTextFile(out, in, Recorder()), platform::IoError);
  auto b = ReadFileBytes(out);
  EXPECT_EQ(std::string(b.begin(), b.end()), "the old file");
}

// Fixes each field's place in the 67 bytes: pick length at 0, characters at 1 to 40, table at 41
// to 55, offset at 56, stream length at 60, then the print flag and four colours from 62 to 66.
TEST(DocEntry, FieldOffsets) {
  DocEntry e;
  e.menu_pick = std::string(45, 'P');  // only 40 fit
  for (int i = 0; i < 15; ++i) e.table[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
  e.offset = 0x04030201;
  e.length = 0xC350;
  e.print_flag = 1;
  e.colors.text = 15;
  e.colors.background = 7;
  e.colors.bar_text = 9;
  e.colors.bar_background = 2;
  auto b = EncodeDocEntry(e);
  EXPECT_EQ(b[0], 40);
  EXPECT_EQ(b[40], 'P');
  EXPECT_EQ(b[41], 100);
  EXPECT_EQ(b[55], 114);
  // Distinct bytes show the order: 0x04030201 is stored as 1, 2, 3, 4, and 0xC350, which is the
  // stream limit of 50000, as 0x50, 0xC3.
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 56, b.begin() + 62)), (std::vector<uint8_t>{1, 2, 3, 4, 0x50, 0xC3}));
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 62, b.end())), (std::vector<uint8_t>{1, 15, 7, 9, 2}));
  DocEntry back = DecodeDocEntry(b.data());
  // Encoding cut the 45 characters to 40, so the expected entry is cut the same way before the
  // comparison.
  e.menu_pick.resize(40);
  EXPECT_EQ(back, e);
  // A damaged length byte never reads past the field.
  b[0] = 255;
  EXPECT_EQ(DecodeDocEntry(b.data()).menu_pick.size(), 40u);
}

TEST(MenuHeader, FieldOffsets) {
  MenuHeader h{"Title", 1, 2, 3, 4, 219};
  auto b = EncodeMenuHeader(h);
  EXPECT_EQ(b[0], 5);
  // Byte 6 is the first one after the five letters of the title. The unused rest of the
  // 60-character field is filled with zeros, and the colours and fill character stay at byte 61
  // whatever the title's length.
  EXPECT_EQ(b[6], 0);
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 61, b.end())), (std::vector<uint8_t>{1, 2, 3, 4, 219}));
  EXPECT_EQ(DecodeMenuHeader(b.data()), h);
}

// Damaged files: each is refused with a reason, never read outside the file.
TEST_F(ExeLayoutTest, ReaderRefusesDamagedFiles) {
  const size_t s = 100;
  const auto good = TwoDocumentFile(s);
  const uint32_t table = U32(good, s + 1);

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    uint32_t image_length;
  };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The count lies at s, the table offset at s + 1, and an entry's offset and length at 56 and 60
  // within it. The offset 0xFFFFFFF0 also tests for wrapping: adding the 134 table bytes in 32
  // bits would give 118, which lies inside the file. The length 0xC351 is 50001, one over the
  // limit.
  const Case cases[] = {
      {"count 0", [&](auto& b) { b[s] = 0; }, s},
      {"count 251", [&](auto& b) { b[s] = 251; }, s},
      {"count larger than the table", [&](auto& b) { b[s] = 200; }, s},
      {"table offset past the end", [&](auto& b) { put32(b, s + 1, 0xFFFFFFF0u); }, s},
      {"table offset inside the header", [&](auto& b) { put32(b, s + 1, 0); }, s},
      {"stream past the end", [&](auto& b) { put32(b, table + 56, static_cast<uint32_t>(b.size())); }, s},
      {"stream over 50000 bytes",
       [&](auto& b) {
         b[table + 60] = 0x51;
         b[table + 61] = 0xC3;
       },
       s},
      {"truncated in the header", [&](auto& b) { b.resize(s + 20); }, s},
      {"image length past the end", [](auto&) {}, 1u << 30},
      {"shorter than a trailer", [](auto& b) { b.resize(3); }, 0},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so faults do not add up from one case to the next.
    auto bytes = good;
    c.damage(bytes);
    const std::string path = dir.Write("BAD.EXE", bytes);
    platform::File f(path, platform::File::Mode::kRead);
    std::string error;
    EXPECT_FALSE(ReadExeText(f, c.image_length, false, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // Read from memory, as the viewer reads the file it checked: the same refusal, no byte read outside.
    std::string from_memory;
    EXPECT_FALSE(ReadExeText(std::span<const uint8_t>(bytes), c.image_length, false, &from_memory)) << c.what;
    EXPECT_EQ(from_memory, error) << c.what;
  }
}

// The bounds themselves: a table or a stream that ends where the content ends is taken, one that ends a
// byte later is refused for that reason (and not for some other fault further on).
TEST_F(ExeLayoutTest, ReaderBoundsAreExact) {
  const size_t s = 100;
  const auto good = TwoDocumentFile(s);
  // Contents end where the five trailer bytes begin, so tables and streams are measured against
  // this point and not against the file's size.
  const uint32_t content_end = static_cast<uint32_t>(good.size() - 5);
  const uint32_t table = U32(good, s + 1);
  const uint32_t table_bytes = 2 * 67;
  const uint32_t last_entry = table + 67;
  const uint32_t last_offset = U32(good, last_entry + 56);
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // The table moved to the very end of the content: a copy of it is put there, so that only where it
  // lies differs.
  auto table_at = [&](std::vector<uint8_t>& b, uint32_t at) {
    // The entries are copied out first because the new place overlaps the old one. Without
    // HyperText the table already ends at the content's end, so the first case leaves the bytes
    // unchanged and the second moves the table up by one byte.
    std::vector<uint8_t> copy(b.begin() + table, b.begin() + table + table_bytes);
    // Stops at the trailer: when the table is moved a byte too far, its last byte is dropped and
    // the trailer stays intact.
    for (uint32_t i = 0; i < table_bytes && at + i < content_end; ++i) b[at + i] = copy[i];
    put32(b, s + 1, at);
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* refusal;  // nullptr: the layout is taken
  };
  // The lengthened stream runs over the document table and is still accepted up to the content's
  // end. The reader checks that each part lies inside the contents, not that the parts lie back to
  // back.
  const Case cases[] = {
      {"table ending at the content's end", [&](auto& b) { table_at(b, content_end - table_bytes); }, nullptr},
      {"table ending a byte past it", [&](auto& b) { table_at(b, content_end - table_bytes + 1); },
       "the document table lies outside the file"},
      {"stream ending at the content's end", [&](auto& b) { put16(b, last_entry + 60, content_end - last_offset); },
       nullptr},
      {"stream ending a byte past it", [&](auto& b) { put16(b, last_entry + 60, content_end - last_offset + 1); },
       "document 2 lies outside the file"},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    const std::string path = dir.Write("EDGE.EXE", bytes);
    platform::File f(path, platform::File::Mode::kRead);
    std::string error, from_memory;
    const bool taken = ReadExeText(f, s, false, &error).has_value();
    EXPECT_EQ(ReadExeText(std::span<const uint8_t>(bytes), s, false, &from_memory).has_value(), taken) << c.what;
    EXPECT_EQ(from_memory, error) << c.what;
    if (c.refusal == nullptr) {
      EXPECT_TRUE(taken) << c.what << ": " << error;
    } else {
      EXPECT_FALSE(taken) << c.what;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.what << ": " << error;
    }
  }
}

// The input has no viewer image, so the count is byte 0 and the only entry starts at byte 1.
TEST_F(ExeLayoutTest, StreamReaderAndIntegrity) {
  ExeTextInput in;
  in.documents = {Doc(dir.Write("a.txt", "alpha\r\n"))};
  ASSERT_TRUE(WriteExeTextFile(dir.Path("A.EXE"), in, Recorder()));
  auto bytes = ReadFileBytes(dir.Path("A.EXE"));
  platform::File f(dir.Path("A.EXE"), platform::File::Mode::kRead);
  DocEntry e = DecodeDocEntry(&bytes[1]);
  // The check that passed hands over the file's bytes, from which a stream is taken as from the file.
  IntegrityCheck check(dir.Path("A.EXE"));
  ASSERT_TRUE(check.Passed());
  // The contents are asked for only after the check has passed; a refused check must hand over
  // nothing, as the loop further down requires.
  const std::unique_ptr<platform::FileView> contents = check.TakeContents();
  ASSERT_NE(contents, nullptr);
  const std::span<const uint8_t> whole(contents->data(), contents->size());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), bytes.begin(), bytes.end()));
  const auto read = ReadDocumentStream(f, e);
  const auto taken = DocumentStreamIn(whole, e);
  ASSERT_TRUE(read && taken);
  EXPECT_TRUE(std::equal(taken->begin(), taken->end(), read->begin(), read->end()));
  e.length = static_cast<uint16_t>(e.length + 1);  // would reach into the trailer
  EXPECT_FALSE(ReadDocumentStream(f, e));
  EXPECT_FALSE(DocumentStreamIn(whole, e));

  EXPECT_TRUE(CheckIntegrity(dir.Path("A.EXE")));
  // One flipped bit is tried in the first byte, in the middle, in the trailer's marker and in the
  // last byte of the stored CRC, so both the contents and the trailer are shown to count.
  for (size_t at : {size_t{0}, bytes.size() / 2, bytes.size() - 5, bytes.size() - 1}) {
    auto damaged = bytes;
    damaged[at] ^= 0x40;
    EXPECT_FALSE(CheckIntegrity(dir.Write("D.EXE", damaged))) << at;
    IntegrityCheck refused(dir.Path("D.EXE"));
    EXPECT_FALSE(refused.Passed()) << at;
    EXPECT_EQ(refused.TakeContents(), nullptr) << at;
  }
  // Three bytes cannot hold a trailer. That is an ordinary failed check, not an exception.
  EXPECT_FALSE(CheckIntegrity(dir.Write("T.EXE", "abc")));
  EXPECT_EQ(MakeTrailer(0x12345678), (std::array<uint8_t, 5>{156, 0x78, 0x56, 0x34, 0x12}));
}

// A change anywhere in a large file is seen, whether the check is made at once or begun early and its
// result taken later.
TEST_F(ExeLayoutTest, LargeFileIsCheckedWhole) {
  std::vector<uint8_t> bytes(9'000'003);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 11);
  // The value is taken before the trailer is appended, because it covers only the bytes in front
  // of the trailer.
  const auto trailer = MakeTrailer(static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  EXPECT_TRUE(CheckIntegrity(dir.Write("BIG.EXE", bytes)));
  IntegrityCheck big(dir.Path("BIG.EXE"));
  EXPECT_TRUE(big.Passed());
  EXPECT_EQ(big.TakeContents(), nullptr);  // read through a buffer, not mapped
  // The places are spread over the file from its second byte to near the end of the contents. The
  // last one is the trailer's marker, which a flipped low bit turns from 156 into 157.
  for (size_t at :
       {size_t{1}, size_t{256 << 10}, size_t{2'250'000}, size_t{4'500'001}, size_t{8'999'999}, bytes.size() - 5}) {
    auto damaged = bytes;
    damaged[at] ^= 0x01;
    EXPECT_FALSE(CheckIntegrity(dir.Write("D.EXE", damaged))) << at;
    EXPECT_FALSE(IntegrityCheck(dir.Path("D.EXE")).Passed()) << at;
  }
}

// A large file, read in pieces, gives zlib's value for every way its length meets the pieces: at the
// size from which it is read so and one byte past it, a whole number of pieces, one byte more or less.
TEST_F(ExeLayoutTest, LargeFileReadInPiecesGivesTheValueOfTheWhole) {
  constexpr size_t kPiece = 64 << 10;
  // 1 << 20 is exactly 16 pieces of 65536 bytes. These are lengths of the contents; the file on
  // disk is 5 bytes longer, so the end of the contents and the end of the file can fall in
  // different pieces.
  for (size_t content :
       {size_t{1} << 20, (size_t{1} << 20) + 1, 21 * kPiece - 1, 21 * kPiece, 21 * kPiece + 1, 29 * kPiece + 12345}) {
    std::vector<uint8_t> bytes(content);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 40503u) >> 7 ^ i);
    const auto trailer = MakeTrailer(static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    const std::string path = dir.Write("C.EXE", bytes);
    EXPECT_TRUE(CheckIntegrity(path)) << content;
    EXPECT_TRUE(IntegrityCheck(path).Passed()) << content;
  }
}

// A check begun early raises nothing until its result is asked for, and then what the check at once
// raises; it is not fooled by a file that changed meanwhile, and may be dropped unasked.
TEST_F(ExeLayoutTest, ACheckBegunEarlyAnswersAsTheCheckAtOnce) {
  // Constructing the check for a missing file must not throw; the error is held back until the
  // result is asked for.
  IntegrityCheck missing(dir.Path("GONE.EXE"));
  EXPECT_THROW(missing.Passed(), platform::IoError);

  std::vector<uint8_t> bytes(3'000'000, 7);
  const auto trailer = MakeTrailer(static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  const std::string path = dir.Write("GROWS.EXE", bytes);
  { IntegrityCheck dropped(path); }
  // Made longer in place, its own trailer at its new end, while its check is under way.
  IntegrityCheck grows(path);
  // The old trailer is cut off before the contents grow, so it does not end up in their middle.
  // The new contents are 3,100,000 bytes, followed by a trailer computed over all of them.
  bytes.resize(bytes.size() - 5);
  bytes.resize(bytes.size() + 100'000, 9);
  const auto longer = MakeTrailer(static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  bytes.insert(bytes.end(), longer.begin(), longer.end());
  // Opening for both reading and writing without truncation changes the existing file, so a handle
  // already open on it sees the new bytes. The temporary stream is closed at the end of the
  // statement, which puts everything in the file before its size is checked.
  std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_EQ(platform::FileSize(path), static_cast<int64_t>(bytes.size()));
  // Passing requires the length as it is now: a check that kept the size from its construction
  // would look for the trailer in the middle of the longer contents and fail.
  EXPECT_TRUE(grows.Passed());
}

}  // namespace
}  // namespace scv::core
