/*
 * Draws the start-up screens on the console: the check of the program's own file, the maker's logo
 * and the product's title. The big names come from letter patterns that BlockLettering joins into
 * rows of character bytes, placed on the screen or on an off-screen page. SelfVerification hands
 * its verdict to the caller, MakerLogoScreen returns as soon as it has drawn, and TitleLogoScreen
 * slides in the page from TitlePage and then waits.
 */
#include "shell/startup_screens.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "core/exe_layout.h"
#include "dialogs/dialogs.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::shell {
namespace {

using platform::Attr;
using platform::CellBuffer;
using tui::Border;
using tui::Rect;

// Codes of code page 437, not Unicode. All lie above 127, so they are cast to char to go into a
// string as one byte per cell.
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kLightShade = 176;
constexpr uint8_t kDarkShade = 178;
constexpr uint8_t kUpperHalf = 223;
constexpr uint8_t kLeftHalf = 221;

// A block letter: rows of equal width, '#' where the letter is solid.
using Glyph = std::vector<std::string_view>;

// Lays out letters side by side with `gap` blank columns between them and casts the light-shade shadow
// one cell down and to the right of every solid cell that does not fall on another solid cell. The
// result is one row longer and one column wider than the letters, in bytes of code page 437.
std::vector<std::string> BlockLettering(const std::vector<Glyph>& letters, int gap) {
  // Needs at least one letter, and none shorter than the first, which alone sets how many rows are
  // read from each.
  size_t height = letters.front().size();
  std::vector<std::string> solid(height);
  for (size_t i = 0; i < letters.size(); ++i) {
    for (size_t r = 0; r < height; ++r) {
      if (i > 0) solid[r].append(static_cast<size_t>(gap), ' ');
      solid[r] += letters[i][r];
    }
  }
  // The extra column and row hold the shadow of the last column and row. Eight maker's letters of
  // 6 columns with 7 gaps make 55, so the width is 56.
  size_t width = solid.front().size() + 1;
  std::vector<std::string> out(height + 1, std::string(width, ' '));
  for (size_t r = 0; r < height; ++r)
    for (size_t c = 0; c + 1 < width; ++c)
      if (solid[r][c] == '#') out[r + 1][c + 1] = static_cast<char>(kLightShade);
  // Blocks go in after the shadows and overwrite them; in the other order shadows would eat into
  // the letters.
  for (size_t r = 0; r < height; ++r)
    for (size_t c = 0; c + 1 < width; ++c)
      if (solid[r][c] == '#') out[r][c] = static_cast<char>(kFullBlock);
  return out;
}

// The maker's name, five rows high.
std::vector<std::string> MakerLettering() {
  const Glyph h = {"##  ##", "##  ##", "######", "##  ##", "##  ##"};
  const Glyph a = {" #### ", "##  ##", "######", "##  ##", "##  ##"};
  const Glyph l = {"##    ", "##    ", "##    ", "##    ", "######"};
  const Glyph v = {"##  ##", "##  ##", "##  ##", " #### ", "  ##  "};
  const Glyph o = {" #### ", "##  ##", "##  ##", "##  ##", " #### "};
  const Glyph r = {"##### ", "##  ##", "##### ", "## ## ", "##  ##"};
  const Glyph i = {"######", "  ##  ", "  ##  ", "  ##  ", "######"};
  const Glyph n = {"##  ##", "### ##", "######", "## ###", "##  ##"};
  return BlockLettering({h, a, l, v, o, r, i, n}, 1);
}

constexpr std::array<std::string_view, 5> kContactLines = {
    "Halvorin Text Systems", "41 Quarry Lane, Suite 3",    "Brookfield, OR 97999",
    "Voice  (555) 013-4477", "Support BBS (555) 013-4478",
};

// What falls outside a window's border is cut, so a long file name never runs over the frame.
std::string FitInside(const std::string& text, const Rect& window) {
  // The two border columns come off: a window over columns 20 to 60 keeps 39 characters. Without
  // the floor of 0, a negative width cast to size_t would be huge and cut nothing.
  return text.substr(0, static_cast<size_t>(std::max(window.width() - 2, 0)));
}

void CenterOnPage(CellBuffer& page, int row, std::string_view text, uint8_t attr) {
  tui::WriteCentered(page, 1, platform::kCols, row, text, attr);
}

}  // namespace

std::vector<std::string> TitleLettering() {
  const Glyph s = {" ###### ", "##    ##", "##      ", " ###### ", "      ##", "##    ##", " ###### "};
  const Glyph c = {" ###### ", "##    ##", "##      ", "##      ", "##      ", "##    ##", " ###### "};
  const Glyph r = {"####### ", "##    ##", "##    ##", "####### ", "##  ##  ", "##   ## ", "##    ##"};
  const Glyph i = {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "######"};
  const Glyph v = {"##    ##", "##    ##", "##    ##", "##    ##", " ##  ## ", "  ####  ", "   ##   "};
  const Glyph o = {" ###### ", "##    ##", "##    ##", "##    ##", "##    ##", "##    ##", " ###### "};
  const Glyph n = {"##    ##", "###   ##", "####  ##", "## ## ##", "##  ####", "##   ###", "##    ##"};
  const Glyph a = {"   ##   ", "  ####  ", " ##  ## ", "##    ##", "########", "##    ##", "##    ##"};
  // Seven letters of 8 columns, one of 6, seven gaps and the shadow column: 56 + 6 + 7 + 1 = 70.
  return BlockLettering({s, c, r, i, v, o, n, a}, 1);
}

