// What the compilers' screens share: their labels and form fields, the notes on row 23, the yes/no
// boxes, the progress window around the writing, and the checks of a name about to be read or written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "compile/viewer_images.h"
#include "compile/write_exe.h"
#include "core/report.h"
#include "platform/console.h"
#include "tui/form.h"

namespace scv::compile {

using platform::Console;

struct FormLabel {
  int row, col;
  const char* text;
};
// The labels in yellow on black.
void DrawLabels(Console& con, std::span<const FormLabel> labels);

// A text field and a number field (0 to max) at (col, row), each with `help` at column 1 of row 25
// while it is active.
tui::FormField TextField(int col, int row, int width, bool upper_case, std::string value, const std::string& help);
tui::FormField NumberField(int col, int row, int width, int max, int value, const std::string& help);

// A document's colours as the form holds them in its four colour fields, the first of them at `first`
// (text, background, bar text, bar background, in that order).
core::DocumentColors ColorsOf(const tui::Form& form, int first);

// A name as typed, less the blanks after it.
std::string Trimmed(const std::string& text);

// Row 23 cleared to black and `note` written from column 2 in yellow on blue until a key is pressed;
// the row is given back afterwards.
void ShowNote(Console& con, const std::string& note);

// The two row-23 notes that several forms give.
inline constexpr char kExeNote[] = "The extension .EXE will be added automatically.";
inline constexpr char kPrintNote[] = "Enter Y if the reader is allowed to print the Text file.";

// F1 in a name field: the picker with `mask`; the field takes the path chosen, or empty, and is redrawn.
void PickIntoField(Console& con, tui::Form& form, int field, const std::string& mask);

// A box with a double border in yellow on blue, its top-left corner at column `col` of row 20, three rows
// high and two columns wider than the question, which stands in its middle row. One key is read (mouse
// movement is no answer); only Y or y means yes.
bool AskYesNo(Console& con, int col, const std::string& question);
// The key of a yes/no question, read with the cursor at (col, row), where the question's box awaits it,
// and then given back to where it was; mouse movement is no answer. True for Y or y.
bool ReadYesAt(Console& con, int col, int row);

// The window of rows 10 to 12, double border, yellow on red, with `message` centred on row 11 and the
// cursor hidden while exe_name is written; once it is, the result line (ResultLine) takes the message's
// place until a key is pressed. Then the window goes and the cursor comes back. What the writer returns;
// a refusal is shown in ErrorBox, or told to `report` with the file it concerns.
bool WriteWithProgress(Console& con, const std::string& message, const std::string& exe_name, const CompileState& state,
                       const ViewerSource& viewers);
bool WriteWithProgress(Console& con, const std::string& message, const std::string& exe_name, const CompileState& state,
                       const ViewerSource& viewers, const core::PlacedReport& report);

// The executable's name for a name as typed: its extension replaced by ".EXE". An existing file whose
// name differs only in the case of its letters (name.exe) is the one replaced, as on DOS, rather than
// left beside a second copy.
std::string ExecutableFileName(const std::string& typed);
// The HyperText file's name for a name as typed: its extension replaced by ".HYP"; it is found in any
// case of its letters.
std::string HyperTextFileName(const std::string& typed);

// A PlacedReport that shows each message in ErrorBox and keeps the file the last one was about, so that
// a form can come back with the cursor in the field that named it.
struct FaultReport {
  explicit FaultReport(Console& con);
  FaultReport(const FaultReport&) = delete;
  FaultReport& operator=(const FaultReport&) = delete;
  core::PlacedReport report;
  std::string file;  // empty until a refusal
};

// The HyperText name of a form: empty is none; otherwise it takes the extension ".HYP" and must pass
// CheckHyperTextFile, and then goes into the state. False after a refusal.
bool AttachHyperText(Console& con, std::string& hypertext_name, CompileState& state);
// The same, a refusal told to `report` with the name it took.
bool AttachHyperText(std::string& hypertext_name, CompileState& state, const core::PlacedReport& report);

}  // namespace scv::compile
