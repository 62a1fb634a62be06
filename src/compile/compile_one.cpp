#include "compile/compile_one.h"

#include <array>

#include "compile/write_exe.h"
#include "core/hypertext_database.h"
#include "core/line_buffer.h"
#include "dialogs/dialogs.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tui/form.h"
#include "tui/window.h"

namespace scv::compile {

using platform::Attr;

namespace {

constexpr uint8_t kLabelAttr = Attr(platform::kYellow, platform::kBlack);
constexpr uint8_t kNoteAttr = Attr(platform::kYellow, platform::kBlue);
constexpr uint8_t kProgressAttr = Attr(platform::kYellow, platform::kRed);
constexpr int kFieldCol = 36;
constexpr int kNameWidth = 44;

// The form's fields in ring order.
enum FieldIndex { kExe, kText, kPrint, kTextColor, kBackColor, kBarTextColor, kBarBackColor, kHyperText };

struct Label {
  int row, col;
  const char* text;
};
constexpr std::array<Label, 8> kLabels = {{
    {5, 6, "   Name of EXECUTABLE file : "},
    {8, 6, "         Name of TEXT file : "},
    {10, 6, "            Allow Printing : "},
    {12, 6, "                Text color : "},
    {14, 6, "          Background color : "},
    {16, 6, "Information Bar Text color : "},
    {18, 4, "Information Background color : "},
    {21, 1, "Name of compiled HYPERTEXT file : "},
}};

tui::FormField TextField(int row, int width, bool upper_case, std::string value) {
  tui::FormField f;
  f.kind = tui::FormField::Kind::kText;
  f.col = kFieldCol;
  f.row = row;
  f.width = width;
  f.upper_case = upper_case;
  f.text = std::move(value);
  f.message = "F1 - Help ";
  f.message_col = 1;
  f.message_row = 25;
  return f;
}

tui::FormField NumberField(int row, int width, int max, int value) {
  tui::FormField f;
  f.kind = tui::FormField::Kind::kNumber;
  f.col = kFieldCol;
  f.row = row;
  f.width = width;
  f.min = 0;
  f.max = max;
  f.number = value;
  f.message = "F1 - Help ";
  f.message_col = 1;
  f.message_row = 25;
  return f;
}

// The form pads nothing we want: a name is what was typed, less the blanks after it.
std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A note on row 23 until a key is pressed, with the row given back afterwards.
void ShowNote(Console& con, const std::string& note) {
  tui::SavedArea row23(con, tui::Rect{1, 23, platform::kCols, 23});
  tui::FillRect(con, tui::Rect{1, 23, platform::kCols, 23}, ' ', kLabelAttr);
  tui::WriteAt(con, 2, 23, note, kNoteAttr);
  dialogs::WaitAnyKey(con);
  row23.Restore();
}

bool HandleHelpKey(Console& con, tui::Form& form, int field, int key) {
  if (key != platform::kKeyF1) return false;
  switch (field) {
    case kExe: ShowNote(con, "The extension .EXE will be added automatically."); break;
    case kText:
      form.field(kText).text = dialogs::PickFile(con, "*.*");
      form.Redraw(con);
      break;
    case kPrint: ShowNote(con, "Enter Y if the reader is allowed to print the Text file."); break;
    case kHyperText:
      form.field(kHyperText).text = dialogs::PickFile(con, "*.hyp");
      form.Redraw(con);
      break;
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
  SingleCompileSettings s = DefaultSingleCompileSettings();

  dialogs::SetTextColors(con, platform::kYellow, platform::kBlack);
  dialogs::TitleScreen(con, "* * *  COMPILE  A  TEXT  FILE  * * *", platform::kWhite, platform::kBlue);
  for (const Label& label : kLabels) tui::WriteAt(con, label.col, label.row, label.text, kLabelAttr);
  dialogs::FormHintLine(con);

  tui::Form form({
      TextField(5, kNameWidth, false, s.exe_name),
      TextField(8, kNameWidth, false, s.text_name),
      TextField(10, 1, true, s.allow_printing),
      NumberField(12, 2, 15, s.text_color),
      NumberField(14, 1, 7, s.background_color),
      NumberField(16, 2, 15, s.bar_text_color),
      NumberField(18, 1, 7, s.bar_background_color),
      TextField(21, kNameWidth, false, s.hypertext_name),
  });
  form.set_key_hook([&con](tui::Form& f, int field, int key) { return HandleHelpKey(con, f, field, key); });
  if (form.Run(con) != tui::FormEnd::kAccepted) return std::nullopt;

  s.exe_name = Trimmed(form.field(kExe).text);
  s.text_name = Trimmed(form.field(kText).text);
  s.allow_printing = Trimmed(form.field(kPrint).text);
  s.text_color = static_cast<uint8_t>(form.field(kTextColor).number);
  s.background_color = static_cast<uint8_t>(form.field(kBackColor).number);
  s.bar_text_color = static_cast<uint8_t>(form.field(kBarTextColor).number);
  s.bar_background_color = static_cast<uint8_t>(form.field(kBarBackColor).number);
  s.hypertext_name = Trimmed(form.field(kHyperText).text);
  return s;
}

bool CheckHyperTextFile(Console& con, const std::string& name) {
  if (!dialogs::CheckFileName(con, name)) return false;
  if (!platform::FileExists(name)) {
    const std::string not_a_file = dialogs::NotAFileMessage(name);
    dialogs::ErrorBox(con, not_a_file.empty() ? "HyperText File " + name + " was not found" : not_a_file);
    return false;
  }
  const int64_t size = platform::FileSize(name);
  if (size > kMaxHyperTextBytes) {
    dialogs::ErrorBox(con, name + " is too large to be appended.");
    return false;
  }
  if (!core::ReadHyperTextHeader(name)) {
    dialogs::ErrorBox(con, name + " is not a compiled HyperText file.");
    return false;
  }
  return true;
}

std::optional<CompileState> CheckSingleCompile(Console& con, SingleCompileSettings& s) {
  if (!dialogs::CheckFileName(con, s.exe_name)) return std::nullopt;
  if (!dialogs::CheckFileName(con, s.text_name)) return std::nullopt;
  if (!dialogs::RequireFile(con, s.text_name)) return std::nullopt;
  const core::Report report = [&con](const std::string& message) { dialogs::ErrorBox(con, message); };
  if (!core::CheckTextFile(s.text_name, report)) return std::nullopt;

  CompileState state;
  if (!s.hypertext_name.empty()) {
    s.hypertext_name = dialogs::StripExtension(s.hypertext_name) + ".hyp";
    if (!CheckHyperTextFile(con, s.hypertext_name)) return std::nullopt;
    state.hypertext_name = s.hypertext_name;
  }
  s.exe_name = dialogs::StripExtension(s.exe_name) + ".EXE";

  core::DocumentSource doc;
  doc.text_path = s.text_name;
  doc.entry.print_flag = s.allow_printing == "Y" ? 1 : 0;
  doc.entry.text_color = s.text_color;
  doc.entry.background_color = s.background_color;
  doc.entry.bar_text_color = s.bar_text_color;
  doc.entry.bar_background_color = s.bar_background_color;
  state.documents.push_back(std::move(doc));
  return state;
}

void CompileOneText(Console& con, const ViewerSource& viewers) {
  std::optional<SingleCompileSettings> settings = RunCompileForm(con);
  if (!settings || settings->exe_name.empty() || settings->text_name.empty()) return;
  std::optional<CompileState> state = CheckSingleCompile(con, *settings);
  if (!state) return;

  dialogs::ShadedTitleScreen(con, "* * *  COMPILING  A  FILE  * * *", platform::kWhite, platform::kBlue);
  tui::Window progress(con, tui::Rect{1, 10, platform::kCols, 12}, tui::Border::kDouble, kProgressAttr);
  con.ShowCursor(false);
  tui::WriteCentered(con, 2, 79, 11, "Compiling File. Please wait...", kProgressAttr);
  con.Present();
  WriteExecutableTextFile(con, settings->exe_name, *state, viewers);
  progress.Remove();
  con.ShowCursor(true);
}

void CompileOneText(Console& con) {
  CompileOneText(con, OwnViewerSource(con.services().own_path));
}

}  // namespace scv::compile
