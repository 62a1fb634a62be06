// The cursor and the view: movement, and the window kept on the cursor.
#include <algorithm>

#include "editor/engine.h"
#include "editor/engine_parts.h"
#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor {

namespace k = platform;
using namespace engine_parts;

// An offset past the text is cut to its end. The column is taken from the start of the line found,
// so after this call the cursor never stands past its line's end.
void Editor::SetCursor(size_t pos) {
  pos = std::min(pos, text_.size());
  line_start_ = text_.LineStart(pos);
  col_ = static_cast<int>(pos - line_start_);
}

// Counts line ends between the top of the view and the cursor's line: 0 is the first text row, and
// a line above the view gives a negative row.
long Editor::CursorRow() const {
  if (line_start_ >= top_) return static_cast<long>(text_.CountLineEnds(top_, line_start_));
  return -static_cast<long>(text_.CountLineEnds(line_start_, top_));
}

// Moves the view by no more than it must. A line below the window becomes the last text row, and a
// column to the right becomes the last column: column 103 in 80 columns gives a left edge of 24.
void Editor::KeepCursorVisible() {
  const long row = CursorRow();
  if (row < 0)
    top_ = line_start_;
  else if (row >= TextRows())
    top_ = text_.MoveLines(line_start_, -(TextRows() - 1));
  if (col_ < left_)
    left_ = col_;
  else if (col_ >= left_ + TextCols())
    left_ = col_ - TextCols() + 1;
}

void Editor::WordLeft() {
  if (col_ == 0) {
    if (line_start_ == 0) return;
    // The offset before a line's start is the line end of the line above, so its LineStart is that
    // line's start.
    line_start_ = text_.LineStart(line_start_ - 1);
  }
  const size_t ls = line_start_;
  // A column past the end of the line counts as the end of the line.
  size_t p = std::min<size_t>(ls + static_cast<size_t>(col_), ls + LineLength());
  if (col_ == 0) p = ls + LineLength();
  while (p > ls && text_[p - 1] == ' ') --p;
  if (p > ls && IsWordChar(text_[p - 1])) {
    while (p > ls && IsWordChar(text_[p - 1])) --p;
  } else if (p > ls) {
    --p;
  }
  col_ = static_cast<int>(p - ls);
}

void Editor::WordRight() {
  const size_t len = LineLength();
  if (static_cast<size_t>(col_) >= len) {
    const size_t end = line_start_ + len;
    if (end >= text_.size()) return;
    line_start_ = end + 1;
    const size_t next_len = LineLength();
    col_ = 0;
    while (static_cast<size_t>(col_) < next_len && text_[line_start_ + static_cast<size_t>(col_)] == ' ') ++col_;
    return;
  }
  const size_t end = line_start_ + len;
  size_t p = line_start_ + static_cast<size_t>(col_);
  if (IsWordChar(text_[p])) {
    while (p < end && IsWordChar(text_[p])) ++p;
  } else if (text_[p] != ' ') {
    ++p;  // a mark of punctuation is a word of its own
  }
  while (p < end && text_[p] == ' ') ++p;
  col_ = static_cast<int>(p - line_start_);
}

void Editor::ScrollUp() {
  if (top_ == 0) return;
  top_ = text_.LineStart(top_ - 1);
  // The column is kept. A cursor below the window is also below the top line, so its line has one
  // before it.
  if (CursorRow() >= TextRows()) line_start_ = text_.LineStart(line_start_ - 1);
}

void Editor::ScrollDown() {
  const size_t end = text_.LineEnd(top_);
  if (end >= text_.size()) return;
  top_ = end + 1;
  if (CursorRow() < 0) line_start_ = top_;
}

void Editor::PageUp() {
  RememberPosition();
  const long page = TextRows() - 1;
  const size_t before = line_start_;
  line_start_ = text_.MoveLines(line_start_, -page);
  // Near the start of the text fewer lines than a page may have been passed; the view goes up by
  // the number really moved.
  const long moved = static_cast<long>(text_.CountLineEnds(line_start_, before));
  top_ = text_.MoveLines(top_, -moved);
}

void Editor::PageDown() {
  RememberPosition();
  const long page = TextRows() - 1;
  const size_t before = line_start_;
  line_start_ = text_.MoveLines(line_start_, page);
  const long moved = static_cast<long>(text_.CountLineEnds(before, line_start_));
  // The view follows, but does not leave rows empty below the last line that it did not leave before.
  const long top_line = static_cast<long>(text_.CountLineEnds(top_));
  const long last_line = static_cast<long>(text_.CountLineEnds(text_.size()));
  // With 60 lines and 22 rows the limit is line index 38. From a top of 21, a move of 21 lines is
  // cut to 17. The larger of the two values keeps the view from going backwards when it already
  // stands beyond the limit.
  const long limit = std::max(top_line, last_line - TextRows() + 1);
  top_ = text_.MoveLines(top_, std::min(moved, limit - top_line));
}

void Editor::TopOfScreen() {
  RememberPosition();
  line_start_ = top_;
}

void Editor::BottomOfScreen() {
  RememberPosition();
  line_start_ = text_.MoveLines(top_, TextRows() - 1);
}

}  // namespace scv::editor
