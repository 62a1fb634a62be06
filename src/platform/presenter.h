// The bytes that bring a terminal from what it shows to the cells the program wants shown: one buffer per
// frame, holding cursor moves, scrolls and colour changes only where something changed, in the xterm-
// compatible sequences that emulators, tmux, screen and the Linux console all understand. Pure: it
// remembers what it sent and what the terminal therefore shows, and writes nothing itself.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cells.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"

namespace scv::platform {

class Presenter {
 public:
  explicit Presenter(const TerminalTraits& traits);

  // The terminal's size and where the 80 x 25 screen sits on it (0-based offsets of its top-left
  // cell). Everything shown is forgotten: the next frame draws every cell, the rest of the terminal blank.
  void Place(int terminal_cols, int terminal_rows, int left, int top);
  // What the terminal shows is unknown (a child program ran): the next frame draws everything anew.
  void Invalidate();

  // Appends to `out` the bytes that make the terminal show `cells` and `cursor`. With the autowrap mode
  // off (as the terminal backend sets it), every cell may be written, the bottom-right one included.
  void Frame(const CellBuffer& cells, const CursorState& cursor, std::string& out);

  // How the screen was placed, for mouse positions and the backend's checks.
  int left() const { return left_; }
  int top() const { return top_; }

 private:
  // What the terminal's current graphic rendition is (the pen), in the terms of the SGR parameters.
  struct Pen {
    int8_t fg = -1;  // 0-7 normal, 8-15 bright (sixteen-colour terminals), -1 the terminal's own
    int8_t bg = -1;  // 0-7, -1 the terminal's own
    bool bold = false;
    bool reverse = false;
    friend bool operator==(const Pen& a, const Pen& b) {
      return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    }
  };
  // How one attribute byte is drawn on this terminal.
  struct Look {
    Pen pen;
    bool blank = false;      // the glyph cannot be seen (monochrome): draw a space
    bool swappable = false;  // the same colours may be drawn as reverse video of the swapped pen
  };

  void Home();
  void MoveTo(int col, int row);  // terminal coordinates, 1-based
  void SetPen(const Pen& pen);
  void UsePenFor(uint8_t attr);  // the look of attr, in whichever pen is cheaper from the current one
  bool PenShows(uint8_t attr) const;
  bool Draws(const Cell& cell) const;  // the current pen draws this cell as it should look
  // Writes at the cursor, and advances it, the cells of a row from `col` on, the first whatever it is,
  // up to `last` or a cell that `was` (the row as the terminal shows it, or null where that is unknown)
  // already shows; the column after them. The frame's length and the cursor are kept in registers
  // through the run: as members, every glyph's store could change them, and each cell would wait for
  // the last one's.
  int PutRun(const Cell* now, const Cell* was, int col, int last);
  bool IsBlank(const Cell& cell) const;
  bool CanErase(uint8_t attr) const;
  void ClearAll(const CellBuffer& cells);
  void Scroll(const CellBuffer& cells);
  void Row(const CellBuffer& cells, int row);
  void Cursor(const CursorState& cursor);
  // The SGR parameters that take the pen `from` (if known) to `to`, the shorter way; their length.
  static int PenParams(const Pen& from, const Pen& to, bool from_known, char* out);

  TerminalTraits traits_;
  std::array<Look, 256> looks_{};
  std::array<std::array<char, 4>, 256> glyphs_{};  // UTF-8 of each byte's glyph; [3] holds the length

  int terminal_cols_ = kCols, terminal_rows_ = kRows;
  int left_ = 0, top_ = 0;
  bool full_width_ = true;  // the screen reaches the terminal's right edge: erasing a line stays inside it

  CellBuffer drawn_;
  std::array<bool, kRows + 1> row_known_{};  // [row]: drawn_ holds what that row shows
  bool cleared_ = false;                     // the terminal is known to show drawn_ at all

  Pen pen_;
  bool pen_known_ = false;
  int cursor_col_ = 0, cursor_row_ = 0;     // 0: unknown
  int region_top_ = 0, region_bottom_ = 0;  // the scrolling region; 0: unknown
  int cursor_visible_ = -1;                 // -1: unknown
  int cursor_shape_ = -1;
  int plain_attr_ = -1;  // the attribute the row being written erases its end in

  // The frame being composed, in bytes_[0, used_): stored in place, the room grown when it runs out.
  void Room(size_t n) {
    if (used_ + n > bytes_.size()) Grow(n);
  }
  void Grow(size_t n);
  void Add(const char* s, size_t n) {
    Room(n);
    std::memcpy(&bytes_[used_], s, n);
    used_ += n;
  }
  void Add(const char* s) { Add(s, std::strlen(s)); }
  void Add(char c) { Add(&c, 1); }
  std::string bytes_;
  size_t used_ = 0;
};

}  // namespace scv::platform
