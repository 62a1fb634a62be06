/*
 * Edits a field of fixed length in which blanks fill the unused cells. Typing, deleting and
 * clearing keep the length of the text, and the cursor stays on a cell of it. Apply turns a key
 * into one of these operations and reports its kind.
 */
#include "tui/field_edit.h"

#include <algorithm>

#include "platform/keys.h"

namespace scv::tui {

void FieldEdit::set_text(std::string text) {
  text_ = std::move(text);
  // The inner max keeps the upper bound from being -1 for an empty field, which std::clamp does
  // not allow.
  pos_ = std::clamp(pos_, 0, std::max(width() - 1, 0));
}

void FieldEdit::Type(char c) {
  if (text_.empty()) return;
  size_t at = static_cast<size_t>(pos_);
  if (insert_) {
    // Inserting X at position 1 of "abcd" gives "aXbc": the last character drops out.
    text_.insert(at, 1, c);
    text_.pop_back();
  } else {
    text_[at] = c;
  }
  if (pos_ < width() - 1) ++pos_;
}

void FieldEdit::Backspace() {
  if (pos_ > 0) --pos_;
  Delete();
}

void FieldEdit::Delete() {
  if (text_.empty()) return;
  size_t at = static_cast<size_t>(pos_);
  // A blank under the cursor stays, so text beyond a gap is not pulled left.
  if (text_[at] == ' ') return;
  text_.erase(at, 1);
  text_.push_back(' ');
}

void FieldEdit::Left() {
  if (pos_ > 0) --pos_;
}

void FieldEdit::Right() {
  if (pos_ < width() - 1) ++pos_;
}

void FieldEdit::Home() {
  pos_ = 0;
}

void FieldEdit::End() {
  size_t last = text_.find_last_not_of(' ');
  int after = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  // "ab" in five cells puts the cursor at 2; a full field stops at 4.
  pos_ = std::min(after, std::max(width() - 1, 0));
}

void FieldEdit::Clear() {
  text_.assign(text_.size(), ' ');
  pos_ = 0;
}

FieldChange FieldEdit::Apply(int key) {
  namespace k = platform;
  if (platform::IsCharKey(key)) {
    Type(static_cast<char>(platform::CharOf(key)));
    return FieldChange::kEdited;
  }
  switch (key) {
    case k::kKeyBackspace:
    case k::kKeyDelChar: Backspace(); return FieldChange::kEdited;
    case k::kKeyDel: Delete(); return FieldChange::kEdited;
    case k::kKeyLeft: Left(); return FieldChange::kMoved;
    case k::kKeyRight: Right(); return FieldChange::kMoved;
    case k::kKeyHome: Home(); return FieldChange::kMoved;
    case k::kKeyEnd: End(); return FieldChange::kMoved;
    case k::kKeyIns: ToggleInsert(); return FieldChange::kMode;
    default: return FieldChange::kNone;
  }
}

}  // namespace scv::tui
