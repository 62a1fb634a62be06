// The presenter's bytes fed to a terminal emulator: after every frame of a long run of random changes
// (scrolls, fills, single cells, colours), the emulator shows exactly the cells asked for, on every kind
// of terminal; and frames cost what they should.
#include "platform/presenter.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>

#include "platform/cp437.h"

namespace scv::platform {
namespace {

// ANSI colour numbers back to DOS ones.
constexpr int kDosOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class Emulator {
 public:
  Emulator(int cols, int rows) : cols_(cols), rows_(rows) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    Feed("\x1b[?7l");  // as the terminal backend sets it
  }
  ~Emulator() { vterm_free(vt_); }
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell At(int col, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  // The DOS colours a cell shows; -1 for the terminal's own.
  static int Index(const VTermColor& c, bool default_is_fg) {
    if (default_is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx >= 16) return -2;
    return kDosOf[c.indexed.idx & 7] + (c.indexed.idx & 8);
  }

 private:
  int cols_, rows_;
  VTerm* vt_;
  VTermScreen* screen_;
};

// What the emulator shows at a cell against what the cell asks for on a terminal with these traits.
testing::AssertionResult Shows(const Emulator& e, int col, int row, const Cell& want, const TerminalTraits& t) {
  const VTermScreenCell got = e.At(col, row);
  const int fg = want.attr & 15, bg = (want.attr >> 4) & 7;
  const bool unseen = t.colors <= 0 && (fg & 7) == bg && fg < 8;
  const bool blank = want.ch == ' ' || want.ch == 0 || unseen;
  const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
  if (glyph != (blank ? U' ' : Cp437ToUnicode(want.ch)))
    return testing::AssertionFailure() << "glyph U+" << std::hex << static_cast<int>(glyph) << " for byte " << std::dec
                                       << int{want.ch};
  if (t.colors <= 0) {
    if (got.attrs.reverse != (bg != 0) || (!blank && got.attrs.bold != (fg >= 8)))
      return testing::AssertionFailure() << "reverse/bold wrong for attribute " << int{want.attr};
    return testing::AssertionSuccess();
  }
  const VTermColor& shown_fg = got.attrs.reverse ? got.bg : got.fg;
  const VTermColor& shown_bg = got.attrs.reverse ? got.fg : got.bg;
  int got_bg = Emulator::Index(shown_bg, got.attrs.reverse);
  int got_fg = Emulator::Index(shown_fg, !got.attrs.reverse);
  if (got_fg >= 0 && got.attrs.bold) got_fg |= 8;
  if (got_bg != bg) return testing::AssertionFailure() << "background " << got_bg << " for " << bg;
  // A blank's foreground counts too: a block cursor on it shows it.
  if (got_fg != fg) return testing::AssertionFailure() << "foreground " << got_fg << " for " << fg;
  return testing::AssertionSuccess();
}

struct Kind {
  const char* name;
  TerminalTraits traits;
  int cols, rows, left, top;
};

TerminalTraits Traits(int colors, bool bce, bool shape = false) {
  TerminalTraits t;
  t.colors = colors;
  t.back_color_erase = bce;
  t.cursor_shape = shape;
  return t;
}

void PrintTo(const Kind& kind, std::ostream* os) {
  *os << kind.name;
}

class PresenterOn : public testing::TestWithParam<Kind> {};

// A screen made of rows of text, a bar and boxes, changed in the ways the programs change it.
void Change(CellBuffer& b, std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto attr = [&] { return Attr(pick(0, 15), pick(0, 7)); };
  switch (pick(0, 6)) {
    case 0: {  // a scroll of a run of rows by a few lines, with fresh text in the gap
      int top = pick(1, 20), bottom = pick(top + 2, 25), k = pick(1, 3) * (pick(0, 1) ? 1 : -1);
      CellBuffer old = b;
      for (int r = top; r <= bottom; ++r) {
        int from = r + k;
        for (int c = 1; c <= kCols; ++c)
          b.at(c, r) = from >= top && from <= bottom ? old.at(c, from)
                                                     : Cell{static_cast<uint8_t>(pick(32, 126)), old.at(c, r).attr};
      }
      break;
    }
    case 1: {  // a box in one colour
      int c1 = pick(1, 70), r1 = pick(1, 20), c2 = pick(c1, 80), r2 = pick(r1, 25);
      uint8_t a = attr();
      for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) b.at(c, r) = {static_cast<uint8_t>(pick(0, 1) ? ' ' : pick(0, 255)), a};
      break;
    }
    case 2:  // a few single cells
      for (int i = pick(1, 5); i > 0; --i)
        b.at(pick(1, 80), pick(1, 25)) = {static_cast<uint8_t>(pick(0, 255)), attr()};
      break;
    case 3: {  // a line of text with a blank tail
      int r = pick(1, 25), len = pick(0, 80);
      uint8_t a = attr();
      for (int c = 1; c <= kCols; ++c) b.at(c, r) = {static_cast<uint8_t>(c <= len ? pick(33, 126) : ' '), a};
      break;
    }
    case 4:  // the whole screen cleared
      b.Fill({' ', attr()});
      break;
    case 5: {  // the bar's position text
      int col = pick(7, 12);
      b.at(col, 25) = {static_cast<uint8_t>(pick('0', '9')), Attr(kBlack, kLightGray)};
      break;
    }
    default: break;  // nothing changed
  }
}

TEST_P(PresenterOn, EveryFrameShowsWhatWasAskedFor) {
  const Kind& kind = GetParam();
  Emulator e(kind.cols, kind.rows);
  Presenter p(kind.traits);
  p.Place(kind.cols, kind.rows, kind.left, kind.top);
  std::mt19937 rng(1234);
  CellBuffer b;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      b.at(c, r) = {static_cast<uint8_t>(' ' + (r * 7 + c) % 90), Attr(kLightGray, kBlue)};
  CursorState cursor;
  for (int frame = 0; frame < 400; ++frame) {
    if (frame > 0) Change(b, rng);
    if (frame == 200) p.Invalidate();  // as after a child program: everything drawn anew
    cursor.visible = frame % 3 == 0;
    cursor.col = 1 + frame % 80;
    cursor.row = 1 + frame % 25;
    cursor.shape = frame % 5 == 0 ? CursorShape::kBlock : CursorShape::kNormal;
    std::string out;
    p.Frame(b, cursor, out);
    e.Feed(out);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c)
        ASSERT_TRUE(Shows(e, kind.left + c, kind.top + r, b.at(c, r), kind.traits))
            << "frame " << frame << ", column " << c << ", row " << r;
    // Beside the screen the terminal stays blank in its own colours.
    for (int r = 1; r <= kind.rows; ++r)
      for (int c = 1; c <= kind.cols; ++c) {
        if (c > kind.left && c <= kind.left + kCols && r > kind.top && r <= kind.top + kRows) continue;
        VTermScreenCell cell = e.At(c, r);
        ASSERT_TRUE((cell.chars[0] == 0 || cell.chars[0] == ' ') && Emulator::Index(cell.bg, false) == -1)
            << "frame " << frame << ", outside at " << c << "," << r;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterOn,
                         testing::Values(Kind{"sixteen_colours", Traits(256, true, true), 80, 25, 0, 0},
                                         Kind{"eight_colours_bold_bright", Traits(8, true), 80, 25, 0, 0},
                                         Kind{"no_background_erase", Traits(8, false), 80, 25, 0, 0},
                                         Kind{"monochrome", Traits(0, false), 80, 25, 0, 0},
                                         Kind{"larger_terminal", Traits(256, true), 100, 31, 10, 3},
                                         Kind{"wider_only", Traits(16, true), 83, 25, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes of one frame after a first full one.
size_t NextFrameBytes(Presenter& p, const CellBuffer& first, const CellBuffer& next) {
  CursorState hidden;
  hidden.visible = false;
  std::string out;
  p.Frame(first, hidden, out);
  out.clear();
  p.Frame(next, hidden, out);
  return out.size();
}

CellBuffer Page(int first_line) {
  CellBuffer b;
  for (int r = 1; r <= 24; ++r) {
    std::string line = "Line " + std::to_string(first_line + r - 1) + ": the rain in spain stays mainly on the plain";
    for (int c = 1; c <= kCols; ++c)
      b.at(c, r) = {static_cast<uint8_t>(c <= static_cast<int>(line.size()) ? line[c - 1] : ' '),
                    Attr(kLightGray, kBlack)};
  }
  for (int c = 1; c <= kCols; ++c) b.at(c, 25) = {' ', Attr(kBlack, kLightGray)};
  return b;
}

TEST(PresenterTest, FramesCostOnlyWhatChanged) {
  Presenter p(Traits(256, true));
  const CellBuffer page = Page(1);
  EXPECT_EQ(NextFrameBytes(p, page, page), 0u) << "nothing changed, nothing sent";

  CellBuffer one = page;
  one.at(7, 25).ch = '2';
  EXPECT_LE(NextFrameBytes(p, page, one), 16u) << "one cell: a move, a colour and the glyph";

  // One line on: the text scrolls inside rows 1-24 and only the new line is written.
  const size_t down = NextFrameBytes(p, Page(1), Page(2));
  EXPECT_LE(down, 80u) << "one-line scroll";
  const size_t up = NextFrameBytes(p, Page(2), Page(1));
  EXPECT_LE(up, 80u) << "one-line scroll back";
}

}  // namespace
}  // namespace scv::platform
