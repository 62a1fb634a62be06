#include "viewer/hypertext_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hypertext_database.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::viewer {
namespace {

using platform::File;
namespace keys = platform;

constexpr uint8_t kCurrentMark = 16;  // the pick list's marker before the current pick
const std::string kImage = "a viewer image stands here";

// An executable-text-like file: some leading bytes, the database built from `work` as the HyperText
// block, and five trailer bytes.
class LookupTest : public ::testing::Test {
 protected:
  void Build(const std::string& work) {
    const std::string work_path = dir_.Write("help.HYS", work);
    ASSERT_EQ(
        core::BuildDatabase(work_path, platform::kYellow, platform::kBlue, [](const std::string& m) { FAIL() << m; }),
        core::BuildResult::kBuilt);
    WithBlock(dir_.Read("help.HYP"));
  }
  void WithBlock(const std::string& block) {
    dir_.Write("GUIDE.EXE", kImage + block +
                                "\x9c"
                                "1234");
  }

  void Lookup(const std::vector<std::string>& words) {
    ButtonList buttons;
    buttons.words = words;
    buttons.last = words.empty() ? "" : words.back();
    File own(dir_.Path("GUIDE.EXE"), File::Mode::kRead);
    HyperTextLookup(s_.con, own, static_cast<uint32_t>(kImage.size()), buttons);
  }

  // The row of the pick list that shows `word`, and whether it is the current pick.
  static bool IsCurrent(const platform::CellBuffer& screen, const std::string& word) {
    for (int row = 1; row <= 25; ++row) {
      const std::string text = screen.RowText(row);
      const size_t at = text.find(word + " ");
      if (at != std::string::npos) return text.find(static_cast<char>(kCurrentMark)) != std::string::npos;
    }
    return false;
  }

  testkit::ScratchDir dir_;
  testkit::ScriptedScreen s_;
};

const char kWork[] =
    "Printing\r\n The printer prints.\r\n\r\n"
    "Colours\r\n Sixteen of them.\r\n\r\n"
    "Paper\r\n A4 only.\r\n\r\n"
    "Printing\r\n The later entry wins.\r\n\r\n";

TEST_F(LookupTest, OneButtonGoesStraightToItsEntryAndBack) {
  Build(kWork);
  s_.term.Keys({'x'});
  Lookup({"colours"});
  ASSERT_EQ(s_.term.at_reads().size(), 1u) << "no pick list, only the entry's box";
  EXPECT_TRUE(testkit::EverShown(s_.term, " Sixteen of them. "));
  EXPECT_EQ(s_.term.at_reads()[0].at(38, 12).attr, platform::Attr(platform::kYellow, platform::kBlue));
}

TEST_F(LookupTest, TheLastMatchWinsAndOnlyAToZFold) {
  Build(kWork + std::string("na\xefve\r\n Accented.\r\n\r\n"));
  s_.term.Keys({'x', 'x'});
  Lookup({"PRINTING"});
  EXPECT_TRUE(testkit::EverShown(s_.term, "The later entry wins."));
  EXPECT_FALSE(testkit::EverShown(s_.term, "The printer prints."));
  Lookup({"NA\xefVE"});
  EXPECT_TRUE(testkit::EverShown(s_.term, "Accented."));

  s_.term.Keys({'x'});
  Lookup({"na\x8bve"});  // another accented letter is another word
  EXPECT_TRUE(testkit::EverShown(s_.term, kWordNotDefined));
}

TEST_F(LookupTest, SeveralButtonsGiveTheListWithoutRepeatsAndItComesBackOnTheSameWord) {
  Build(kWork);
  // Down to "Colours", Enter, a key for the box; the list again; Esc.
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnter, 'x', keys::kKeyEsc});
  Lookup({"Printing", "Colours", "Printing", "printing", "Colours"});
  const auto& reads = s_.term.at_reads();
  ASSERT_EQ(reads.size(), 4u);
  const platform::CellBuffer& list = reads[0];
  int rows_with_words = 0;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = list.RowText(row);
    for (const char* word : {"Printing ", "Colours ", "printing "})
      rows_with_words += text.find(word) != std::string::npos;
  }
  EXPECT_EQ(rows_with_words, 3) << "each word once, its two cases apart";
  EXPECT_TRUE(IsCurrent(list, "Printing"));
  EXPECT_TRUE(testkit::EverShown(s_.term, "Sixteen of them."));
  EXPECT_TRUE(IsCurrent(reads[3], "Colours")) << "the list comes back on the word last chosen";
  EXPECT_FALSE(IsCurrent(reads[3], "Printing"));
}

TEST_F(LookupTest, BothCasesOfAWordShowTheSameEntry) {
  Build(kWork);
  s_.term.Keys({keys::kKeyEnter, 'x', keys::kKeyDown, keys::kKeyEnter, 'x', keys::kKeyEsc});
  Lookup({"Printing", "printing"});
  int shown = 0;
  for (const auto& screen : s_.term.at_reads())
    for (int row = 1; row <= 25; ++row) shown += screen.RowText(row).find("The later entry wins.") != std::string::npos;
  EXPECT_EQ(shown, 2);
}

TEST_F(LookupTest, AnUndefinedWordIsReportedAndTheLookupEnds) {
  Build(kWork);
  // The second pick is undefined: the message, then back to the document, not to the list.
  s_.term.Keys({keys::kKeyDown, keys::kKeyEnter, 'x'});
  Lookup({"Paper", "Stapler"});
  EXPECT_EQ(s_.term.keys_left(), 0u);
  ASSERT_EQ(s_.term.at_reads().size(), 3u);
  EXPECT_NE(s_.term.at_reads()[2].RowText(19).find(kWordNotDefined), std::string::npos);

  s_.term.Keys({'x'});
  Lookup({"Stapler"});
  EXPECT_NE(s_.term.at_reads().back().RowText(19).find(kWordNotDefined), std::string::npos);
}

// A block whose figures do not fit the viewer's buffers: refused with one message, nothing read past
// the block.
TEST_F(LookupTest, ABlockThatDoesNotFitIsRefused) {
  Build("Word\r\n Text.\r\n\r\n");
  const std::string good = dir_.Read("help.HYP");
  auto patched = [&](size_t at, std::string bytes) {
    std::string block = good;
    block.replace(at, bytes.size(), bytes);
    return block;
  };
  const size_t record = good.size() - core::kEntryRecordSize;
  const std::string cases[] = {
      patched(4, std::string("\xdd\x05", 2)),                    // 1501 entries
      patched(21, std::string("\xff\x00\x00\x00", 4)),           // the index past the block
      patched(record + 35, std::string("\xd1\x07", 2)),          // an entry of 2001 bytes
      patched(record + 31, std::string("\x00\x10\x00\x00", 4)),  // an entry past the block
      good.substr(0, 20),                                        // cut short
  };
  for (const std::string& block : cases) {
    WithBlock(block);
    s_.term.Keys({'x'});
    Lookup({"Word"});
    EXPECT_NE(s_.term.at_reads().back().RowText(19).find(kDamagedHyperText), std::string::npos);
  }
}

TEST(UniqueWordsTest, KeepsTheFirstOfEachInOrder) {
  EXPECT_EQ(UniqueWords({"b", "a", "b", "B", "a", "c"}), (std::vector<std::string>{"b", "a", "B", "c"}));
}

}  // namespace
}  // namespace scv::viewer
