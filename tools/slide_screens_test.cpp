// Each slide program shows the screen it is a picture of: its image is the screen as the program's
// own code draws it today. A screen that changed without its slide, or a slide whose picture lost
// its landmark, fails here.
#include "slide_screens.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "shell/main_menu.h"
#include "testkit/files.h"
#include "testkit/golden.h"
#include "testkit/screen.h"

namespace scv::tools {
namespace {

constexpr size_t kImageAt = 2048;

class SlidePicture : public ::testing::TestWithParam<SlideScreen> {};

TEST_P(SlidePicture, IsTheScreenItShows) {
  const SlideScreen& slide = GetParam();
  const platform::CellBuffer picture = RenderSlide(slide);
  EXPECT_EQ(PictureFault(slide, picture), "");

  const std::vector<uint8_t> program =
      testkit::ReadFileBytes(std::string(SCV_BIN_DIR) + "/" + std::string(slide.program));
  ASSERT_GE(program.size(), kImageAt + kScreenBytes) << slide.program << " was not built";
  const ScreenImage image = picture.ToBytes();
  for (int row = 1; row <= platform::kRows; ++row) {
    const size_t at = kImageAt + static_cast<size_t>(row - 1) * platform::kCols * 2;
    EXPECT_TRUE(std::equal(program.begin() + static_cast<long>(at),
                           program.begin() + static_cast<long>(at) + platform::kCols * 2,
                           image.begin() + static_cast<long>(at - kImageAt)))
        << slide.program << ", row " << row << " shows now: " << platform::Cp437ToUtf8(picture.RowText(row));
  }
}

INSTANTIATE_TEST_SUITE_P(Slides, SlidePicture, ::testing::ValuesIn(SlideScreens()),
                         [](const ::testing::TestParamInfo<SlideScreen>& info) {
                           std::string name(info.param.program);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The picture is taken where the screen waits for its author, before any window gives back what it
// covered: the menu slide is the main menu exactly as the author first sees it.
TEST(SlideCapture, TakesTheScreenWhereItWaits) {
  const SlideScreen* menu = nullptr;
  for (const SlideScreen& slide : SlideScreens())
    if (slide.program == "scrslide-menu") menu = &slide;
  ASSERT_NE(menu, nullptr);
  testkit::ScriptedScreen rig;
  rig.term.Keys({'q'});
  int current = 1;
  shell::MainMenuTurn(rig.con, current, shell::StandardPickActions());
  ASSERT_FALSE(rig.term.at_reads().empty());
  EXPECT_EQ(RenderSlide(*menu), rig.term.at_reads().front());
}

// The title picture's author's text and reader's screen tell the H key as the viewer has it: H offers
// the buttons on the screen, to pick one and read its explanation.
TEST(TitlePicture, TellsWhatTheHKeyDoes) {
  const SlideScreen* title = nullptr;
  for (const SlideScreen& slide : SlideScreens())
    if (slide.kind == SlideKind::kTitle) title = &slide;
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(testkit::ScreenBlockIs(RenderSlide(*title), 5, 11, R"(
 GUIDE.TXT                                 ╔═══════════════════════════╗
 ─────────                                 ║ Welcome to the guide.     ║
 Welcome to the guide.                     ║ Press H: pick a word      ║
 Press H: pick a word                      ║ marked as a button        ║
 marked as a |button|          compile     ║ to read more about it.    ║
 to read more about it.     ════════════►  ║    ╔════════════════════╗ ║
                              GUIDE.EXE    ║    ║ A button opens its ║ ║
 Chapter 1  |Setting up|                   ║    ║ own explanation.   ║ ║
 Chapter 2  |Reading|                      ║    ╚════════════════════╝ ║
 Chapter 3  |Care|                         ║ 1/42  <H>yperT  <Q>uit    ║
                                           ╚═══════════════════════════╝)"));
}

// The slide code's glyph table is the terminal's own code page 437: a blank for 0, the control
// pictures, UTF-8 of at most three bytes.
TEST(SlideGlyphs, AreTheCodePageGlyphsInUtf8) {
  const auto table = SlideGlyphTable();
  EXPECT_EQ(table[0], ' ');
  for (int byte = 1; byte < 256; ++byte) {
    const std::string utf8 = platform::EncodeUtf8(platform::Cp437ToUnicode(static_cast<uint8_t>(byte)));
    ASSERT_LE(utf8.size(), 3u);
    const std::string stored(reinterpret_cast<const char*>(&table[static_cast<size_t>(byte) * 3]), utf8.size());
    EXPECT_EQ(stored, utf8) << byte;
  }
}

}  // namespace
}  // namespace scv::tools
