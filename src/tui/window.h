// Windows: a rectangle of the screen that is saved when the window opens and given back when it is
// removed (or goes out of scope). Windows nest: removing them in reverse order restores each layer.
#pragma once

#include <optional>
#include <vector>

#include "platform/cells.h"
#include "tui/draw.h"

namespace scv::tui {

// A shadow beside a box: `right` columns on its right (or `left` on its left) and `below` rows under it,
// drawn by painting the covered cells' attribute black on black; their characters stay.
struct Shadow {
  int left = 0;
  int right = 0;
  int below = 0;
};

// A saved area without any drawing: for prompts that clear a strip and give it back.
class SavedArea {
 public:
  SavedArea(Console& con, Rect rect);
  ~SavedArea();
  SavedArea(const SavedArea&) = delete;
  SavedArea& operator=(const SavedArea&) = delete;
  void Restore();

 private:
  friend void RestoreOpenAreas();
  Console& con_;
  Rect rect_;
  std::vector<platform::Cell> under_;
  bool open_ = true;
  SavedArea* outer_;  // the area saved before this one and still open
};

// Gives back every area still saved (windows too), the innermost first, as leaving their scopes does:
// for a program that ends where a failure happened, without unwinding (platform::Raise), so that its
// exit report stands on the screen as it would once the windows had closed.
void RestoreOpenAreas();

class Window {
 public:
  // Saves rect (and the shadow's cells), clears the inside to blanks in attr and draws the border.
  Window(Console& con, Rect rect, Border border, uint8_t attr, Shadow shadow = {});
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const Rect& rect() const { return rect_; }
  // Gives the saved cells back; the cursor is left where it is.
  void Remove() { under_.Restore(); }

 private:
  Rect rect_;
  SavedArea under_;  // rect grown by the shadow
};

// Paints the shadow of a box drawn at `box`; the cells it covers keep their characters.
void DrawShadow(Console& con, Rect box, Shadow shadow);
// The box with its shadow: what a window saves.
Rect ShadowedArea(Rect box, Shadow shadow);

// A whole-screen save slot: cells and cursor.
struct ScreenSlot {
  platform::CellBuffer cells;
  platform::CursorState cursor;
};
ScreenSlot SaveScreen(const Console& con);
void RestoreScreen(Console& con, const ScreenSlot& slot);

// Copies columns src_left to src_right of every row of an off-screen page to the screen, the first of
// them landing in column dest_left; what would fall off the screen is dropped. A page slides in from
// the right by copying columns 1 to i to column 81 - i for i = 1 to 80.
void CopyColumns(Console& con, const platform::CellBuffer& page, int src_left, int src_right, int dest_left);

}  // namespace scv::tui
