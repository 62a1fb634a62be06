// The information file: its text keeps to a document's limits and its table of contents, every button
// in it has its explanation and every explanation its button, and scvinfo.exe beside scv holds exactly
// that text and that database behind the HyperTextViewer.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "core/nibble_codec.h"
#include "core/text_lines.h"
#include "hypertext/entry_presentation.h"
#include "platform/files.h"
#include "testkit/files.h"
#include "testkit/screen.h"
#include "viewer/line_drawing.h"

namespace {

using namespace scv;

const std::string kText = std::string(SCV_INFO_DIR) + "/scvinfo.txt";
const std::string kWorkFile = std::string(SCV_INFO_DIR) + "/scvinfo.hys";

// Reads with core::TextLineReader, so the tests see the lines as the program's own reader splits
// them.
std::vector<std::string> TextLines() {
  std::vector<std::string> lines;
  core::TextLineReader reader(kText);
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

// The database as the build makes it from the work file.
struct Database {
  // The work file is copied here and the database is built beside the copy, which keeps the source
  // folder unchanged. The directory has to live as long as `path` is used, so a test keeps the
  // whole Database object.
  scv::testkit::ScratchDir dir;
  std::string path;
  std::optional<core::EntryIndex> index;
  // GoogleTest's ASSERT macros cannot be used in a constructor, so a failure here is only recorded
  // and the object still comes into being. A test must check `index` before it dereferences it.
  Database() {
    const std::string work = dir.Write("scvinfo.hys", scv::testkit::ReadFile(kWorkFile));
    const core::Report fail = [](const std::string& message) { ADD_FAILURE() << message; };
    EXPECT_EQ(core::BuildDatabase(work, platform::kBlack, platform::kCyan, fail), core::BuildResult::kBuilt);
    path = core::DatabaseName(work);
    index = core::ReadEntryIndex(path, fail);
  }
};

TEST(InformationText, KeepsToTheLimitsOfADocument) {
  const std::vector<std::string> lines = TextLines();
  EXPECT_LE(lines.size(), 790u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 80u) << "line " << i + 1;
    // The loop variable is unsigned, so a byte above 127 is reported by its real value instead of
    // a negative one.
    for (unsigned char c : lines[i]) EXPECT_TRUE(c >= 32 && c < 127) << "line " << i + 1 << " holds byte " << int(c);
  }
}

// "  4. Buttons and their explanations      137": line 137 is the rule above " 4. BUTTONS ...".
TEST(InformationText, ContentsPointAtTheirParts) {
  const std::vector<std::string> lines = TextLines();
  const std::regex entry(R"(^\s+(\d+)\. .*\S\s+(\d+)$)");
  int parts = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    ++parts;
    // The contents count lines from 1 and the vector from 0. For an entry that says 137,
    // lines[136] must be the rule and lines[137] the heading, so the number itself has to be a
    // valid index.
    const size_t at = std::stoul(m[2]);
    ASSERT_LT(at, lines.size()) << line;
    EXPECT_EQ(lines[at - 1].substr(0, 10), std::string(10, '=')) << line;
    EXPECT_EQ(lines[at].rfind(" " + std::string(m[1]) + ". ", 0), 0u) << line << " finds: " << lines[at];
  }
  // Without this the test would pass if the pattern matched no line at all.
  EXPECT_GE(parts, 10);
}

// Goes both ways: each button shown in the text is looked up, and the entries found are collected
// so that one without a button stands out. Entries count from 1 and 0 means not found; a 0 that
// lands in the set does no harm, as the second loop starts at 1.
TEST(InformationText, EveryButtonHasItsEntryAndEveryEntryItsButton) {
  Database db;
  ASSERT_TRUE(db.index);
  std::set<int> used;
  for (const std::string& line : TextLines()) {
    const viewer::ShownLine shown = viewer::ShowLine(viewer::Variant::kHyperText, line);
    if (shown.button.empty()) continue;
    const int entry = core::FindButton(db.index->records, shown.button);
    EXPECT_NE(entry, 0) << "no entry for " << shown.button;
    used.insert(entry);
  }
  for (int entry = 1; entry <= static_cast<int>(db.index->records.size()); ++entry)
    EXPECT_TRUE(used.count(entry)) << "no button for " << db.index->records[static_cast<size_t>(entry) - 1].button;
}

