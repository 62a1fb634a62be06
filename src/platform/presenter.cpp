#include "platform/presenter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/cp437.h"

namespace scv::platform {
namespace {

// DOS colour numbers 0-7 in the terminal's (ANSI) numbering: red and blue change places, as do
// brown (yellow) and cyan.
constexpr int8_t kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kSequenceMax = 16;  // the longest cursor move or SGR this file composes

int Digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// A short sequence composed on the stack, so that alternatives can be weighed before one is sent.
struct Seq {
  char text[kSequenceMax * 2];
  int len = 0;
  void Add(const char* s) {
    while (*s) text[len++] = *s++;
  }
  void Add(char c) { text[len++] = c; }
  void Number(int n) {
    char digits[8];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (k > 0) text[len++] = digits[--k];
  }
  // A horizontal move on the same line by dx (left when negative).
  void Horizontal(int dx) {
    if (dx == 0) return;
    if (dx < 0 && dx >= -3) {
      for (int i = 0; i < -dx; ++i) Add('\b');
      return;
    }
    Add("\x1b[");
    if (dx != 1 && dx != -1) Number(dx < 0 ? -dx : dx);
    Add(dx < 0 ? 'D' : 'C');
  }
};

}  // namespace

Presenter::Presenter(const TerminalTraits& traits) : traits_(traits) {
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15, bg = (a >> 4) & 7;
    Look& look = looks_[a];
    if (traits_.colors <= 0) {
      // No colours: a background shows as reverse video, a bright foreground as bold, and a character
      // drawn in its own background's colour cannot be seen.
      look.pen.reverse = bg != 0;
      look.pen.bold = fg >= 8;
      look.blank = (fg & 7) == bg && fg < 8;
    } else {
      look.pen.bg = kAnsiOf[bg];
      if (traits_.colors >= 16) {
        look.pen.fg = static_cast<int8_t>(kAnsiOf[fg & 7] + (fg & 8));
      } else {
        look.pen.fg = kAnsiOf[fg & 7];
        look.pen.bold = fg >= 8;
      }
      look.swappable = fg < 8;
    }
  }
  // The glyphs are all of the Basic Multilingual Plane: one to three bytes of UTF-8.
  for (int b = 0; b < 256; ++b) {
    const char32_t g = b == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(b));
    auto& out = glyphs_[b];
    if (g < 0x80) {
      out = {static_cast<char>(g), 0, 0, 1};
    } else if (g < 0x800) {
      out = {static_cast<char>(0xC0 | g >> 6), static_cast<char>(0x80 | (g & 0x3F)), 0, 2};
    } else {
      out = {static_cast<char>(0xE0 | g >> 12), static_cast<char>(0x80 | (g >> 6 & 0x3F)),
             static_cast<char>(0x80 | (g & 0x3F)), 3};
    }
  }
}

void Presenter::Place(int terminal_cols, int terminal_rows, int left, int top) {
  terminal_cols_ = terminal_cols;
  terminal_rows_ = terminal_rows;
  left_ = left;
  top_ = top;
  full_width_ = left_ + kCols == terminal_cols_;
  Invalidate();
}

void Presenter::Invalidate() {
  cleared_ = false;
  pen_known_ = false;
  cursor_col_ = cursor_row_ = 0;
  region_top_ = region_bottom_ = 0;
  cursor_visible_ = -1;
  cursor_shape_ = -1;
  row_known_.fill(false);
}

