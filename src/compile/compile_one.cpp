/*
 * Runs the compile of one text as a loop: show the form, check what was typed, ask about button
 * warnings, write the executable, and after a refusal show the form again with the cursor at the
 * fault. CheckSingleCompile turns the form's settings into the CompileState that the writer takes,
 * and gives the executable name its final form on the way. A FaultReport brings the name of the
 * refused file back to the loop, which compares it with the names in the form to choose the field.
 */
#include "compile/compile_one.h"

#include "compile/compile_report.h"
#include "compile/form_parts.h"
#include "compile/write_exe.h"
#include "core/hypertext_database.h"
#include "core/line_buffer.h"
#include "dialogs/dialogs.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tui/form.h"

namespace scv::compile {

namespace {

// The longest label fills columns 1 to 34, column 35 stays blank, and a 44-wide field from 36 ends
// at 79, inside the 80-column screen.
constexpr int kFieldCol = 36;
constexpr int kNameWidth = 44;
constexpr char kHelp[] = "F1 - Help ";

// The form's fields in ring order.
enum FieldIndex { kExe, kText, kPrint, kTextColor, kBackColor, kBarTextColor, kBarBackColor, kHyperText };

// Row comes before column here, whereas the field helpers below take the column first.
constexpr FormLabel kLabels[] = {
    {5, 6, "   Name of EXECUTABLE file : "},    {8, 6, "         Name of TEXT file : "},
    {10, 6, "            Allow Printing : "},   {12, 6, "                Text color : "},
    {14, 6, "          Background color : "},   {16, 6, "Information Bar Text color : "},
    {18, 4, "Information Background color : "}, {21, 1, "Name of compiled HYPERTEXT file : "},
};

// Returns false for any key but F1, leaving it to the form. The default case serves the four
// colour fields, so a new field of another kind needs a case of its own or F1 would show it the
// colour chart.
bool HandleHelpKey(Console& con, tui::Form& form, int field, int key) {
  if (key != platform::kKeyF1) return false;
  switch (field) {
    case kExe: ShowNote(con, kExeNote); break;
    case kText: PickIntoField(con, form, kText, "*.*"); break;
    case kPrint: ShowNote(con, kPrintNote); break;
    case kHyperText: PickIntoField(con, form, kHyperText, "*.HYP"); break;
    default: dialogs::ColorChart(con); break;
  }
  return true;
}

}  // namespace

bool EnoughCompileMemory(uint64_t largest_free_block) {
  return largest_free_block >= kCompileMemoryNeeded;
}

bool CheckCompileMemory(Console& con) {
  if (EnoughCompileMemory(con.services().largest_free_block())) return true;
  dialogs::ErrorBox(con, "Insufficient memory to execute");
  return false;
}

SingleCompileSettings DefaultSingleCompileSettings() {
  return {};
}

std::optional<SingleCompileSettings> RunCompileForm(Console& con) {
  return RunCompileForm(con, DefaultSingleCompileSettings(), kExe);
}

std::optional<SingleCompileSettings> RunCompileForm(Console& con, const SingleCompileSettings& start, int field) {
  SingleCompileSettings s = start;

  dialogs::SetTextColors(con, platform::kYellow, platform::kBlack);
  dialogs::TitleScreen(con, "* * *  COMPILE  A  TEXT  FILE  * * *", platform::kWhite, platform::kBlue);
  DrawLabels(con, kLabels);
  dialogs::FormHintLine(con);

  // The order must follow FieldIndex: the help hook, set_active and the reads after Run address
  // the fields by that number.
  tui::Form form({
      TextField(kFieldCol, 5, kNameWidth, false, s.exe_name, kHelp),
      TextField(kFieldCol, 8, kNameWidth, false, s.text_name, kHelp),
      TextField(kFieldCol, 10, 1, true, s.allow_printing, kHelp),
      NumberField(kFieldCol, 12, 2, 15, s.colors.text, kHelp),
      NumberField(kFieldCol, 14, 1, 7, s.colors.background, kHelp),
      NumberField(kFieldCol, 16, 2, 15, s.colors.bar_text, kHelp),
      NumberField(kFieldCol, 18, 1, 7, s.colors.bar_background, kHelp),
      TextField(kFieldCol, 21, kNameWidth, false, s.hypertext_name, kHelp),
  });
  form.set_key_hook([&con](tui::Form& f, int at, int key) { return HandleHelpKey(con, f, at, key); });
  form.set_active(field);
  if (form.Run(con) != tui::FormEnd::kAccepted) return std::nullopt;

  // Trimming makes a name of blanks only empty, which CompileOneText takes as no compile at all.
  s.exe_name = Trimmed(form.field(kExe).text);
  s.text_name = Trimmed(form.field(kText).text);
  s.allow_printing = Trimmed(form.field(kPrint).text);
  s.colors = ColorsOf(form, kTextColor);
  s.hypertext_name = Trimmed(form.field(kHyperText).text);
  return s;
}

bool CheckHyperTextFile(Console& con, const std::string& name) {
  return CheckHyperTextFile(name, dialogs::ErrorBoxReport(con));
}

bool CheckHyperTextFile(const std::string& name, const core::Report& report) {
  if (!dialogs::CheckFileName(name, report)) return false;
  if (!platform::FileExists(name)) {
    const std::string not_a_file = dialogs::NotAFileMessage(name);
    report(not_a_file.empty() ? "HyperText File " + name + " was not found" : not_a_file);
    return false;
  }
  const int64_t size = platform::FileSize(name);
  // The limit is inclusive: 64000 bytes pass, 64001 are refused.
  if (size > kMaxHyperTextBytes) {
    report(name + " is too large to be appended.");
    return false;
  }
  if (!core::ReadHyperTextHeader(name)) {
    report(name + " is not a compiled HyperText file.");
    return false;
  }
  // A database whose index does not fit it (a copy cut short, say) would be carried along only for every
  // reader to be told at the first H that it is damaged: it is read here as a reader would read it.
  return core::ReadEntryIndex(name, report).has_value();
}

std::optional<CompileState> CheckSingleCompile(Console& con, SingleCompileSettings& s) {
  return CheckSingleCompile(s, core::Unplaced(dialogs::ErrorBoxReport(con)));
}

std::optional<CompileState> CheckSingleCompile(SingleCompileSettings& s, const core::PlacedReport& report) {
  // The order decides which fault is told when there are several: a bad executable name is
  // reported before a missing text file.
  if (!dialogs::CheckFileName(s.exe_name, core::Placed(report, s.exe_name))) return std::nullopt;
  if (!dialogs::CheckFileName(s.text_name, core::Placed(report, s.text_name))) return std::nullopt;
  if (!dialogs::RequireFile(s.text_name, core::Placed(report, s.text_name))) return std::nullopt;
  if (!core::CheckTextFile(s.text_name, core::PlacedLines(report, s.text_name))) return std::nullopt;

  CompileState state;
  if (!AttachHyperText(s.hypertext_name, state, report)) return std::nullopt;
  // Changed only after the checks have passed, so a fault up to here carries the name as typed,
  // and one from the writer can carry the final name.
  s.exe_name = ExecutableFileName(s.exe_name);

  core::DocumentSource doc;
  doc.text_path = s.text_name;
  // Only an exact "Y" gives 1; "N", "x" and an emptied field give 0.
  doc.entry.print_flag = s.allow_printing == "Y" ? 1 : 0;
  doc.entry.colors = s.colors;
  state.documents.push_back(std::move(doc));
  return state;
}

void CompileOneText(Console& con, const ViewerSource& viewers) {
  SingleCompileSettings typed = DefaultSingleCompileSettings();
  int field = kExe;
  // A refusal brings the form back as it was typed, the cursor in the field at fault: one typo is not
  // worth a whole form typed again.
  for (;;) {
    std::optional<SingleCompileSettings> settings = RunCompileForm(con, typed, field);
    if (!settings || settings->exe_name.empty() || settings->text_name.empty()) return;
    // Kept before the checks alter the settings, so that the form comes back with REPORT and not
    // REPORT.EXE.
    typed = *settings;
    FaultReport fault(con);
    std::optional<CompileState> state = CheckSingleCompile(*settings, fault.report);
    if (state) {
      const std::vector<core::ButtonWarning> warnings = ButtonWarnings(*state);
      if (!CompileAnyway(con, warnings)) {
        // The first warning decides the field. front() needs a non-empty list, so this relies on
        // CompileAnyway agreeing when there are no warnings.
        field = warnings.front().file == state->hypertext_name ? kHyperText : kText;
        continue;
      }
      dialogs::ShadedTitleScreen(con, "* * *  COMPILING  A  FILE  * * *", platform::kWhite, platform::kBlue);
      if (WriteWithProgress(con, "Compiling File. Please wait...", settings->exe_name, *state, viewers, fault.report))
        return;
    }
    // The executable is compared under both its typed and its final name. The HyperText name
    // counts only when one was typed, since a fault without a file would otherwise equal the empty
    // name and bring the form back for nothing.
    if (fault.file == typed.text_name)
      field = kText;
    else if (fault.file == typed.exe_name || fault.file == settings->exe_name)
      field = kExe;
    else if (!typed.hypertext_name.empty() && fault.file == settings->hypertext_name)
      field = kHyperText;
    else
      return;  // not a field's fault (the program's own viewers): nothing on the form would mend it
  }
}

void CompileOneText(Console& con) {
  CompileOneText(con, OwnViewerSource(con.services().own_path));
}

}  // namespace scv::compile
