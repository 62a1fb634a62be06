/*
 * Runs the whole viewer on real files in a scratch directory and checks the screens and the exit
 * code. BuildFile packs texts behind a made-up program image into GUIDE.EXE, and a Rig points a
 * scripted screen and a ViewerSetup at that path. Keys or a pause are queued before Run, because
 * RunViewer returns only when the session is over; the screens captured at the reads are compared
 * afterwards. A test that patches the header must also append a new trailer, or the integrity
 * check would end the run first.
 */
#include "viewer/startup.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "platform/exit_codes.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/screen.h"
#include "tui/draw.h"

namespace scv::viewer {
namespace {

using namespace platform;
using testkit::ScratchDir;

// Stands in for the viewer's own program bytes in front of the documents.
std::vector<uint8_t> FakeImage() {
  // The tests also write the length 3000 out as the place where the header starts, as in
  // Corrupt(path, 3010), so they must change together.
  std::vector<uint8_t> image(3000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  return image;
}

struct Doc {
  std::string pick;
  std::string text;
};

// Packs the texts in the order given and returns the path of the result. The name GUIDE.EXE is
// fixed, and the warning test expects GUIDE in its message. A failed build is recorded as a test
// failure, but the path is still returned.
std::string BuildFile(const ScratchDir& dir, const std::vector<Doc>& docs, const std::string& hypertext = "",
                      const core::MenuHeader& menu = {}) {
  static const std::vector<uint8_t> image = FakeImage();
  core::ExeTextInput input;
  input.viewer_image = image;
  input.menu = menu;
  for (size_t i = 0; i < docs.size(); ++i) {
    core::DocumentSource source;
    source.text_path = dir.Write("doc" + std::to_string(i) + ".txt", docs[i].text);
    source.entry.menu_pick = docs[i].pick;
    source.entry.colors.text = kLightGray;
    source.entry.colors.bar_text = kBlack;
    source.entry.colors.bar_background = kCyan;
    input.documents.push_back(source);
  }
  if (!hypertext.empty()) input.hypertext_path = dir.Write("help.hyp", hypertext);
  const std::string out = dir.Path("GUIDE.EXE");
  std::string reported;
  EXPECT_TRUE(core::WriteExeTextFile(out, input, [&](const std::string& m) { reported = m; })) << reported;
  return out;
}

// RunViewer takes the own path and the memory figure from the services, so both are set there. The
// default of 500000 lies above the limit of 62999. setup.integrity stays null, which makes
// RunViewer begin the check itself.
struct Rig : testkit::ScriptedScreen {
  ViewerSetup setup;

  Rig(const std::string& path, uint64_t memory = 500000) {
    services.own_path = path;
    services.largest_free_block = [memory] { return memory; };
    setup.own_image_length = static_cast<uint32_t>(FakeImage().size());
  }
  int Run() { return RunViewer(con, setup); }
  const CellBuffer& Read(size_t i) const { return term.at_reads().at(i); }
};

// Flips a single bit, 0x20, so the file keeps its length. Reading the byte moves the position on,
// hence the second seek before the put.
void Corrupt(const std::string& path, long at) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(at);
  const char c = static_cast<char>(f.get() ^ 0x20);
  f.seekp(at);
  f.put(c);
}

TEST(Startup, OneDocumentGoesStraightToItAndEndsOrderly) {
  ScratchDir dir;
  Rig rig(BuildFile(dir, {{"", "First line\r\nSecond line\r\n"}}));
  rig.term.Keys({kKeyPgDn, 'q'});
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_EQ(rig.Read(0).RowText(1), tui::PadTo("First line", 80));
  EXPECT_EQ(rig.Read(0).Text(1, 25, 10), " Top= 1/2 ");
  EXPECT_EQ(rig.Read(0).at(1, 25).attr, Attr(kBlack, kCyan));
  EXPECT_FALSE(rig.Read(0).Text(1, 25, 80).find("Enter to Choose") != std::string::npos);
  // After Q: the screen cleared in the normal colours, the cursor back.
  EXPECT_EQ(rig.term.shown().RowText(1), std::string(80, ' '));
  EXPECT_EQ(rig.term.shown().at(1, 25).attr, Attr(kLightGray, kBlack));
  EXPECT_TRUE(rig.term.cursor().visible);
  EXPECT_EQ(rig.term.keys_left(), 0u);
}

TEST(Startup, DamagedFileShowsTheWarningAndEndsWithItsCode) {
  ScratchDir dir;
  const std::string path = BuildFile(dir, {{"", "Some text\r\n"}});
  Corrupt(path, 3010);
  for (uint64_t memory : {uint64_t{500000}, uint64_t{100}}) {  // the check of the file comes first
    Rig rig(path, memory);
    rig.term.Pause(20000);  // no key: the warning leaves after ten seconds
    const uint64_t start = rig.clock.NowMs();
    EXPECT_EQ(rig.Run(), platform::kExitIntegrityFailed);
    ASSERT_EQ(rig.term.at_reads().size(), 1u);
    const CellBuffer& w = rig.Read(0);
    EXPECT_EQ(w.at(10, 8).ch, tui::kDoubleTopLeft);
    EXPECT_EQ(w.at(70, 15).ch, tui::kDoubleBottomRight);
    EXPECT_EQ(w.at(10, 8).attr, Attr(kWhite, kRed));
    EXPECT_EQ(w.Text(34, 8, 12), " WARNING!!! ");
    EXPECT_EQ(w.at(34, 8).attr, Attr(kYellow, kRed));
    EXPECT_EQ(w.Text(14, 10, 45), "GUIDE has failed the self-verification test!!");
    EXPECT_EQ(w.Text(14, 11, 52), "The program may have been accidentally corrupted, or");
    EXPECT_EQ(w.Text(14, 12, 46), "it may have been infected by a computer virus.");
    EXPECT_EQ(w.Text(14, 13, 52), "Please run your Anti-virus program to check your PC.");
    EXPECT_EQ(w.at(14, 13).attr, Attr(kYellow, kRed));
    EXPECT_TRUE(rig.term.cursor().visible);
    const uint64_t waited = rig.clock.NowMs() - start;
    EXPECT_GE(waited, 10000u);
    EXPECT_LE(waited, 10200u);
    EXPECT_EQ(rig.term.shown().at(40, 10).ch, ' ');  // the window is gone again
  }
  {  // a key ends the wait early
    Rig rig(path);
    rig.term.Keys({'x'});
    EXPECT_EQ(rig.Run(), platform::kExitIntegrityFailed);
    EXPECT_EQ(rig.term.keys_left(), 0u);
  }
}

TEST(Startup, MemoryThresholds) {
  ScratchDir dir;
  const std::string path = BuildFile(dir, {{"", "Text\r\n"}});
  // The limit is exclusive: 62999 is refused and 63000 is the first figure to pass, both here and
  // in the full runs below.
  EXPECT_FALSE(EnoughMemory(39999));
  EXPECT_FALSE(EnoughMemory(62999));
  EXPECT_TRUE(EnoughMemory(63000));
  for (int64_t memory : {int64_t{0}, int64_t{39999}, int64_t{62999}}) {
    Rig rig(path, memory);
    rig.term.Keys({kKeyEnter});
    EXPECT_EQ(rig.Run(), platform::kExitNoMemory);
    ASSERT_EQ(rig.term.at_reads().size(), 1u) << memory;
    const std::string row19 = rig.Read(0).RowText(19);
    EXPECT_NE(row19.find(kInsufficientMemory), std::string::npos) << row19;
    EXPECT_EQ(rig.term.shown().RowText(19), std::string(80, ' '));
    EXPECT_TRUE(rig.term.cursor().visible);
  }
  Rig rig(path, 63000);
  rig.term.Keys({'q'});
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_EQ(rig.Read(0).RowText(1), tui::PadTo("Text", 80));
}

// The expected code shows that ReadExeText refuses these files: a stream refused later, in
// OpenDocument, brings the same message but leaves RunViewer's exit code at kExitDone.
TEST(Startup, ABadHeaderOrStreamIsRefusedWithAMessage) {
  ScratchDir dir;
  struct Case {
    const char* what;
    long at;  // bytes after the image; the file is then given a fresh trailer
    uint8_t value;
  };
  // The leading 1 skips the count byte, and the rest points into the first entry. Byte 3 of the
  // stream offset at 56 is its highest, so 0x7F puts the start at 0x7F000000 or beyond. Byte 1 of
  // the length at 60, set to 0xF0, makes it at least 0xF000, or 61440 bytes.
  const Case cases[] = {
      {"no documents", 0, 0},
      {"stream offset beyond the file", 1 + 56 + 3, 0x7F},
      {"stream longer than the file", 1 + 60 + 1, 0xF0},
  };
  for (const Case& c : cases) {
    const std::string path = BuildFile(dir, {{"", "Text\r\n"}});
    std::vector<uint8_t> bytes = testkit::ReadFileBytes(path);
    // The old trailer comes off first, since the new sum must cover the patched bytes and nothing
    // else. With a matching sum the integrity check passes and the run gets as far as the header.
    bytes.resize(bytes.size() - core::kTrailerSize);
    bytes[3000 + static_cast<size_t>(c.at)] = c.value;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
    for (uint8_t b : core::MakeTrailer(crc)) bytes.push_back(b);
    dir.Write("GUIDE.EXE", bytes);

    Rig rig(path);
    rig.term.Keys({kKeyEnter});
    EXPECT_EQ(rig.Run(), platform::kExitDamagedFile) << c.what;
    ASSERT_EQ(rig.term.at_reads().size(), 1u) << c.what;
    EXPECT_NE(rig.Read(0).RowText(19).find(kDamagedFile), std::string::npos) << c.what;
  }
}

// The lookup must get the own file still open and the offset taken from the header: reading there
// has to give back the very bytes packed as the block.
TEST(Startup, HyperTextViewerHandsTheBlockOffsetToTheLookup) {
  ScratchDir dir;
  const std::string block = "HYPERTEXT-BLOCK-BYTES";
  const std::string path = BuildFile(dir, {{"", "See |Index| here\r\n"}}, block);
  Rig rig(path);
  rig.setup.variant = Variant::kHyperText;
  std::string found;
  rig.setup.hypertext_lookup = [&](Console&, File& own, uint32_t offset, const ButtonList& buttons) {
    std::string bytes(block.size(), '\0');
    own.Seek(offset);
    own.ReadExact(bytes.data(), bytes.size());
    found = bytes + " " + buttons.last;
  };
  rig.term.Keys({'h', 'q'});
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_EQ(found, block + " Index");
  EXPECT_EQ(rig.Read(0).RowText(1).substr(0, 17), "See  Index  here ");
}

TEST(Startup, ColoursBeyondTheirRangeShowInTheirLowBits) {
  // A file list stores colours as written, 255 included: the screen takes what the display would, the
  // low four bits of a text colour and the low three of a background.
  ScratchDir dir;
  core::MenuHeader menu;
  menu.title = "Menu";
  menu.title_color = 0xF1;       // blue
  menu.title_background = 0xFA;  // green
  menu.fill_color = 0x7C;        // light red
  menu.fill_background = 0xFF;   // light grey
  menu.fill_char = 176;
  const std::string path = BuildFile(dir, {{"First", "Some text\r\n"}, {"Second", "More\r\n"}}, "", menu);
  std::vector<uint8_t> bytes = testkit::ReadFileBytes(path);
  platform::File file(path, File::Mode::kRead);
  const auto contents = core::ReadExeText(file, 3000, false);
  ASSERT_TRUE(contents);
  // Document 1's four colours, then a fresh trailer.
  const size_t colours = contents->doc_table_offset + 63;
  // The order is text, text background, bar text, bar background. Masked, 0xFE gives 14, yellow;
  // 0x3C gives 4, red; 0x9F gives 15, white; and 0xFF as a background gives 7, light grey.
  const uint8_t values[] = {0xFE, 0x3C, 0x9F, 0xFF};
  std::copy(std::begin(values), std::end(values), bytes.begin() + static_cast<long>(colours));
  bytes.resize(bytes.size() - core::kTrailerSize);
  const uint32_t crc =
      static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
  for (uint8_t b : core::MakeTrailer(crc)) bytes.push_back(b);
  dir.Write("GUIDE.EXE", bytes);

  Rig rig(path);
  // Enter opens the first pick, q returns to the menu and Esc leaves it, so read 0 sees the menu
  // and read 1 the document.
  rig.term.Keys({kKeyEnter, 'q', kKeyEsc});
  EXPECT_EQ(rig.Run(), 0);
  const CellBuffer& shown_menu = rig.Read(0);
  EXPECT_EQ(shown_menu.at(2, 2).attr, Attr(kBlue, kGreen));
  EXPECT_EQ(shown_menu.at(1, 12).attr, Attr(kLightRed, kLightGray));
  const CellBuffer& document = rig.Read(1);
  EXPECT_EQ(document.RowText(1).substr(0, 9), "Some text");
  EXPECT_EQ(document.at(1, 1).attr, Attr(kYellow, kRed));
  EXPECT_EQ(document.at(1, 25).attr, Attr(kWhite, kLightGray));
}

// The directories go, then only the last extension: my.guide.exe gives my.guide. A dot in a
// directory's name does not count, nor does one that begins the name, so .hidden stays whole.
TEST(Startup, ProgramBaseName) {
  EXPECT_EQ(ProgramBaseName("/home/ann/docs/GUIDE.EXE"), "GUIDE");
  EXPECT_EQ(ProgramBaseName("guide"), "guide");
  EXPECT_EQ(ProgramBaseName("/a.b/my.guide.exe"), "my.guide");
  EXPECT_EQ(ProgramBaseName("/x/.hidden"), ".hidden");
}

}  // namespace
}  // namespace scv::viewer
