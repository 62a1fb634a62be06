/*
 * Checks text files on their way in and out: decoding and encoding on plain strings first, then
 * real files in a scratch directory, where saving, rescue files and the block hooks run against
 * the file system. Some failure tests set a file size limit to make a write break off, then look
 * at what is left. Bytes above 127 are written as hex escapes: \x82 is é in code page 437, and
 * \xC3\xA9 is the same letter in UTF-8.
 */
#include "editor/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/line_buffer.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"

namespace scv::editor {
namespace {

// BinaryBytes gives its lengths because a literal with a zero byte would otherwise end there; its
// \xFF cannot occur in UTF-8, so the bytes stay as they are apart from the line end. In the Utf8
// case the curly quotes become plain ones, so that text would not return byte for byte.
TEST(TextFileTest, ReadAsTheDocumentLoaderReads) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"CrLf", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"Lf", "one\ntwo\n", "one\ntwo\n"},
      {"LastLineWithoutItsEnd", "one\r\ntwo", "one\ntwo"},
      {"CtrlZEndsTheFile", "one\r\n\x1Agarbage\r\n", "one\n"},
      {"LoneCrIsACharacter", "a\rb\r\n", "a\rb\n"},
      {"CrAtTheVeryEnd", "one\r", "one\n"},
      {"Empty", "", ""},
      {"BinaryBytes", std::string("\x00\x01\xFF\x80\r\r\n", 7), std::string("\x00\x01\xFF\x80\r\n", 6)},
      {"NotUtf8StaysCodePage437", "Caf\x82\r\n", "Caf\x82\n"},
      {"Utf8", "Caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D\n", "Caf\x82 \"q\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText decoded = DecodeTextFile(c.bytes, "x");
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.text, c.text);
  }
  EXPECT_TRUE(DecodeTextFile("Caf\xC3\xA9", "x").form.utf8);
  EXPECT_FALSE(DecodeTextFile("Cafe", "x").form.utf8);
  const DecodedText refused = DecodeTextFile("ok\n\xE4\xB8\xAD\n", "notes.txt");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "notes.txt, line 2, column 1: a character the PC character set lacks");
}

// A default form means code page 437, where \x82 goes out untouched. Byte 7 goes to UTF-8 as a
// bullet of three bytes, the length FileBytes must report for it. The byte-order mark below has a
// literal of its own because a hex escape swallows the hex digits after it, and C, a and f are hex
// digits.
TEST(TextFileTest, WrittenInTheFormItCameIn) {
  EXPECT_EQ(EncodeTextFile("one\ntwo", {}), "one\r\ntwo");
  EXPECT_EQ(EncodeTextFile("Caf\x82\n", {}), "Caf\x82\r\n");
  EXPECT_EQ(EncodeTextFile("Caf\x82\n", {true, false}), "Caf\xC3\xA9\r\n");
  EXPECT_EQ(EncodeTextFile("\x07 x\n", {true, true}), "\xEF\xBB\xBF\xE2\x80\xA2 x\r\n");
  // What was read comes back byte for byte, once its line ends are CR LF.
  for (const std::string& bytes : {std::string("a\r\nb\r\n"),
                                   std::string("\xEF\xBB\xBF"
                                               "Caf\xC3\xA9\r\nx"),
                                   std::string("tab\there\r\n\x0C\r\n")}) {
    const DecodedText decoded = DecodeTextFile(bytes, "x");
    EXPECT_EQ(EncodeTextFile(decoded.text, decoded.form), bytes);
  }
  const auto utf8 = FileBytes({true, false});
  EXPECT_EQ(utf8['a'], 1);
  EXPECT_EQ(utf8[130], 2);  // é
  EXPECT_EQ(utf8[7], 3);    // the bullet
  EXPECT_EQ(FileBytes({})[130], 1);
}

