// Input forms: linked text and number fields edited in a ring, with range checks, per-field messages and
// a per-key hook through which a program handles keys of its own (F1 help).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/draw.h"
#include "tui/field_edit.h"

namespace scv::tui {

struct FormField {
  enum class Kind { kText, kNumber };
  Kind kind = Kind::kText;
  int col = 1, row = 1;     // where the field starts
  int width = 1;            // characters shown and typed
  bool upper_case = false;  // text: letters a-z typed become capitals
  // Number fields hold 0..(10^width-1) and must lie in [min, max]. An empty number field is 0; 0 shows
  // as "0"; the first character typed into a field just entered replaces its old value.
  int min = 0, max = 0;
  std::string text;     // text fields: the value
  int number = 0;       // number fields: the value
  std::string message;  // shown while the field is active (empty: none)
  int message_col = 1, message_row = 25;
};

struct FormColors {
  uint8_t active = platform::Attr(platform::kWhite, platform::kBlue);
  uint8_t inactive = platform::Attr(platform::kBlue, platform::kLightGray);
  uint8_t message = platform::Attr(platform::kYellow, platform::kRed);
};

enum class FormEnd { kAccepted, kAbandoned };

class Form {
 public:
  explicit Form(std::vector<FormField> fields, FormColors colors = {}) : fields_(std::move(fields)), colors_(colors) {}

  // Called before the form handles a key; returning true consumes it. The hook may change field values
  // (then call Redraw) and draw on the screen.
  using KeyHook = std::function<bool(Form& form, int field_index /*0-based*/, int key)>;
  void set_key_hook(KeyHook hook) { hook_ = std::move(hook); }

  // Runs the ring: Enter, Tab and Down go to the next field (last to first), Up and Shift-Tab to the
  // previous; F10 or the right button accept, Esc abandons. A number outside its field's range is refused
  // with the range message and the cursor stays in the field.
  FormEnd Run(Console& con);

  FormField& field(int index) { return fields_[static_cast<size_t>(index)]; }
  const FormField& field(int index) const { return fields_[static_cast<size_t>(index)]; }
  int active() const { return active_; }
  // The field the next Run starts in (0-based); the first one unless set.
  void set_active(int index);
  int field_count() const { return static_cast<int>(fields_.size()); }
  // Draws every field with its current value, and the active field's message. A hook that changed
  // field values calls this to show them.
  void Redraw(Console& con);

  // Left and Right go to the previous and next field instead of moving inside the field: for forms whose
  // fields are the lines of one text.
  void set_side_arrows_move(bool on) { side_arrows_move_ = on; }

  // The range message of a number field: "Enter a number from 0 to 15".
  static std::string RangeMessage(const FormField& field);

 private:
  void Load(int index);
  void Store();
  void DrawField(Console& con, int index);
  void ShowMessage(Console& con);
  void HideMessage(Console& con);
  bool Acceptable() const;
  void Enter(Console& con, int index);
  // A key that is not the form's own, given to the active field: digits only in a number, where the
  // first one typed replaces the number; letters made capitals where the field asks for them.
  void EditActive(int key);

  std::vector<FormField> fields_;
  FormColors colors_;
  KeyHook hook_;
  int active_ = 0;
  bool side_arrows_move_ = false;
  // The active field while it is being edited: its characters, cursor and mode.
  FieldEdit edit_;
  bool fresh_ = false;   // just entered: the first digit typed replaces a number
  bool edited_ = false;  // changed since it was loaded
  // What the active field's message covers.
  std::vector<platform::Cell> message_under_;
  Rect message_rect_{0, 0, -1, -1};
};

}  // namespace scv::tui