int Presenter::PenParams(const Pen& from, const Pen& to, bool from_known, char* out) {
  auto fg_code = [](int fg) { return fg < 0 ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8; };
  auto bg_code = [](int bg) { return bg < 0 ? 49 : 40 + bg; };
  // From a reset: only what differs from the terminal's own rendition.
  char reset[kSequenceMax];
  int reset_len = 0;
  auto add = [](char* s, int& len, int code) {
    if (len > 0) s[len++] = ';';
    if (code >= 10) s[len++] = static_cast<char>('0' + code / 10);
    s[len++] = static_cast<char>('0' + code % 10);
  };
  add(reset, reset_len, 0);
  if (to.bold) add(reset, reset_len, 1);
  if (to.reverse) add(reset, reset_len, 7);
  if (to.fg >= 0) add(reset, reset_len, fg_code(to.fg));
  if (to.bg >= 0) add(reset, reset_len, bg_code(to.bg));
  int len = 0;
  if (from_known) {
    if (from.bold != to.bold) add(out, len, to.bold ? 1 : 22);
    if (from.reverse != to.reverse) add(out, len, to.reverse ? 7 : 27);
    if (from.fg != to.fg) add(out, len, fg_code(to.fg));
    if (from.bg != to.bg) add(out, len, bg_code(to.bg));
    if (len <= reset_len) return len;
  }
  std::memcpy(out, reset, static_cast<size_t>(reset_len));
  return reset_len;
}

void Presenter::SetPen(const Pen& pen) {
  if (pen_known_ && pen_ == pen) return;
  // A terminal without colours may not know the codes that turn one attribute off: it always starts
  // from a reset.
  char params[kSequenceMax];
  const int len = PenParams(pen_, pen, pen_known_ && traits_.colors > 0, params);
  Add("\x1b[");
  Add(params, static_cast<size_t>(len));
  Add('m');
  pen_ = pen;
  pen_known_ = true;
}

bool Presenter::PenShows(uint8_t attr) const {
  if (!pen_known_) return false;
  const Look& look = looks_[attr];
  if (pen_ == look.pen) return true;
  if (!look.swappable) return false;
  return pen_.reverse && !pen_.bold && pen_.fg == look.pen.bg && pen_.bg == look.pen.fg;
}

void Presenter::UsePenFor(uint8_t attr) {
  if (PenShows(attr)) return;
  const Look& look = looks_[attr];
  if (look.swappable && pen_known_ && attr != plain_attr_) {
    // The same colours as the reverse video of the swapped pen: cheaper where the current pen is the
    // reverse of this one (the information bar over a document's text).
    Pen swapped{look.pen.bg, look.pen.fg, false, true};
    char scratch[kSequenceMax];
    if (PenParams(pen_, swapped, true, scratch) < PenParams(pen_, look.pen, true, scratch)) {
      SetPen(swapped);
      return;
    }
  }
  SetPen(look.pen);
}

bool Presenter::IsBlank(const Cell& cell) const {
  return cell.ch == ' ' || cell.ch == 0 || looks_[cell.attr].blank;
}

// Erasing fills with the pen's background; only a plain pen (no reverse video) gives a known one.
bool Presenter::CanErase(uint8_t attr) const {
  return traits_.back_color_erase && !looks_[attr].pen.reverse;
}

void Presenter::Home() {
  Add("\x1b[r");  // the whole terminal scrolls; the cursor goes home
  region_top_ = 1;
  region_bottom_ = terminal_rows_;
  cursor_col_ = cursor_row_ = 1;
}

void Presenter::MoveTo(int col, int row) {
  if (cursor_row_ == row && cursor_col_ == col) return;
  Seq best;
  best.Add("\x1b[");
  if (row > 1 || col > 1) best.Number(row);
  if (col > 1) {
    best.Add(';');
    best.Number(col);
  }
  best.Add('H');
  if (cursor_row_ != 0) {
    // From here: a lead (nothing, CR, LF or CR LF), then a move along the line.
    auto consider = [&best](const char* lead, int dx) {
      Seq s;
      s.Add(lead);
      s.Horizontal(dx);
      if (s.len < best.len) best = s;
    };
    if (row == cursor_row_) {
      consider("", col - cursor_col_);
      consider("\r", col - 1);
    }
    // A line feed moves down without scrolling anywhere but at the bottom of the scrolling region.
    const bool may_feed = region_bottom_ != 0 && cursor_row_ != region_bottom_ && cursor_row_ < terminal_rows_;
    if (row == cursor_row_ + 1 && may_feed) {
      consider("\n", col - cursor_col_);
      consider("\r\n", col - 1);
    }
  }
  Add(best.text, static_cast<size_t>(best.len));
  cursor_col_ = col;
  cursor_row_ = row;
}

