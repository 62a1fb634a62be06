/*
 * Runs a ring of input fields until the user accepts or abandons them. The active field is edited
 * in edit_, a padded copy of its value: Load fills it from fields_ and Store writes it back. Run
 * therefore stores before it calls the hook, checks the range or moves on, because those look at
 * fields_ and not at edit_. Enter changes the active field, and Redraw loads the values again
 * after a hook has taken a key.
 */
#include "tui/form.h"

#include <algorithm>
#include <optional>

#include "platform/ascii.h"
#include "platform/keys.h"
#include "tui/window.h"

namespace scv::tui {

namespace k = platform;

namespace {

std::string NumberText(int number) {
  return std::to_string(number);
}

// Skips blanks wherever they stand, so "1 2 " reads as 12 and a field of blanks as 0.
int ParseDigits(const std::string& text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    if (value > 1'000'000'000) break;  // wider than any field; keeps the sum in range
  }
  return static_cast<int>(value);
}

// Drops the padding that Load put on; blanks in front stay, and a text of blanks only becomes
// empty.
std::string TrimRight(std::string text) {
  size_t last = text.find_last_not_of(' ');
  text.resize(last == std::string::npos ? 0 : last + 1);
  return text;
}

}  // namespace

std::string Form::RangeMessage(const FormField& field) {
  return "Enter a number from " + std::to_string(field.min) + " to " + std::to_string(field.max);
}

// An index outside the fields is ignored. Nothing is loaded here; Run does that when it starts.
void Form::set_active(int index) {
  if (index >= 0 && index < field_count()) active_ = index;
}

void Form::Load(int index) {
  const FormField& f = fields_[static_cast<size_t>(index)];
  // A width of 0 or less counts as one column, here and in DrawField, so there is a cell for the
  // cursor.
  const int width = std::max(f.width, 1);
  edit_.set_text(PadTo(f.kind == FormField::Kind::kNumber ? NumberText(f.number) : f.text, width));
  edited_ = false;
}

void Form::Store() {
  FormField& f = fields_[static_cast<size_t>(active_)];
  if (f.kind == FormField::Kind::kNumber) {
    f.number = ParseDigits(edit_.text());
  } else if (edited_) {
    // An untouched field keeps its whole value, even one longer than the field (a picked path).
    f.text = TrimRight(edit_.text());
  }
}

void Form::DrawField(Console& con, int index) {
  const FormField& f = fields_[static_cast<size_t>(index)];
  const int width = std::max(f.width, 1);
  // The active field is drawn from edit_, which may be ahead of the stored value.
  if (index == active_) {
    WriteAt(con, f.col, f.row, edit_.text(), colors_.active);
    return;
  }
  // One arm makes a new string, so the result is a temporary, which the const reference keeps
  // alive to the end of the function.
  const std::string& value = f.kind == FormField::Kind::kNumber ? NumberText(f.number) : f.text;
  WriteAt(con, f.col, f.row, PadTo(value, width), colors_.inactive);
}

void Form::ShowMessage(Console& con) {
  const FormField& f = fields_[static_cast<size_t>(active_)];
  if (f.message.empty()) return;
  // Cells are saved only while none are held; otherwise a second call, as from Redraw, would save
  // the message itself as its own background.
  if (message_under_.empty()) {
    message_rect_ = {f.message_col, f.message_row, f.message_col + static_cast<int>(f.message.size()) - 1,
                     f.message_row};
    message_rect_.left = std::max(message_rect_.left, 1);
    message_rect_.right = std::min(message_rect_.right, platform::kCols);
    if (message_rect_.top < 1 || message_rect_.top > platform::kRows || message_rect_.right < message_rect_.left)
      return;
    for (int col = message_rect_.left; col <= message_rect_.right; ++col)
      message_under_.push_back(con.screen().at(col, message_rect_.top));
  }
  WriteAt(con, f.message_col, f.message_row, f.message, colors_.message);
}

void Form::HideMessage(Console& con) {
  size_t i = 0;
  // With nothing saved the loop does not run, so this may be called when no message is up.
  for (int col = message_rect_.left; col <= message_rect_.right && i < message_under_.size(); ++col)
    con.screen().at(col, message_rect_.top) = message_under_[i++];
  message_under_.clear();
}

// Looks at the stored number of the active field only, so Store has to come first. Text is
// accepted as it is.
bool Form::Acceptable() const {
  const FormField& f = fields_[static_cast<size_t>(active_)];
  return f.kind != FormField::Kind::kNumber || (f.number >= f.min && f.number <= f.max);
}

void Form::Enter(Console& con, int index) {
  HideMessage(con);
  const int old = active_;
  // Set before the old field is drawn, so that it appears in the inactive colour with its stored
  // value.
  active_ = index;
  DrawField(con, old);
  Load(active_);
  edit_.Home();
  fresh_ = true;
  DrawField(con, active_);
  ShowMessage(con);
}

void Form::Redraw(Console& con) {
  if (fields_.empty()) return;
  // Load replaces the text, so the cursor is walked back to its column from the start.
  const int pos = edit_.pos();
  Load(active_);
  edit_.Home();
  for (int i = 0; i < pos; ++i) edit_.Right();
  for (int i = 0; i < field_count(); ++i) DrawField(con, i);
  ShowMessage(con);
}

void Form::EditActive(int key) {
  const FormField& field = fields_[static_cast<size_t>(active_)];
  const bool is_number = field.kind == FormField::Kind::kNumber;
  if (platform::IsCharKey(key)) {
    const char c = static_cast<char>(platform::CharOf(key));
    // Refused before the field is cleared, so a stray letter does not cost the old number.
    if (is_number && (c < '0' || c > '9')) return;
    if (!is_number && field.upper_case)
      key = platform::HighCharKey(static_cast<unsigned char>(platform::AsciiUpper(c)));
    // Without this, typing 7 over a fresh 25 would give 75 in overwrite mode; cleared first, it
    // gives 7.
    if (is_number && fresh_) edit_.Clear();
  }
  const FieldChange change = edit_.Apply(key);
  // Switching the mode with Ins leaves the field fresh, but moving the cursor does not: a digit
  // typed after that edits the old number.
  if (change == FieldChange::kMoved || change == FieldChange::kEdited) fresh_ = false;
  if (change == FieldChange::kEdited) edited_ = true;
}

FormEnd Form::Run(Console& con) {
  // Also guards the code below, which indexes the active field and takes remainders by the field
  // count.
  if (fields_.empty()) return FormEnd::kAbandoned;
  const platform::CursorState cursor_before = con.cursor();
  con.ShowCursor(true);
  Load(active_);
  edit_.Home();
  fresh_ = true;
  for (int i = 0; i < field_count(); ++i) DrawField(con, i);
  ShowMessage(con);

  const int count = field_count();
  std::optional<FormEnd> end;
  std::optional<int> pending;  // a key already read that still has to be handled
  while (!end) {
    const FormField& f = fields_[static_cast<size_t>(active_)];
    // Every turn, because a hook's dialog may have hidden the cursor or moved it.
    con.ShowCursor(true);
    con.GotoXY(f.col + edit_.pos(), f.row);
    con.SetCursorShape(edit_.insert() ? platform::CursorShape::kBlock : platform::CursorShape::kNormal);
    int key = pending ? *pending : con.ReadKey();
    pending.reset();

    if (hook_) {
      // Gives the hook the value as typed so far. A hook that returns false after changing the
      // active field must have called Redraw, or a later Store can write the old characters over
      // its value.
      Store();
      if (hook_(*this, active_, key)) {
        Redraw(con);
        continue;
      }
    }

    int go_to = -1;  // the field to move to
    bool accept = false;
    switch (key) {
      case k::kKeyEnter:
      case k::kKeyTab:
      case k::kKeyDown:
      case k::kMouseDown:
      case k::kMouseLeftButton: go_to = (active_ + 1) % count; break;
      case k::kKeyUp:
      case k::kKeyShiftTab:
      // Adding count keeps the remainder from going negative: of three fields, 0 leads to (0 + 3 -
      // 1) % 3 = 2.
      case k::kMouseUp: go_to = (active_ + count - 1) % count; break;
      case k::kKeyF10:
      case k::kMouseRightButton: accept = true; break;
      case k::kKeyEsc:
        // What was typed is kept in the field even when abandoning, and without a range check.
        Store();
        end = FormEnd::kAbandoned;
        continue;
      case k::kKeyLeft:
      case k::kKeyRight:
        if (side_arrows_move_) {
          go_to = (active_ + (key == k::kKeyLeft ? count - 1 : 1)) % count;
          break;
        }
        [[fallthrough]];
      default: EditActive(key); break;
    }
    if (go_to >= 0 || accept) {
      Store();
      if (!Acceptable()) {
        // The field keeps the cursor; the message stands on the bottom row until the next key.
        const FormField& field = fields_[static_cast<size_t>(active_)];
        SavedArea bottom(con, {1, platform::kRows, platform::kCols, platform::kRows});
        std::string message = " " + RangeMessage(field) + " ";
        WriteCentered(con, 1, platform::kCols, platform::kRows, message, colors_.message);
        con.GotoXY(field.col + edit_.pos(), field.row);
        // The key that ends the message is not lost: the next turn handles it, hook included.
        pending = con.ReadKey();
        bottom.Restore();
        // The refused number is there to be corrected, so the next digit must not wipe it.
        fresh_ = false;
        continue;
      }
      if (accept) {
        end = FormEnd::kAccepted;
        continue;
      }
      Enter(con, go_to);
      continue;
    }
    DrawField(con, active_);
  }
  HideMessage(con);
  Store();
  Load(active_);  // shown as the value it became: an emptied number as 0
  DrawField(con, active_);
  // The shape goes back to normal, while visibility returns to what it was before the form.
  con.SetCursorShape(platform::CursorShape::kNormal);
  con.ShowCursor(cursor_before.visible);
  return *end;
}

}  // namespace scv::tui
