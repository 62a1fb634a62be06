#include "tui/window.h"

#include <algorithm>

namespace scv::tui {
namespace {

// The innermost area saved and not yet given back; each links to the one saved before it. Process-wide
// on purpose: a program built without exceptions ends where a failure is raised, far from any Console
// that could carry the chain, and must still give every open window's cells back before its report.
SavedArea* g_innermost = nullptr;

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

Rect ShadowedArea(Rect box, Shadow shadow) {
  return Clip({box.left - shadow.left, box.top, box.right + shadow.right, box.bottom + shadow.below});
}

void DrawShadow(Console& con, Rect box, Shadow shadow) {
  // The shadow is the box moved down by `below` and sideways by `left` or `right`: the strip beside the
  // box starts one row lower, and the strip under it is shifted the same way.
  const uint8_t black = platform::Attr(platform::kBlack, platform::kBlack);
  const int shift = shadow.right - shadow.left;
  if (shadow.left > 0)
    PaintRect(con, {box.left - shadow.left, box.top + shadow.below, box.left - 1, box.bottom + shadow.below}, black);
  if (shadow.right > 0)
    PaintRect(con, {box.right + 1, box.top + shadow.below, box.right + shadow.right, box.bottom + shadow.below}, black);
  if (shadow.below > 0)
    PaintRect(con, {box.left + shift, box.bottom + 1, box.right + shift, box.bottom + shadow.below}, black);
}

Window::Window(Console& con, Rect rect, Border border, uint8_t attr, Shadow shadow)
    : rect_(rect), under_(con, ShadowedArea(rect, shadow)) {
  DrawShadow(con, rect, shadow);
  FillRect(con, rect, ' ', attr);
  DrawFrame(con, rect, border, attr);
}

SavedArea::SavedArea(Console& con, Rect rect)
    : con_(con), rect_(Clip(rect)), under_(Grab(con, rect_)), outer_(g_innermost) {
  g_innermost = this;
}

SavedArea::~SavedArea() {
  Restore();
}

void SavedArea::Restore() {
  if (!open_) return;
  PutBack(con_, rect_, under_);
  open_ = false;
  for (SavedArea** link = &g_innermost; *link != nullptr; link = &(*link)->outer_) {
    if (*link == this) {
      *link = outer_;
      break;
    }
  }
}

void RestoreOpenAreas() {
  while (g_innermost != nullptr) g_innermost->Restore();
}

ScreenSlot SaveScreen(const Console& con) {
  return {con.screen(), con.cursor()};
}

void RestoreScreen(Console& con, const ScreenSlot& slot) {
  con.screen() = slot.cells;
  con.set_cursor(slot.cursor);
}

void CopyColumns(Console& con, const platform::CellBuffer& page, int src_left, int src_right, int dest_left) {
  for (int row = 1; row <= platform::kRows; ++row)
    for (int col = std::max(src_left, 1); col <= std::min(src_right, platform::kCols); ++col) {
      int dest = dest_left + (col - src_left);
      if (dest >= 1 && dest <= platform::kCols) con.screen().at(dest, row) = page.at(col, row);
    }
}

}  // namespace scv::tui
