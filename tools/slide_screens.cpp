#include "slide_screens.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "editor/front_end.h"
#include "hyperutil/utility.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "shell/main_menu.h"
#include "shell/startup_screens.h"
#include "tui/draw.h"

namespace scv::tools {

using platform::Attr;
using platform::CellBuffer;
using platform::Console;

namespace {

// The beginning of an owner's guide, with its buttons marked, for the editor's slide.
void WriteSampleDocument(const std::string& name) {
  std::ofstream out(name, std::ios::binary);
  out << "                    TIDEWATER RG-40 DIGITAL RAIN GAUGE\r\n"
         "                            Owner's Guide\r\n"
         "\r\n"
         " Thank you for choosing the Tidewater RG-40. This guide shows you how to set\r\n"
         " up the gauge, read it, and keep it accurate for many seasons. Words marked\r\n"
         " as buttons explain themselves: move to the line and press H to see more.\r\n"
         "\r\n"
         " CONTENTS\r\n"
         "\r\n"
         "   1. What is in the box\r\n"
         "   2. Choosing a place for the |Collector|\r\n"
         "   3. Setting up the display\r\n"
         "   4. Reading the display\r\n"
         "   5. Care and |Calibration|\r\n"
         "   6. If something goes wrong\r\n"
         "   7. |Warranty| and service\r\n";
}

}  // namespace

const std::vector<SlideScreen>& SlideScreens() {
  // One row a slide. The programs are built from the list in src/slides/CMakeLists.txt, which names
  // the same programs.
  static const std::vector<SlideScreen> slides = {
      {"scrslide-title", SlideKind::kTitle, "one file that explains itself",
       [](Console& con, CaptureTerminal&) { DrawTitlePicture(con); }},
      {"scrslide-menu", SlideKind::kPlain, "Scrivona Ver 1.1",
       [](Console& con, CaptureTerminal&) {
         int current = 1;
         shell::MainMenuTurn(con, current, shell::StandardPickActions());
       }},
      // The form of the first document, filled in, after the menu screen was defined.
      {"scrslide-multi", SlideKind::kPlain, "COMPILE  MULTIPLE  TEXT  FILES",
       [](Console& con, CaptureTerminal& keys) {
         keys.Type("GUIDES\rTidewater Owner's Guides");
         keys.Keys({platform::kKeyF10});
         keys.Type("guide.txt\rThe Owner's Guide");
         shell::CompileMultiplePick(con);
       }},
      // A short document open in the editor, its help menu over it.
      {"scrslide-editor", SlideKind::kPlain, "Help Menu",
       [](Console& con, CaptureTerminal& keys) {
         WriteSampleDocument("guide.txt");
         keys.Type("guide.txt\r");
         keys.Keys({platform::kKeyF1});
         editor::StatusClock clock;
         shell::EditTextPick(con, clock);
       }},
      // The utility asks for the database, a name half typed.
      {"scrslide-hyper-name", SlideKind::kPlain, "Enter name of HYPERTEXT file.",
       [](Console& con, CaptureTerminal& keys) {
         keys.Type("guide");
         hyperutil::HyperTextUtility(con);
       }},
      // A new entry being written in the EntryForm.
      {"scrslide-hyper-form", SlideKind::kPlain, "Button Word : ",
       [](Console& con, CaptureTerminal& keys) {
         keys.Type("guide\rA\r");
         keys.Type("Bubble level\r");
         keys.Type("The bubble on the bracket shows when the collector\r");
         keys.Type("stands level. Loosen the two screws, tilt the funnel\r");
         keys.Type("until the bubble sits inside its ring, and tighten\r");
         keys.Type("them again. A gauge that leans catches too little.");
         hyperutil::HyperTextUtility(con);
       }},
  };
  return slides;
}

CellBuffer RenderSlide(const SlideScreen& slide) {
  // In a directory of its own, empty, so that what a screen lists or leaves behind (a work file, say)
  // is the same in every build and stays nowhere.
  namespace fs = std::filesystem;
  std::string scratch = (fs::temp_directory_path() / "scv-slide-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr)
    throw fs::filesystem_error("no scratch directory", std::error_code(errno, std::generic_category()));
  const fs::path home = fs::current_path();
  fs::current_path(scratch);
  CaptureConsole capture;
  try {
    slide.show(capture.con, capture.term);
  } catch (const ScreenComplete&) {
  }
  fs::current_path(home);
  fs::remove_all(scratch);
  return capture.term.captured() ? *capture.term.captured() : capture.con.screen();
}

std::string PictureFault(const SlideScreen& slide, const CellBuffer& picture) {
  bool shown = false;
  for (int row = 1; row <= platform::kRows && !shown; ++row)
    shown = picture.RowText(row).find(slide.landmark) != std::string::npos;
  if (!shown) return std::string(slide.program) + " does not show \"" + std::string(slide.landmark) + "\"";
  if (slide.kind == SlideKind::kTitle) {
    for (uint8_t byte : picture.ToBytes())
      if (byte == 26) return std::string(slide.program) + " holds the end mark 26 in its picture";
  }
  return {};
}

void DrawTitlePicture(Console& con) {
  const uint8_t sky = Attr(platform::kWhite, platform::kBlue);
  const uint8_t paper = Attr(platform::kBlack, platform::kLightGray);
  const uint8_t ink = Attr(platform::kYellow, platform::kBlue);
  const uint8_t shadow = Attr(platform::kBlack, platform::kBlack);
  const uint8_t entry = Attr(platform::kBlack, platform::kCyan);
  con.screen().Fill({' ', sky});

  // The name, its blocks in yellow and their shade as a dark shadow.
  const std::vector<std::string> name = shell::TitleLettering();
  const int name_col = (platform::kCols - static_cast<int>(name.front().size())) / 2 + 1;
  for (size_t r = 0; r < name.size(); ++r) {
    for (size_t c = 0; c < name[r].size(); ++c) {
      const uint8_t ch = static_cast<uint8_t>(name[r][c]);
      if (ch == ' ') continue;
      con.screen().at(name_col + static_cast<int>(c), 2 + static_cast<int>(r)) = {
          ch, ch == 219 ? ink : Attr(platform::kBlack, platform::kBlue)};
    }
  }

  // The author's text: a sheet with its buttons marked between bars, casting a shadow.
  tui::FillRect(con, {6, 12, 31, 22}, ' ', shadow);
  tui::FillRect(con, {5, 11, 30, 21}, ' ', paper);
  const char* const sheet[] = {" GUIDE.TXT",
                               "",
                               " Welcome to the guide.",
                               " Press H: pick a word",
                               " marked as a |button|",
                               " to read more about it.",
                               "",
                               " Chapter 1  |Setting up|",
                               " Chapter 2  |Reading|",
                               " Chapter 3  |Care|"};
  for (int i = 0; i < 10; ++i) tui::WriteAt(con, 5, 11 + i, sheet[i], paper);
  tui::WriteAt(con, 6, 12, std::string(9, static_cast<char>(196)), paper);

  // Compiling turns it into a program.
  tui::WriteCentered(con, 32, 46, 15, "compile", ink);
  tui::WriteAt(con, 33, 16, std::string(12, static_cast<char>(205)) + static_cast<char>(16), ink);
  tui::WriteCentered(con, 32, 46, 17, "GUIDE.EXE", sky);

  // The reader's screen: the same words, the button lit, its explanation open over the text, and the
  // information bar below.
  const tui::Rect screen{48, 11, 76, 21};
  tui::FillRect(con, screen, ' ', ink);
  tui::DrawFrame(con, screen, tui::Border::kDouble, Attr(platform::kLightCyan, platform::kBlue));
  tui::WriteAt(con, 49, 12, " Welcome to the guide.", ink);
  tui::WriteAt(con, 49, 13, " Press H: pick a word", ink);
  tui::WriteAt(con, 49, 14, " marked as a", ink);
  tui::WriteAt(con, 61, 14, " button ", paper);
  tui::WriteAt(con, 49, 15, " to read more about it.", ink);
  const tui::Rect box{53, 16, 74, 19};
  tui::FillRect(con, box, ' ', entry);
  tui::DrawFrame(con, box, tui::Border::kDouble, entry);
  tui::WriteAt(con, 55, 17, "A button opens its", entry);
  tui::WriteAt(con, 55, 18, "own explanation.", entry);
  tui::WriteAt(con, 49, 20, tui::PadTo(" 1/42  <H>yperT  <Q>uit", 27), paper);

  tui::WriteCentered(con, 1, platform::kCols, 23,
                     "Write it, mark its buttons, compile it: one file that explains itself.", sky);
}

std::array<uint8_t, 256 * 3> SlideGlyphTable() {
  std::array<uint8_t, 256 * 3> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = byte == 0 ? U' ' : platform::Cp437ToUnicode(static_cast<uint8_t>(byte));
    const std::string utf8 = platform::EncodeUtf8(glyph);
    for (size_t i = 0; i < utf8.size() && i < 3; ++i)
      table[static_cast<size_t>(byte) * 3 + i] = static_cast<uint8_t>(utf8[i]);
  }
  return table;
}

}  // namespace scv::tools