// The name stands for up to a second before the file is read, and the verdict for up to another.
// An IoError from the check skips the restoring lines at the end, so the caller has to tidy the
// screen.
bool SelfVerification(Console& con, const std::string& own_path) {
  const uint8_t box = Attr(platform::kYellow, platform::kBlue);
  const std::string base = ProgramBaseName(own_path);
  tui::ClearScreen(con);
  const Rect rect{20, 10, 60, 14};
  {
    tui::Window window(con, rect, Border::kDouble, box);
    tui::WriteCentered(con, rect.left, rect.right, 11, "Performing Virus check on ", box);
    tui::WriteCentered(con, rect.left, rect.right, 12, FitInside(base, rect), box);
    dialogs::WaitKeyOrTime(con, 1000);
    if (!core::CheckIntegrity(own_path)) {
      // The check window goes first so that nothing of it shows around the warning. This path
      // returns without the clearing done below.
      window.Remove();
      dialogs::SelfVerificationWarning(con, base);
      return false;
    }
    tui::WriteCentered(con, rect.left, rect.right, 13, "Passed.. program clear.", box);
    dialogs::WaitKeyOrTime(con, 1000);
  }
  con.set_text_attr(Attr(platform::kLightGray, platform::kBlack));
  tui::ClearScreen(con);
  con.ShowCursor(true);
  return true;
}

void MakerLogoScreen(Console& con) {
  con.set_text_attr(Attr(platform::kWhite, platform::kBlue));
  tui::ClearScreen(con);
  tui::FillRect(con, {1, 1, platform::kCols, platform::kRows}, kDarkShade, Attr(platform::kBlue, platform::kBlack));

  // The name panel and its deep shadow.
  const uint8_t name_attr = Attr(platform::kWhite, platform::kRed);
  const Rect name_panel{8, 4, 71, 14};
  tui::FillRect(con, name_panel, ' ', name_attr);
  tui::DrawFrame(con, name_panel, Border::kDouble, name_attr);
  const uint8_t black = Attr(platform::kBlack, platform::kBlack);
  // The shadow starts one row below the panel's top and two columns in from its left. Black on
  // black hides whatever character a cell holds.
  tui::PaintRect(con, {72, 5, 73, 15}, black);
  tui::PaintRect(con, {10, 15, 73, 15}, black);
  const std::vector<std::string> name = MakerLettering();
  const int name_width = static_cast<int>(name.front().size());
  // Centres the lettering between the borders: 62 columns less 56 leave 6, so it starts at column
  // 8 + 1 + 3 = 12. Likewise (9 - 6) / 2 = 1 puts it on row 6.
  const int name_col = name_panel.left + 1 + (name_panel.width() - 2 - name_width) / 2;
  const int name_row = name_panel.top + 1 + (name_panel.height() - 2 - static_cast<int>(name.size())) / 2;
  for (size_t r = 0; r < name.size(); ++r)
    tui::WriteAt(con, name_col, name_row + static_cast<int>(r), name[r], name_attr);

  // The contact panel and its half-cell shadow, the blue behind showing through the other half.
  const uint8_t contact_attr = Attr(platform::kBlack, platform::kCyan);
  const Rect contact_panel{25, 17, 53, 23};
  tui::FillRect(con, contact_panel, ' ', contact_attr);
  tui::DrawFrame(con, contact_panel, Border::kDouble, contact_attr);
  const uint8_t half_shadow = Attr(platform::kBlack, platform::kBlue);
  // The foreground fills the upper or left half of these characters, so the black half lies
  // against the panel. This strip includes the corner cell.
  tui::FillRect(con, {26, 24, 54, 24}, kUpperHalf, half_shadow);
  tui::FillRect(con, {54, 19, 54, 23}, kLeftHalf, half_shadow);
  for (size_t i = 0; i < kContactLines.size(); ++i)
    tui::WriteCentered(con, contact_panel.left + 1, contact_panel.right - 1,
                       contact_panel.top + 1 + static_cast<int>(i), kContactLines[i], contact_attr);
}

CellBuffer TitlePage() {
  const uint8_t attr = Attr(platform::kWhite, platform::kBlue);
  CellBuffer page;
  page.Fill({' ', attr});
  const std::vector<std::string> title = TitleLettering();
  for (size_t r = 0; r < title.size(); ++r) CenterOnPage(page, 5 + static_cast<int>(r), title[r], attr);
  CenterOnPage(page, 14, "T H E   E X E C U T A B L E   T E X T   A U T H O R I N G   S Y S T E M", attr);
  CenterOnPage(page, 16, "Version 1.1", attr);
  CenterOnPage(page, 18, "Copyright (c) Halvorin Text Systems.  All rights reserved.", attr);
  // The brand's underline, with its trade mark at the end.
  tui::WriteAt(page, 4, 21, std::string(72, static_cast<char>(kUpperHalf)), attr);
  tui::WriteAt(page, 77, 21, "tm", attr);
  return page;
}

void TitleLogoScreen(Console& con, const SlideHook& on_step) {
  con.ShowCursor(false);
  const CellBuffer page = TitlePage();
  for (int step = 1; step <= platform::kCols; ++step) {
    // The page's leading columns are copied so that they end at the right edge: step 1 fills
    // column 80, step 80 starts at column 1. Each copy covers the one before, so nothing needs
    // erasing.
    tui::CopyColumns(con, page, 1, step, platform::kCols + 1 - step);
    // Calling an empty std::function would throw. The hook runs before the delay, so it sees step
    // 1 before any pause.
    if (on_step) on_step(step, con.screen());
    con.Delay(5);
  }
  // The cursor is still hidden on return, so whoever needs it next has to show it.
  dialogs::WaitKeyOrTime(con, 10000);
}

}  // namespace scv::shell