TEST(InformationFile, IsTheTextAndTheDatabaseBehindTheHyperTextViewer) {
  const std::string info = std::string(SCV_BIN_DIR) + "/scvinfo.exe";
  // The viewer's size serves as the image length below: the contents of scvinfo.exe are looked for
  // right behind that many bytes.
  const int64_t viewer = platform::FileSize(std::string(SCV_BIN_DIR) + "/scvview-hyper");
  ASSERT_GT(viewer, 0);
  ASSERT_TRUE(core::CheckIntegrity(info));

  platform::File file(info, platform::File::Mode::kRead);
  std::string error;
  const auto contents = core::ReadExeText(file, static_cast<uint32_t>(viewer), true, &error);
  ASSERT_TRUE(contents) << error;
  ASSERT_EQ(contents->doc_count, 1);
  EXPECT_TRUE(contents->has_hypertext);

  const auto stream = core::ReadDocumentStream(file, contents->docs[0]);
  ASSERT_TRUE(stream);
  auto expanded = std::make_unique<core::LineBuffer>();
  const int count = core::ExpandLines(stream->data(), stream->size(), contents->docs[0].table, *expanded);
  const std::vector<std::string> lines = TextLines();
  // Asserted before the comparison, because the loop indexes both sides by the same count.
  ASSERT_EQ(count, static_cast<int>(lines.size()));
  for (int n = 1; n <= count; ++n) EXPECT_EQ(expanded->Line(n), lines[static_cast<size_t>(n) - 1]) << "line " << n;

  Database db;
  const std::vector<uint8_t> whole = platform::ReadWholeFile(info), built = platform::ReadWholeFile(db.path);
  // The database must fill everything between its offset and the trailer. The size is asserted
  // first because it also keeps the std::equal below within `whole`.
  ASSERT_EQ(whole.size(), contents->hypertext_offset + built.size() + core::kTrailerSize);
  EXPECT_TRUE(std::equal(built.begin(), built.end(), whole.begin() + contents->hypertext_offset));
}

// Every entry of the guide's database as the H key opens it in the guide itself: read from scvinfo.exe's
// own HyperText block and shown by the viewer's form. Each is an explanation: a box of text that a key
// closes, never a command line that starts a program, plays or waits (an explanation's line that begins
// with "#" would be one).
TEST(InformationFile, EveryEntryOpensAsAnExplanation) {
  // Entries meant to run commands; the guide has none.
  const std::set<std::string> kCommandEntries = {};
  const std::string info = std::string(SCV_BIN_DIR) + "/scvinfo.exe";
  const int64_t viewer = platform::FileSize(std::string(SCV_BIN_DIR) + "/scvview-hyper");
  platform::File file(info, platform::File::Mode::kRead);
  const auto contents = core::ReadExeText(file, static_cast<uint32_t>(viewer), true);
  ASSERT_TRUE(contents);
  const std::optional<core::EntryIndex> index =
      core::ReadHyperTextBlock(file, contents->hypertext_offset, file.Size() - core::kTrailerSize);
  ASSERT_TRUE(index);
  ASSERT_FALSE(index->records.empty());
  for (int k = 1; k <= static_cast<int>(index->records.size()); ++k) {
    const core::EntryRecord& record = index->records[static_cast<size_t>(k - 1)];
    if (kCommandEntries.count(record.button)) continue;
    auto lines = std::make_unique<core::EntryLines>();
    core::ReadEntryText(file, *index, k, *lines);
    EXPECT_FALSE(hypertext::IsCommandEntry(*lines, record.line_count)) << record.button << " is a command entry";

    testkit::ScriptedScreen screen;
    std::vector<std::string> played;
    screen.services.play_voice = [&](platform::Console&, const std::string& p) { played.push_back("#V" + p); };
    screen.services.play_music = [&](platform::Console&, const std::string& p) { played.push_back("#P" + p); };
    screen.services.swap_hooks.run = [&](const std::vector<std::string>& argv) {
      played.push_back("#Z" + argv.back());
      return 0;
    };
    screen.term.Keys({' '});
    const uint64_t start = screen.clock.NowMs();
    hypertext::ShowIndexedEntry(screen.con, file, *index, k, hypertext::ShownBy::kViewer);
    EXPECT_EQ(played, std::vector<std::string>{}) << record.button;
    EXPECT_EQ(screen.term.suspends(), 0) << record.button;
    EXPECT_EQ(screen.clock.NowMs(), start) << record.button << " waited";
    // The box, drawn in the database's colours around the entry's text, waited for the key.
    ASSERT_EQ(screen.term.at_reads().size(), 1u) << record.button;
    const tui::Rect box = hypertext::EntryBoxRect(hypertext::ShownLineCount(*lines, record.line_count), record.width);
    EXPECT_EQ(screen.term.at_reads()[0].at(box.left, box.top).ch, 0xC9) << record.button;
  }
}

}  // namespace