// A blank's foreground counts too: a block cursor standing on it shows it.
bool Presenter::Draws(const Cell& cell) const {
  return PenShows(cell.attr);
}

int Presenter::PutRun(const Cell* now, const Cell* was, int col, int last) {
  Room(4 * static_cast<size_t>(last - col + 1));
  char* out = bytes_.data();
  size_t used = used_;
  int cursor = cursor_col_;
  const int right = terminal_cols_;
  int shown = -1;  // an attribute the pen draws as it should look
  bool unseen = false;
  for (int at = col - 1;;) {
    const Cell cell = now[at];
    if (cell.attr != shown) {
      if (!PenShows(cell.attr)) {
        used_ = used;
        UsePenFor(cell.attr);
        Room(4 * static_cast<size_t>(last - at));
        out = bytes_.data();
        used = used_;
      }
      shown = cell.attr;
      unseen = looks_[cell.attr].blank;
    }
    // A blank is a space (byte 0's glyph is one too). All four bytes are stored, and the frame grows by
    // the glyph's length.
    const auto& g = glyphs_[unseen ? ' ' : cell.ch];
    std::memcpy(out + used, g.data(), 4);
    used += static_cast<size_t>(g[3]);
    if (cursor < right) ++cursor;
    ++at;
    if (at >= last || (was && std::bit_cast<uint16_t>(now[at]) == std::bit_cast<uint16_t>(was[at]))) {
      used_ = used;
      cursor_col_ = cursor;
      return at + 1;
    }
  }
}

void Presenter::ClearAll(const CellBuffer& cells) {
  Home();
  const bool whole_terminal = full_width_ && left_ == 0 && top_ == 0 && terminal_rows_ == kRows;
  if (whole_terminal && traits_.back_color_erase) {
    // Cleared in the colours most blanks have, the cells left to draw are the rest. The blanks are
    // counted a run of one attribute at a time, four cells a step while they all hold it (a count bumped
    // cell after cell waits on its own store each time); whether an attribute may erase is asked once,
    // when the most frequent is sought.
    int count[256] = {};
    const Cell* c = &cells.at(1, 1);
    const Cell* const end = c + kCols * kRows;
    static_assert(sizeof(Cell) == 2 && offsetof(Cell, attr) == 1);
    constexpr uint64_t kAttrBytes = 0xFF00FF00FF00FF00, kLanes = 0x0001000100010001;
    while (c < end) {
      const uint8_t run_attr = c->attr;
      const bool unseen = looks_[run_attr].blank;
      const uint64_t run = run_attr * (kLanes << 8);
      int blanks = 0;
      for (; end - c >= 4; c += 4) {
        uint64_t w;
        std::memcpy(&w, c, 8);
        if ((w & kAttrBytes) != run) break;
        // Bit 8 of a lane is set where its character is not 0, and where it is not a space.
        const uint64_t chars = w & ~kAttrBytes;
        const uint64_t seen = (chars + 0xFF * kLanes) & ((chars ^ ' ' * kLanes) + 0xFF * kLanes) & (kLanes << 8);
        blanks += unseen ? 4 : 4 - static_cast<int>((seen >> 8) * kLanes >> 48);
      }
      for (; c < end && c->attr == run_attr; ++c) blanks += c->ch == ' ' || c->ch == 0 || unseen;
      count[run_attr] += blanks;
    }
    int attr = -1;
    for (int a = 0; a < 256; ++a)
      if (CanErase(static_cast<uint8_t>(a)) && (attr < 0 || count[a] > count[attr])) attr = a;
    if (attr >= 0) {
      SetPen(looks_[attr].pen);
      Add("\x1b[2J");
      drawn_.Fill({' ', static_cast<uint8_t>(attr)});
      row_known_.fill(true);
      cleared_ = true;
      return;
    }
  }
  SetPen(Pen{});
  Add("\x1b[2J");
  row_known_.fill(false);
  cleared_ = true;
}

