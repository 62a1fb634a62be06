#include "tui/window.h"

#include <algorithm>

namespace scv::tui {
namespace {

Rect Clip(Rect r) {
  return {std::max(r.left, 1), std::max(r.top, 1), std::min(r.right, platform::kCols),
          std::min(r.bottom, platform::kRows)};
}

std::vector<platform::Cell> Grab(const Console& con, Rect r) {
  std::vector<platform::Cell> cells;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) cells.push_back(con.screen().at(col, row));
  return cells;
}

void PutBack(Console& con, Rect r, const std::vector<platform::Cell>& cells) {
  size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) con.screen().at(col, row) = cells[i++];
}

}  // namespace

Window::Window(Console& con, Rect rect, Border border, uint8_t attr, Shadow shadow)
    : con_(con), rect_(rect) {
  saved_ = Clip({rect.left - shadow.left, rect.top, rect.right + shadow.right, rect.bottom + shadow.below});
  under_ = Grab(con, saved_);
  if (shadow.left > 0 || shadow.right > 0 || shadow.below > 0) {
    const uint8_t black = platform::Attr(platform::kBlack, platform::kBlack);
    if (shadow.left > 0) PaintRect(con, {rect.left - shadow.left, rect.top + 1, rect.left - 1, rect.bottom + shadow.below}, black);
    if (shadow.right > 0) PaintRect(con, {rect.right + 1, rect.top + 1, rect.right + shadow.right, rect.bottom + shadow.below}, black);
    if (shadow.below > 0)
      PaintRect(con, {rect.left - shadow.left + (shadow.left > 0 ? 0 : shadow.right), rect.bottom + 1,
                      rect.right + shadow.right - (shadow.left > 0 ? 1 : 0), rect.bottom + shadow.below},
                black);
  }
  FillRect(con, rect, ' ', attr);
  DrawFrame(con, rect, border, attr);
}

Window::~Window() { Remove(); }

void Window::Remove() {
  if (!open_) return;
  PutBack(con_, saved_, under_);
  open_ = false;
}

SavedArea::SavedArea(Console& con, Rect rect) : con_(con), rect_(Clip(rect)), under_(Grab(con, rect_)) {}

SavedArea::~SavedArea() { Restore(); }

void SavedArea::Restore() {
  if (!open_) return;
  PutBack(con_, rect_, under_);
  open_ = false;
}

ScreenSlot SaveScreen(const Console& con) { return {con.screen(), con.cursor()}; }

void RestoreScreen(Console& con, const ScreenSlot& slot) {
  con.screen() = slot.cells;
  con.set_cursor(slot.cursor);
}

}  // namespace scv::tui