// Saves with the editor's writer and reads with core::LoadTextFile, so the two must agree on where
// lines end. The loader closes lines with \xEA: an empty line is that byte alone, and the last
// line gets it although the file has no line end there.
TEST(TextFileTest, SavedLinesAreTheLinesTheDocumentLoaderReads) {
  testkit::ScratchDir dir;
  const std::string text = "first line\n\n  indented |Button| line\nlast line without an end";
  const std::string path = dir.Path("doc.txt");
  WriteTextFile(path, EncodeTextFile(text, {}));
  core::LineBuffer buffer;
  ASSERT_EQ(core::LoadTextFile(path, buffer), 4);
  EXPECT_EQ(buffer.Line(1), "first line\xEA");
  EXPECT_EQ(buffer.Line(2), "\xEA");
  EXPECT_EQ(buffer.Line(3), "  indented |Button| line\xEA");
  EXPECT_EQ(buffer.Line(4), "last line without an end\xEA");
}

// The limit of 100 is tried from both sides: 101 bytes are refused, 100 are read. The FIFO has no
// writer, so a plain blocking open would hang the test. The last file is three bytes long, well
// inside the limit, so its refusal comes from the conversion.
TEST(TextFileTest, ReadingRefusesWhatIsNoTextFile) {
  testkit::ScratchDir dir;
  EXPECT_EQ(ReadTextFile(dir.Path("missing.txt"), 100).status, TextFileRead::Status::kCannotOpen);
  EXPECT_EQ(ReadTextFile(dir.MakeDirectory("sub"), 100).status, TextFileRead::Status::kCannotOpen);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadTextFile(dir.Path("fifo"), 100).status, TextFileRead::Status::kCannotOpen) << "and no wait";
  EXPECT_EQ(ReadTextFile(dir.Write("big.txt", std::string(101, 'x')), 100).status, TextFileRead::Status::kTooLarge);
  const TextFileRead fits = ReadTextFile(dir.Write("fits.txt", std::string(100, 'x')), 100);
  EXPECT_EQ(fits.status, TextFileRead::Status::kOk);
  EXPECT_EQ(fits.decoded.text.size(), 100u);
  EXPECT_EQ(ReadTextFile(dir.Write("wide.txt", "\xE4\xB8\xAD"), 100).status, TextFileRead::Status::kNoPcForm);
}

