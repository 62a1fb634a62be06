/*
 * Builds real executable text files and checks the pages and tune lists made from them. The
 * fixture writes two texts and a HyperText database into a scratch directory; Exe joins them with
 * a sealed viewer image and returns the finished file as bytes. The tests compare carried bytes
 * and check values, look for markup that got through, feed in damaged files, and follow tune names
 * to their music files. The texts, picks and menu title hold HTML on purpose, so that a missing
 * escape would show in the page.
 */
#include "web/page_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "testkit/files.h"
#include "testkit/program_files.h"

namespace scv::web {
namespace {

using testkit::ScratchDir;

class PageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("a.txt", "See |Tune| and <script>alert(1)</script>\r\n");
    dir.Write("b.txt", "The second </script><b>document</b>\r\n");
    // "Again" names the tune of the first entry once more, with an extension, to test that names
    // are not repeated. "Text" has its "#P" behind a second space, which makes it ordinary text.
    dir.Write("help.hys",
              "Tune\r\n #Ptune\r\n #P../songs/Other.mus\r\n\r\nAgain\r\n #Ptune.mus\r\n #Zdemo\r\n\r\nText\r\n  #P in "
              "a text line\r\n\r\n");
    // Makes the help.HYP that Exe attaches, so it has to succeed before a HyperText file can be
    // built.
    ASSERT_EQ(core::BuildDatabase(dir.Path("help.hys"), 14, 1, [](const std::string&) {}), core::BuildResult::kBuilt);
  }

  // The image is 3000 bytes long with HyperText and 2000 without; the tests use these numbers as
  // offsets. A further call writes out.exe anew, but the bytes returned earlier are the caller's
  // own.
  std::vector<uint8_t> Exe(int documents, bool hypertext) {
    const std::vector<uint8_t> viewer = testkit::SealedViewerImage(hypertext ? 3000 : 2000);
    core::ExeTextInput input;
    input.viewer_image = viewer;
    for (int i = 0; i < documents; ++i) {
      core::DocumentSource doc;
      doc.text_path = dir.Path(i == 0 ? "a.txt" : "b.txt");
      doc.entry.menu_pick = "</script><b>Pick</b>";
      input.documents.push_back(doc);
    }
    input.menu.title = "<img src=x>";
    if (hypertext) input.hypertext_path = dir.Path("help.HYP");
    EXPECT_TRUE(core::WriteExeTextFile(dir.Path("out.exe"), input, [](const std::string& m) { ADD_FAILURE() << m; }));
    return testkit::ReadFileBytes(dir.Path("out.exe"));
  }

  ScratchDir dir;
};

TEST_F(PageWriterTest, CarriesTheDocumentsAndTheirCheckValue) {
  for (const auto& [documents, hypertext] : {std::pair{1, false}, {2, false}, {1, true}, {2, true}}) {
    SCOPED_TRACE(std::to_string(documents) + (hypertext ? " with HyperText" : ""));
    const std::vector<uint8_t> exe = Exe(documents, hypertext);
    const uint32_t image = hypertext ? 3000 : 2000;
    const PageInput input{exe, "GUIDE", {{"TUNE", "cde"}}};
    const std::vector<uint8_t> carried = CarriedBytes(input, image);
    // The file from its header to its trailer, then the tune.
    ASSERT_EQ(carried.size(), exe.size() - image - core::kTrailerSize + 1 + 4 + 2 + 3);
    EXPECT_TRUE(std::equal(exe.begin() + image, exe.end() - core::kTrailerSize, carried.begin()));
    // The packed tune takes the last ten bytes: one for the name's length, four of name, two for
    // the music's length, three of music.
    const std::vector<uint8_t> tune(carried.end() - 10, carried.end());
    EXPECT_EQ(tune, (std::vector<uint8_t>{4, 'T', 'U', 'N', 'E', 3, 0, 'c', 'd', 'e'}));

    std::string why;
    const std::optional<std::string> page = MakePage(input, &why);
    ASSERT_TRUE(page) << why;
    // Computed with zlib, so the page's value is compared with a second implementation of CRC-32.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), carried.data(), static_cast<uInt>(carried.size())));
    // The comma ends the number, so a longer value that merely begins with the same digits does
    // not match.
    EXPECT_NE(page->find("\"check\":" + std::to_string(crc) + ","), std::string::npos);
    EXPECT_NE(page->find("\"base\":" + std::to_string(image) + ","), std::string::npos);
    EXPECT_NE(page->find(std::string("\"hypertext\":") + (hypertext ? "true" : "false")), std::string::npos);
  }
}

TEST_F(PageWriterTest, NothingFromTheFileBecomesMarkup) {
  const std::vector<uint8_t> exe = Exe(2, true);
  // The name would break out of a title, an attribute or a script if copied as it is, and the
  // music would end its script element. A null error pointer is allowed.
  const std::optional<std::string> page = MakePage({exe, "a<b>&\"c</script>", {{"TUNE", "</script>"}}}, nullptr);
  ASSERT_TRUE(page);
  // The page's own elements and nothing else: the file's text rides in base64, its name escaped.
  for (const char* markup : {"<b>", "<img", "<script>alert", "a<b>", "c</script>"})
    EXPECT_EQ(page->find(markup), std::string::npos) << markup;
  EXPECT_NE(page->find("<title>a&lt;b&gt;&amp;&quot;c&lt;/script&gt;</title>"), std::string::npos);
  size_t scripts = 0;
  for (size_t at = page->find("</script>"); at != std::string::npos; at = page->find("</script>", at + 1)) ++scripts;
  // The page's script, the JSON block and the data.
  EXPECT_EQ(scripts, 3u);
}

TEST_F(PageWriterTest, RefusesWhatIsNoSoundExecutableTextFile) {
  std::vector<uint8_t> damaged = Exe(1, false);
  // Flips one bit 80 bytes past the 2000-byte image; the trailer still holds the check value of
  // the undamaged file.
  damaged[2000 + 80] ^= 0x20;
  std::vector<uint8_t> cut = Exe(2, true);
  // Takes nine bytes off the end, where the trailer stands.
  cut.resize(cut.size() - 9);
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  for (const std::vector<uint8_t>* bytes : {&damaged, &cut, &text}) {
    std::string why;
    EXPECT_FALSE(MakePage({*bytes, "X", {}}, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST_F(PageWriterTest, FindsTheTunesOfMusicEntries) {
  // The command lines of every entry, each name once, with neither directory nor extension; a "#P" in
  // a text line (after its space) is no command.
  EXPECT_EQ(MusicNames(Exe(1, true)), (std::vector<std::string>{"TUNE", "OTHER"}));
  EXPECT_TRUE(MusicNames(Exe(1, false)).empty());

  // The name's mixed case must still be found for TUNE. The first line is 305 characters long and
  // is cut to 255, which leaves 250 of the 300 a's; OTHER has no file and drops out.
  dir.Write("Tune.Mus", "cdefg" + std::string(300, 'a') + "\r\nnot played\r\n");
  const std::vector<CarriedTune> tunes = FindTunes({"TUNE", "OTHER"}, dir.path().string());
  EXPECT_EQ(tunes, (std::vector<CarriedTune>{{"TUNE", "cdefg" + std::string(250, 'a')}}));
}

}  // namespace
}  // namespace scv::web