namespace {

bool SameRow(const CellBuffer& a, int row_a, const CellBuffer& b, int row_b) {
  return std::memcmp(&a.at(1, row_a), &b.at(1, row_b), kCols * sizeof(Cell)) == 0;
}

}  // namespace

void Presenter::Scroll(const CellBuffer& cells) {
  // What each row would cost drawn over what it shows now, and drawn afresh on a blank line.
  int diff[kRows + 1], fresh[kRows + 1];
  for (int row = 1; row <= kRows; ++row) {
    diff[row] = fresh[row] = 0;
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = cells.at(col, row);
      if (!IsBlank(c)) ++fresh[row];
      if (!row_known_[row] || !(c == drawn_.at(col, row))) ++diff[row];
    }
  }
  // The best run of rows that the terminal already shows k rows lower (up: the text moved up) or higher.
  int best_saving = 24;  // what setting the region and moving there costs, about
  int best_top = 0, best_bottom = 0, best_k = 0;
  for (int k = -(kRows - 1); k <= kRows - 1; ++k) {
    if (k == 0) continue;
    int row = 1;
    while (row <= kRows) {
      auto moved = [&](int r) {
        int from = r + k;
        return from >= 1 && from <= kRows && row_known_[from] && SameRow(cells, r, drawn_, from);
      };
      if (!moved(row)) {
        ++row;
        continue;
      }
      int end = row;
      while (end + 1 <= kRows && moved(end + 1)) ++end;
      // The region spans the moved rows and the lines the scroll opens at its far end.
      int top = k > 0 ? row : row + k;
      int bottom = k > 0 ? end + k : end;
      int saving = 0;
      for (int r = row; r <= end; ++r) saving += diff[r];
      int open_first = k > 0 ? end + 1 : top, open_last = k > 0 ? bottom : row - 1;
      for (int r = open_first; r <= open_last; ++r) saving += diff[r] - fresh[r];
      if (saving > best_saving) {
        best_saving = saving;
        best_top = top;
        best_bottom = bottom;
        best_k = k;
      }
      row = end + 1;
    }
  }
  if (best_k == 0) return;

  const int top = top_ + best_top, bottom = top_ + best_bottom;
  if (region_top_ != top || region_bottom_ != bottom) {
    if (top == 1 && bottom == terminal_rows_) {
      Home();
    } else {
      Seq region;
      region.Add("\x1b[");
      region.Number(top);
      region.Add(';');
      region.Number(bottom);
      region.Add('r');
      Add(region.text, static_cast<size_t>(region.len));
      region_top_ = top;
      region_bottom_ = bottom;
      cursor_col_ = cursor_row_ = 1;
    }
  }
  // The lines a scroll opens take the pen's background on some terminals: beside the screen they must
  // stay the terminal's own.
  if (!full_width_ || left_ > 0) SetPen(Pen{});
  const int n = best_k > 0 ? best_k : -best_k;
  if (best_k > 0) {
    MoveTo(cursor_row_ == bottom ? cursor_col_ : left_ + 1, bottom);
    for (int i = 0; i < n; ++i) Add('\n');
    for (int r = best_top; r <= best_bottom - n; ++r) {
      std::memcpy(&drawn_.at(1, r), &drawn_.at(1, r + n), kCols * sizeof(Cell));
      row_known_[r] = row_known_[r + n];
    }
    for (int r = best_bottom - n + 1; r <= best_bottom; ++r) row_known_[r] = false;
  } else {
    MoveTo(cursor_row_ == top ? cursor_col_ : left_ + 1, top);
    for (int i = 0; i < n; ++i) Add("\x1bM");
    for (int r = best_bottom; r >= best_top + n; --r) {
      std::memcpy(&drawn_.at(1, r), &drawn_.at(1, r - n), kCols * sizeof(Cell));
      row_known_[r] = row_known_[r - n];
    }
    for (int r = best_top; r < best_top + n; ++r) row_known_[r] = false;
  }
}