TEST(TextFileTest, AFailedWriteLeavesTheOldFileWhole) {
  testkit::ScratchDir dir;
  const std::string path = dir.Write("notes.txt", "the old text\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  int code = 0;
  try {
    // Lives inside the try, so it is gone before the second write. 5000 bytes against 1000 make
    // this one fail.
    testkit::FileSizeLimit limit(1000);
    WriteTextFile(path, std::string(5000, 'x'));
  } catch (const platform::IoError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(dir.Read("notes.txt"), "the old text\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
      << "no half-written file is left beside it";
  WriteTextFile(path, "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The replacement is a new file, so the bits set by chmod above must have been carried over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Rescue files take the first name that nothing has, in either case of letters and whatever it is (a
// dangling link too), and never touch what is there; they keep the document's permission bits.
TEST(TextFileTest, RescueFilesTakeTheFirstFreeNameAndReplaceNothing) {
  testkit::ScratchDir dir;
  const std::string doc = dir.Write("notes.txt", "the document\r\n");
  ASSERT_EQ(::chmod(doc.c_str(), 0640), 0);
  EXPECT_EQ(FindRescueFile(doc), std::nullopt);
  EXPECT_EQ(WriteRescueFile(doc, "first\r\n"), dir.Path("notes.txt.sav"));
  EXPECT_EQ(WriteRescueFile(doc, "second\r\n"), dir.Path("notes.txt.sav2"));
  EXPECT_EQ(FindRescueFile(doc), dir.Path("notes.txt.sav2"));
  // A link to nowhere looks missing to a check that follows links, and the name in capitals to one
  // that minds case; both must count as taken, so the third rescue gets number 5.
  std::filesystem::create_symlink("nowhere", dir.path() / "notes.txt.sav3");
  dir.Write("NOTES.TXT.SAV4", "someone else's");
  EXPECT_EQ(WriteRescueFile(doc, "third\r\n"), dir.Path("notes.txt.sav5"));

  EXPECT_EQ(dir.Read("notes.txt"), "the document\r\n");
  EXPECT_EQ(dir.Read("notes.txt.sav"), "first\r\n");
  EXPECT_EQ(dir.Read("notes.txt.sav2"), "second\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "notes.txt.sav3"));
  EXPECT_EQ(dir.Read("NOTES.TXT.SAV4"), "someone else's");
  EXPECT_EQ(dir.Read("notes.txt.sav5"), "third\r\n");
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("notes.txt.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The run from NAME.sav is broken by the link: the last rescue named is the one before it.
  EXPECT_EQ(FindRescueFile(doc), dir.Path("notes.txt.sav2"));
}

// A rescue that cannot be written (no directory, a full disk) raises nothing and leaves nothing.
TEST(TextFileTest, ARescueThatCannotBeWrittenLeavesNothing) {
  testkit::ScratchDir dir;
  EXPECT_EQ(WriteRescueFile(dir.Path("no/such/notes.txt"), "text"), std::nullopt);
  const std::string doc = dir.Write("notes.txt", "the document\r\n");
  {
    // The inner block ends the limit before the rescue of new.txt below.
    testkit::FileSizeLimit limit(100);
    EXPECT_EQ(WriteRescueFile(doc, std::string(500, 'y')), std::nullopt);
  }
  // One entry: the document, with no part of a rescue beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(WriteRescueFile(dir.Path("new.txt"), "new\r\n"), dir.Path("new.txt.sav"))
      << "a document not yet saved has its rescue beside where it would be";
}

TEST(TextFileTest, BlockFilesThroughTheHooks) {
  testkit::ScratchDir dir;
  testkit::InDirectory here(dir.path());
  EditorHooks hooks;
  // The UTF-8 form given here governs writing; read_block finds out a file's form from its bytes.
  SetFileHooks(hooks, {true, false});
  dir.Write("Part.TXT", "Caf\xC3\xA9\r\nend");
  EXPECT_TRUE(hooks.file_exists("part.txt"));
  const BlockRead read = hooks.read_block("part.txt");
  EXPECT_EQ(read.status, BlockRead::Status::kOk);
  EXPECT_EQ(read.text, "Caf\x82\nend");
  EXPECT_EQ(hooks.read_block("none.txt").status, BlockRead::Status::kNotFound);
  dir.MakeDirectory("sub");
  // Something of that name exists, so the answer is kError, where none.txt above gave kNotFound.
  EXPECT_EQ(hooks.read_block("sub").status, BlockRead::Status::kError);
  dir.Write("big.txt", std::string(kTextBufferSize + 1, 'x'));
  EXPECT_EQ(hooks.read_block("big.txt").status, BlockRead::Status::kTooLarge);

  EXPECT_EQ(hooks.write_block("out.txt", "Caf\x82\n"), BlockWrite::kOk);
  EXPECT_EQ(dir.Read("out.txt"), "Caf\xC3\xA9\r\n") << "the block goes out in the text's own form";
  EXPECT_EQ(hooks.write_block("PART.txt", "x"), BlockWrite::kOk);
  EXPECT_EQ(dir.Read("Part.TXT"), "x") << "the file that is there is the one replaced";
  EXPECT_EQ(hooks.write_block("no/such/dir/x.txt", "x"), BlockWrite::kCannotCreate);
  // A pipe keeps its place: the block is not written over it.
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0644), 0);
  EXPECT_EQ(hooks.write_block("pipe", "x"), BlockWrite::kCannotCreate);
  EXPECT_EQ(platform::KindOf("pipe"), platform::EntryKind::kOther);
  // Stays in force to the end of the test, so it comes after the writes that must succeed.
  testkit::FileSizeLimit limit(100);
  EXPECT_EQ(hooks.write_block("out.txt", std::string(500, 'y')), BlockWrite::kDiskFull);
  EXPECT_EQ(dir.Read("out.txt"), "Caf\xC3\xA9\r\n");
}

}  // namespace
}  // namespace scv::editor
