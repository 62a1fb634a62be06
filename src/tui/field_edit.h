// The editing rules shared by the dialogs' name field and the form fields: a fixed-width row of
// characters with a cursor, overwrite or insert mode, and deletion that never changes the width.
#pragma once

#include <string>

namespace scv::tui {

// What a key did to a field: nothing (not an editing key), the mode or the cursor only, or the text.
enum class FieldChange { kNone, kMode, kMoved, kEdited };

class FieldEdit {
 public:
  explicit FieldEdit(std::string text = {}) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  int width() const { return static_cast<int>(text_.size()); }
  int pos() const { return pos_; }  // 0-based
  bool insert() const { return insert_; }

  // A typed character: replaces the one under the cursor, or in insert mode goes in front of it and
  // pushes the last one out; the cursor moves on but never past the last column.
  void Type(char c);
  // Cursor one left (it stays on the first column), then delete at the cursor.
  void Backspace();
  // Takes out the character under the cursor, the rest moving one left and a blank coming in at the end.
  // A blank under the cursor is left where it is and nothing changes.
  void Delete();
  void Left();
  void Right();
  void Home();
  // Just after the last character that is not a blank, at most the last column.
  void End();
  void ToggleInsert() { insert_ = !insert_; }
  void Clear();

  // The editing keys as the line input and the form fields share them: a character typed, Backspace
  // (and Ctrl-H), Del, the side arrows, Home, End and Ins. Any other key changes nothing (kNone) and is
  // the caller's.
  FieldChange Apply(int key);

 private:
  std::string text_;
  int pos_ = 0;
  bool insert_ = false;
};

}  // namespace scv::tui