void Presenter::Row(const CellBuffer& cells, int row) {
  // Column c of the row at [c - 1]; a cell is the same where the row is known and its two bytes are.
  const Cell* now = &cells.at(1, row);
  const Cell* was = &drawn_.at(1, row);
  const bool known = row_known_[row];
  auto same = [&](int col) {
    return known && std::bit_cast<uint16_t>(now[col - 1]) == std::bit_cast<uint16_t>(was[col - 1]);
  };
  int first = 1;
  while (first <= kCols && same(first)) ++first;
  if (first > kCols) return;
  int last = kCols;
  while (same(last)) --last;

  // Blanks to the end of the line in one background are erased rather than written.
  int erase_at = 0;
  const Cell& end = cells.at(kCols, row);
  if (full_width_ && IsBlank(end) && CanErase(end.attr)) {
    int t = kCols;
    while (t > first && IsBlank(cells.at(t - 1, row)) && cells.at(t - 1, row).attr == end.attr) --t;
    if (last - t + 1 >= 4) erase_at = t;
  }
  const int write_end = erase_at ? erase_at - 1 : last;
  // The erase wants the plain pen: text in the same colours takes it too rather than reverse video.
  plain_attr_ = erase_at ? end.attr : -1;
  const int y = top_ + row;
  int col = first;
  while (col <= write_end) {
    if (same(col)) {
      int next = col;
      while (next <= write_end && same(next)) ++next;
      if (next > write_end) break;
      // Writing the unchanged cells again costs their glyphs; jumping over them a cursor move.
      bool rewrite = cursor_col_ == left_ + col && cursor_row_ == y;
      int cost = 0;
      for (int c = col; c < next && rewrite; ++c) {
        const Cell& cell = cells.at(c, row);
        rewrite = Draws(cell);
        cost += IsBlank(cell) ? 1 : glyphs_[cell.ch][3];
      }
      const int gap = next - col;
      if (!rewrite || cost > 3 + (gap > 1 ? Digits(gap) : 0)) {
        col = next;
        continue;
      }
      col = PutRun(now, nullptr, col, next - 1);
    }
    // A run of changed cells, one after another from where the cursor is taken to.
    MoveTo(left_ + col, y);
    col = PutRun(now, known ? was : nullptr, col, write_end);
  }
  if (erase_at) {
    MoveTo(left_ + erase_at, y);
    SetPen(looks_[end.attr].pen);
    Add("\x1b[K");
  }
  std::memcpy(&drawn_.at(1, row), &cells.at(1, row), kCols * sizeof(Cell));
  row_known_[row] = true;
}

void Presenter::Cursor(const CursorState& cursor) {
  if (!cursor.visible) return;  // a hidden cursor's shape is told when it shows
  if (traits_.cursor_shape) {
    const int shape = cursor.shape == CursorShape::kBlock ? 1 : 0;
    if (shape != cursor_shape_) {
      // Blinking block, or blinking underline as the PC's cursor.
      Add(shape == 1 ? "\x1b[1 q" : "\x1b[3 q");
      cursor_shape_ = shape;
    }
  }
  const int col = cursor.col < 1 ? 1 : cursor.col > kCols ? kCols : cursor.col;
  const int row = cursor.row < 1 ? 1 : cursor.row > kRows ? kRows : cursor.row;
  MoveTo(left_ + col, top_ + row);
  if (cursor_visible_ != 1) {
    Add("\x1b[?25h");
    cursor_visible_ = 1;
  }
}

void Presenter::Frame(const CellBuffer& cells, const CursorState& cursor, std::string& out) {
  used_ = 0;
  // Hidden first, so that it is not seen travelling over the drawing.
  if (!cursor.visible && cursor_visible_ != 0) {
    Add("\x1b[?25l");
    cursor_visible_ = 0;
  }
  if (!cleared_) {
    ClearAll(cells);
  } else {
    Scroll(cells);
  }
  for (int row = 1; row <= kRows; ++row) Row(cells, row);
  Cursor(cursor);
  out.append(bytes_.data(), used_);
}

void Presenter::Grow(size_t n) {
  bytes_.resize(std::max(2 * bytes_.size(), used_ + n + 4096));
}

}  // namespace scv::platform
