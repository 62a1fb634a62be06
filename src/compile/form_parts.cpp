#include "compile/form_parts.h"

#include <algorithm>

#include "compile/compile_one.h"
#include "compile/compile_report.h"
#include "dialogs/dialogs.h"
#include "platform/file_names.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::compile {

using platform::Attr;

namespace {

constexpr uint8_t kLabelAttr = Attr(platform::kYellow, platform::kBlack);
constexpr uint8_t kNoteAttr = Attr(platform::kYellow, platform::kBlue);
constexpr uint8_t kQuestionAttr = Attr(platform::kYellow, platform::kBlue);
constexpr uint8_t kProgressAttr = Attr(platform::kYellow, platform::kRed);

// Sets what both field kinds have in common. Limits, the starting value and upper-casing are left
// to the callers.
tui::FormField Field(tui::FormField::Kind kind, int col, int row, int width, const std::string& help) {
  tui::FormField f;
  f.kind = kind;
  f.col = col;
  f.row = row;
  f.width = width;
  f.message = help;
  f.message_col = 1;
  f.message_row = 25;
  return f;
}

}  // namespace

void DrawLabels(Console& con, std::span<const FormLabel> labels) {
  for (const FormLabel& label : labels) tui::WriteAt(con, label.col, label.row, label.text, kLabelAttr);
}

tui::FormField TextField(int col, int row, int width, bool upper_case, std::string value, const std::string& help) {
  tui::FormField f = Field(tui::FormField::Kind::kText, col, row, width, help);
  f.upper_case = upper_case;
  f.text = std::move(value);
  return f;
}

tui::FormField NumberField(int col, int row, int width, int max, int value, const std::string& help) {
  tui::FormField f = Field(tui::FormField::Kind::kNumber, col, row, width, help);
  f.min = 0;
  f.max = max;
  f.number = value;
  return f;
}

core::DocumentColors ColorsOf(const tui::Form& form, int first) {
  const auto color = [&](int i) { return static_cast<uint8_t>(form.field(first + i).number); };
  return {color(0), color(1), color(2), color(3)};
}

// Only blanks at the end go: "AB" with two blanks after it gives end 1, so the first two
// characters stay. A text of nothing but blanks becomes empty, which AttachHyperText takes as no
// file.
std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void ShowNote(Console& con, const std::string& note) {
  const tui::Rect row23{1, 23, platform::kCols, 23};
  // The row must be saved before it is filled, or Restore would bring back the cleared row.
  tui::SavedArea saved(con, row23);
  tui::FillRect(con, row23, ' ', kLabelAttr);
  tui::WriteAt(con, 2, 23, note, kNoteAttr);
  dialogs::WaitAnyKey(con);
  saved.Restore();
}

void PickIntoField(Console& con, tui::Form& form, int field, const std::string& mask) {
  form.field(field).text = dialogs::PickFile(con, mask);
  form.Redraw(con);
}

bool AskYesNo(Console& con, int col, const std::string& question) {
  const int right = std::min(col + static_cast<int>(question.size()) + 1, platform::kCols);
  tui::Window box(con, tui::Rect{col, 20, right, 22}, tui::Border::kDouble, kQuestionAttr);
  tui::WriteAt(con, col + 1, 21, question, kQuestionAttr);
  // The answer is awaited in the box, on the blank after "(Y/N)", not in the field the form left.
  const bool yes = ReadYesAt(con, right - 1, 21);
  box.Remove();
  return yes;
}

bool ReadYesAt(Console& con, int col, int row) {
  const platform::CursorState before = con.cursor();
  con.GotoXY(col, row);
  con.ShowCursor(true);
  int key = con.ReadKey();
  while (platform::IsMouseMove(key)) key = con.ReadKey();
  con.set_cursor(before);
  return key == 'Y' || key == 'y';
}

bool WriteWithProgress(Console& con, const std::string& message, const std::string& exe_name, const CompileState& state,
                       const ViewerSource& viewers) {
  return WriteWithProgress(con, message, exe_name, state, viewers, core::Unplaced(dialogs::ErrorBoxReport(con)));
}

bool WriteWithProgress(Console& con, const std::string& message, const std::string& exe_name, const CompileState& state,
                       const ViewerSource& viewers, const core::PlacedReport& report) {
  const tui::Rect inside{2, 11, platform::kCols - 1, 11};
  tui::Window progress(con, tui::Rect{1, 10, platform::kCols, 12}, tui::Border::kDouble, kProgressAttr);
  con.ShowCursor(false);
  tui::WriteCentered(con, inside.left, inside.right, 11, message, kProgressAttr);
  con.Present();
  const bool written = WriteExecutableTextFile(exe_name, state, viewers, report);
  if (written) {
    // Said where the author is looking, until a key: the pick otherwise ends without a word.
    tui::FillRect(con, inside, ' ', kProgressAttr);
    tui::WriteCentered(con, inside.left, inside.right, 11, ResultLine(exe_name, state), kProgressAttr);
    dialogs::WaitAnyKey(con);
  }
  progress.Remove();
  con.ShowCursor(true);
  return written;
}

std::string ExecutableFileName(const std::string& typed) {
  return platform::ResolveName(dialogs::StripExtension(typed) + ".EXE");
}

std::string HyperTextFileName(const std::string& typed) {
  return dialogs::StripExtension(typed) + ".HYP";
}

FaultReport::FaultReport(Console& con) {
  report = [this, &con](const std::string& file, int, const std::string& message) {
    this->file = file;
    dialogs::ErrorBox(con, message);
  };
}

bool AttachHyperText(Console& con, std::string& hypertext_name, CompileState& state) {
  return AttachHyperText(hypertext_name, state, core::Unplaced(dialogs::ErrorBoxReport(con)));
}

bool AttachHyperText(std::string& hypertext_name, CompileState& state, const core::PlacedReport& report) {
  if (hypertext_name.empty()) return true;
  hypertext_name = HyperTextFileName(hypertext_name);
  if (!CheckHyperTextFile(hypertext_name, core::Placed(report, hypertext_name))) return false;
  state.hypertext_name = hypertext_name;
  return true;
}

}  // namespace scv::compile
