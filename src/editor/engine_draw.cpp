// The editor's window drawn: the status row and the text.
#include <algorithm>

#include "editor/engine.h"
#include "editor/engine_parts.h"
#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor {

namespace k = platform;
using namespace engine_parts;

namespace {

// Writes over the blanks in place and cuts what does not fit, so the row keeps its length. Draw
// counts on that when it reads one character for each column.
void Put(std::string& row, size_t at, std::string_view text) {
  if (at >= row.size()) return;
  row.replace(at, std::min(text.size(), row.size() - at), text.substr(0, row.size() - at));
}

}  // namespace

size_t Editor::PromptStart() const {
  return prompt_.label.size() + 3;  // a blank, the label, a colon and a blank
}

// The number of characters hidden at the left of a long input. With the label "Find" in 80 columns
// the input starts at 7 and the width is 72, so a cursor at 75 hides 3 characters and lands on the
// last column, 79.
size_t Editor::PromptScroll() const {
  const size_t width = static_cast<size_t>(TextCols()) - PromptStart() - 1;
  return prompt_.cursor > width ? prompt_.cursor - width : 0;
}

std::string Editor::StatusText() const {
  std::string row(static_cast<size_t>(TextCols()), ' ');
  switch (state_) {
    case State::kPrompt: {
      Put(row, 1, prompt_.label + ": ");
      // The scroll is never more than the cursor, which stays within the text, so substr gets a
      // valid start.
      Put(row, PromptStart(), std::string_view(prompt_.text).substr(PromptScroll()));
      return row;
    }
    case State::kError: Put(row, 1, error_ + std::string(kPressEsc)); return row;
    case State::kOverwrite: Put(row, 1, "Overwrite old " + write_name_ + " (Y/N)? "); return row;
    case State::kReplace: Put(row, 1, "Replace (Y/N): "); return row;
    case State::kAbandon: Put(row, 1, "Abandon changes (Y/N)? "); return row;
    default: break;
  }
  Put(row, 1, "Line " + std::to_string(line()));
  Put(row, 14, "Col " + std::to_string(column()));
  if (insert_) Put(row, 24, "Insert");
  if (indent_) Put(row, 32, "Indent");
  if (state_ == State::kPrefixK) Put(row, 40, "^K");
  if (state_ == State::kPrefixQ) Put(row, 40, "^Q");
  if (state_ == State::kLiteral) Put(row, 40, "^P");
  std::string_view right = notice_.empty() ? std::string_view(config_.name) : std::string_view(notice_);
  // An 80-column row leaves 35 places from column 44 on, which keeps the last column blank.
  const size_t room = row.size() > 45 ? row.size() - 45 : 0;
  if (right.size() > room) right = right.substr(right.size() - room);  // the end of a long name
  Put(row, 44, right);
  return row;
}

void Editor::Draw(platform::CellBuffer& cells) const {
  const EditorColors& c = config_.colors;
  const std::string status = StatusText();
  const uint8_t status_attr = state_ == State::kError ? c.error : c.status;
  for (int i = 0; i < TextCols(); ++i)
    cells.at(config_.left + i, config_.top) = {static_cast<uint8_t>(status[static_cast<size_t>(i)]), status_attr};
  if (state_ == State::kReplace) {  // "Replace (Y/N): " from the second column
    // The text starts at offset 1, which puts Y at offset 10 and N at offset 12.
    cells.at(config_.left + 10, config_.top).attr = c.key;
    cells.at(config_.left + 12, config_.top).attr = c.key;
  }
  // A document line holds 80 characters: past them the column shows in the warning colours.
  if (column() > kDocumentColumns &&
      (state_ == State::kEdit || state_ == State::kPrefixK || state_ == State::kPrefixQ || state_ == State::kLiteral)) {
    // Four characters for "Col " and then the digits: column 81 colours six cells.
    const int width = 4 + static_cast<int>(std::to_string(column()).size());
    for (int i = 0; i < width && 14 + i < TextCols(); ++i) cells.at(config_.left + 14 + i, config_.top).attr = c.error;
  }

  // With neither a match nor a shown block both ends stay 0, and no position lies in the empty
  // range.
  size_t mark_begin = 0, mark_end = 0;
  if (highlight_) {
    mark_begin = highlight_->first;
    mark_end = highlight_->second;
  } else if (BlockShown()) {
    mark_begin = *block_begin_;
    mark_end = *block_end_;
  }
  // Each row takes the line after the one before it. Once the last line is drawn, the rows left
  // are filled with blanks, so nothing of an earlier picture stays.
  size_t ls = top_;
  bool more = true;
  for (int r = 1; r <= TextRows(); ++r) {
    const int row = config_.top + r;
    const size_t le = more ? text_.LineEnd(ls) : ls;
    for (int i = 0; i < TextCols(); ++i) {
      const size_t p = ls + static_cast<size_t>(left_ + i);
      platform::Cell& cell = cells.at(config_.left + i, row);
      if (more && p < le)
        cell = {static_cast<uint8_t>(text_[p]), (p >= mark_begin && p < mark_end) ? c.block : c.text};
      else
        cell = {' ', c.text};
    }
    if (!more || le >= text_.size())
      more = false;
    else
      ls = le + 1;
  }
}

platform::CursorState Editor::Cursor() const {
  platform::CursorState cursor;
  cursor.visible = true;
  cursor.row = config_.top;
  switch (state_) {
    case State::kPrompt:
      cursor.col = config_.left + static_cast<int>(PromptStart() + prompt_.cursor - PromptScroll());
      return cursor;
    case State::kError:
    case State::kOverwrite:
    case State::kReplace:
    case State::kAbandon: {
      const std::string status = StatusText();
      const size_t end = status.find_last_not_of(' ');
      // The place after the last character that is not a blank. A question gets one blank more
      // before its cursor; an error message does not.
      cursor.col =
          config_.left + static_cast<int>(end == std::string::npos ? 0 : end + 1) + (state_ == State::kError ? 0 : 1);
      cursor.col = std::min(cursor.col, config_.right);
      return cursor;
    }
    default: break;
  }
  // The column counts from the view's left edge, and the extra 1 steps over the status row. The
  // position falls in the window only when the view has been kept on the cursor.
  cursor.col = config_.left + col_ - left_;
  cursor.row = config_.top + 1 + static_cast<int>(CursorRow());
  cursor.shape = insert_ ? platform::CursorShape::kNormal : platform::CursorShape::kBlock;
  return cursor;
}

}  // namespace scv::editor
