/*
 * Compiles small text files into executable text files and reads the results back, both as raw
 * bytes and through core::ReadExeText. The successful cases check which viewer image leads the
 * file, where the streams and the database lie, and that entry and menu values survive. The
 * failing cases put an old file under the output name first and expect it unchanged after the
 * error box.
 */
#include "compile/write_exe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/keys.h"
#include "testkit/compile_rig.h"

namespace scv::compile {
namespace {

using testkit::Bytes;
using testkit::ReadFileBytes;
using testkit::WriteFile;

class WriteExeTest : public testkit::CompileTest {
 protected:
  // Only names the text file: a test must write a file of that name before it compiles this state.
  CompileState OneDocument(const std::string& text_name) {
    CompileState state;
    core::DocumentSource doc;
    doc.text_path = text_name;
    doc.entry.print_flag = 1;
    doc.entry.colors.text = 14;
    doc.entry.colors.background = 1;
    doc.entry.colors.bar_text = 0;
    doc.entry.colors.bar_background = 7;
    state.documents.push_back(doc);
    return state;
  }
  // The size is compared first because std::equal would otherwise read past the end of a file
  // shorter than the image.
  bool StartsWith(const std::vector<uint8_t>& file, const std::string& image) {
    return file.size() >= image.size() && std::equal(image.begin(), image.end(), file.begin());
  }
};

TEST_F(WriteExeTest, OneDocumentBehindThePlainViewer) {
  WriteFile("doc.txt", "Hello\r\nworld\r\n");
  ASSERT_TRUE(WriteExecutableTextFile(con_, "DOC.EXE", OneDocument("doc.txt"), viewers_));

  const std::vector<uint8_t> bytes = ReadFileBytes("DOC.EXE");
  EXPECT_TRUE(StartsWith(bytes, kPlainImage));
  EXPECT_TRUE(core::CheckIntegrity("DOC.EXE"));
  platform::File file("DOC.EXE", platform::File::Mode::kRead);
  auto contents = core::ReadExeText(file, static_cast<uint32_t>(kPlainImage.size()), false);
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->doc_count, 1);
  const core::DocEntry& entry = contents->docs[0];
  EXPECT_EQ(entry.offset, kPlainImage.size() + 68);
  // With no database attached, the only stream reaches to the last 5 bytes of the file.
  EXPECT_EQ(entry.offset + entry.length, bytes.size() - 5);
  EXPECT_EQ(entry.print_flag, 1);
  EXPECT_EQ(entry.colors.text, 14);
  EXPECT_EQ(entry.colors.bar_background, 7);
  struct stat st {};
  ASSERT_EQ(::stat("DOC.EXE", &st), 0);
  // The result has to be a program its owner can start, so the execute bit is part of the outcome.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(WriteExeTest, AnAttachedDatabaseTakesTheHyperTextViewerAndFollowsTheStream) {
  WriteFile("doc.txt", "Press |Help| for more.\r\n");
  const std::string database = testkit::HyperTextFile(300);
  WriteFile("HELP.hyp", database);
  CompileState state = OneDocument("doc.txt");
  state.hypertext_name = "HELP.hyp";
  ASSERT_TRUE(WriteExecutableTextFile(con_, "DOC.EXE", state, viewers_));

  const std::vector<uint8_t> bytes = ReadFileBytes("DOC.EXE");
  // Setting hypertext_name is all that changes the viewer: the document itself is the same kind as
  // in the test above.
  EXPECT_TRUE(StartsWith(bytes, kHyperImage));
  EXPECT_TRUE(core::CheckIntegrity("DOC.EXE"));
  platform::File file("DOC.EXE", platform::File::Mode::kRead);
  auto contents = core::ReadExeText(file, static_cast<uint32_t>(kHyperImage.size()), true);
  ASSERT_TRUE(contents);
  ASSERT_TRUE(contents->has_hypertext);
  EXPECT_EQ(contents->hypertext_offset, contents->docs[0].offset + contents->docs[0].length);
  // Asserted, not just expected, because the comparison below reads database.size() bytes from
  // hypertext_offset and needs them to be there.
  ASSERT_EQ(contents->hypertext_offset + database.size() + 5, bytes.size());
  EXPECT_TRUE(std::equal(database.begin(), database.end(), bytes.begin() + contents->hypertext_offset));
}

TEST_F(WriteExeTest, SeveralDocumentsWithTheirMenu) {
  CompileState state;
  const char* names[] = {"a.txt", "b.txt", "c.txt"};
  for (const char* name : names) {
    WriteFile(name, std::string("text of ") + name + "\r\n");
    core::DocumentSource doc;
    doc.text_path = name;
    doc.entry.menu_pick = std::string("Read ") + name;
    state.documents.push_back(doc);
  }
  state.menu.title = "Three files";
  state.menu.fill_char = 176;
  ASSERT_TRUE(WriteExecutableTextFile(con_, "MENU.EXE", state, viewers_));

  platform::File file("MENU.EXE", platform::File::Mode::kRead);
  auto contents = core::ReadExeText(file, static_cast<uint32_t>(kPlainImage.size()), false);
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->doc_count, 3);
  EXPECT_EQ(contents->menu.title, "Three files");
  EXPECT_EQ(contents->menu.fill_char, 176);
  EXPECT_EQ(contents->docs[2].menu_pick, "Read c.txt");
  // The first stream starts 71 bytes behind the image here, against 68 with a single document, so
  // the offset depends on what precedes the streams and cannot be taken as fixed.
  EXPECT_EQ(contents->docs[0].offset, kPlainImage.size() + 71);
}

TEST_F(WriteExeTest, AProgramWithoutItsViewersIsReportedAndNothingIsWritten) {
  WriteFile("doc.txt", "Hello\r\n");
  WriteFile("DOC.EXE", "the old file");
  // The error box waits for a key. Enter is queued beforehand, and the check of keys_left at the
  // end shows that it was used.
  term_.Keys({platform::kKeyEnter});
  // Names the same kind of program file but with zeros in place of the image values, so no viewer
  // image can be read from it.
  const ViewerSource unsealed{program_, 0, 0};
  EXPECT_FALSE(WriteExecutableTextFile(con_, "DOC.EXE", OneDocument("doc.txt"), unsealed));
  EXPECT_TRUE(EverShown("The viewer program is missing from scv."));
  EXPECT_EQ(ReadFileBytes("DOC.EXE"), Bytes("the old file"));
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(WriteExeTest, AStreamTooLongToKeepIsReportedAndTheOldFileStays) {
  // 790 lines of characters that mostly miss the code table: three nibbles each, far over 50000 bytes.
  std::string text;
  for (int line = 0; line < 790; ++line) {
    for (int i = 0; i < 80; ++i) text += static_cast<char>(33 + (line * 80 + i) % 90);
    text += "\r\n";
  }
  WriteFile("big.txt", text);
  WriteFile("BIG.EXE", "the old file");
  term_.Keys({platform::kKeyEnter});
  EXPECT_FALSE(WriteExecutableTextFile(con_, "BIG.EXE", OneDocument("big.txt"), viewers_));
  EXPECT_TRUE(EverShown("big.txt is too large to compress."));
  // The refusal comes after the name was accepted and the viewer image read, yet the old content
  // must still be whole.
  EXPECT_EQ(ReadFileBytes("BIG.EXE"), Bytes("the old file"));
}

}  // namespace
}  // namespace scv::compile
