/*
 * Takes the author from the menu form to a written executable, one screen after another.
 * CompileMultiple owns the outer loop: menu form, HyperText file, documents, then the write.
 * EnterDocuments shows RunFileForm for each document and turns the typed values into an entry with
 * DocumentOf. A refused HyperText name or a fault on the executable itself leads back to the menu
 * form, and documents entered by then are kept, so they are not asked for again.
 */
#include "compile/compile_multiple.h"

#include "compile/compile_report.h"
#include "compile/file_list.h"
#include "compile/form_parts.h"
#include "compile/menu_form.h"
#include "compile/write_exe.h"
#include "dialogs/dialogs.h"
#include "platform/file_names.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/form.h"
#include "tui/window.h"

namespace scv::compile {

using platform::Attr;

namespace {

constexpr int kFieldCol = 35;
constexpr char kHelp[] = " F1-Help ";

// These number the fields in the order RunFileForm lists them, so the two must change together.
// ColorsOf is given only the first colour's index, so the four colours stay in a row.
enum FieldIndex { kText, kPick, kPrint, kTextColor, kBackColor, kBarTextColor, kBarBackColor };

// Each label starts so that it ends in column 33: 29 characters from column 5, or 31 from column
// 3. The fields then line up at kFieldCol.
constexpr FormLabel kLabels[] = {
    {8, 5, "         Name of TEXT file : "},    {10, 5, "                Menu Pick : "},
    {12, 5, "            Allow Printing : "},   {14, 5, "                Text color : "},
    {16, 5, "          Background color : "},   {18, 5, "Information Bar Text color : "},
    {20, 3, "Information Background color : "},
};

// The hot-key note: a window of its own in the middle of the form.
void ShowHotKeyNote(Console& con) {
  const uint8_t attr = Attr(platform::kYellow, platform::kRed);
  con.ShowCursor(false);  // the form shows it again in its field
  tui::Window box(con, tui::Rect{17, 10, 63, 13}, tui::Border::kDouble, attr);
  tui::WriteAt(con, 19, 11, "The first Uppercase letter in the Menu Pick", attr);
  tui::WriteAt(con, 19, 12, "will be highlighted and act as a \"Hot Key\"", attr);
  dialogs::WaitAnyKey(con);
  box.Remove();
}

bool HandleHelpKey(Console& con, tui::Form& form, int field, int key) {
  if (key != platform::kKeyF1) return false;
  switch (field) {
    case kText: PickIntoField(con, form, kText, "*.*"); break;
    case kPick: ShowHotKeyNote(con); break;
    case kPrint: ShowNote(con, kPrintNote); break;
    default: dialogs::ColorChart(con); break;
  }
  return true;
}

// The entry loop: documents are added to `state` until the author compiles, stops or abandons. False
// when the pick ends without compiling.
bool EnterDocuments(Console& con, CompileState& state) {
  std::vector<core::DocumentSource>& docs = state.documents;
  DocumentValues values;
  for (;;) {
    const bool accepted = RunFileForm(con, static_cast<int>(docs.size()) + 1, values);
    if (!accepted) {
      // With fewer than two documents Esc ends the pick unasked. With two or more, a no to Abort
      // Entry falls through, and what the form held is handled as if it had been accepted.
      if (docs.size() < 2) return false;
      if (AskYesNo(con, 50, kAbortEntry)) return false;
    }
    if (values.text_name.empty()) {
      if (docs.size() >= 2 && AskYesNo(con, 42, kCompileCurrent)) return true;
      // A yes carries the empty name on to the checks below, where it is refused and the form
      // comes back.
      if (!AskYesNo(con, 42, kContinueEntries)) return false;
    }
    // A name that CheckFileName turns down adds nothing but still leads to Add Another, with the
    // values kept for the next form.
    if (dialogs::CheckFileName(con, values.text_name)) {
      if (!platform::FileExists(values.text_name) || values.menu_pick.empty()) {
        dialogs::ErrorBox(con, "Error - incorrect filename or no Menu listing.");
        continue;
      }
      docs.push_back(DocumentOf(values));
      // Only a document that was added clears the form; after a refusal the author finds the typed
      // values again.
      values = {};
    }
    // True is returned here even with one document, so the caller has to check for the minimum of
    // two.
    if (!AskYesNo(con, 50, kAddAnother)) return true;
    // The tables hold 250 documents: a 251st is refused and the ones entered are compiled.
    if (docs.size() >= static_cast<size_t>(core::kMaxDocuments)) {
      dialogs::ErrorBox(con, kListFull);
      return true;
    }
  }
}

}  // namespace

bool RunFileForm(Console& con, int number, DocumentValues& values) {
  dialogs::SetTextColors(con, platform::kYellow, platform::kBlack);
  dialogs::TitleScreen(con, "* * *  COMPILE  MULTIPLE  TEXT  FILES  * * *", platform::kWhite, platform::kBlue);
  tui::WriteAt(con, 2, 5, "File Number " + std::to_string(number), Attr(platform::kWhite, platform::kBlack));
  DrawLabels(con, kLabels);
  dialogs::FormHintLine(con);

  tui::Form form({
      TextField(kFieldCol, 8, 44, false, values.text_name, kHelp),
      TextField(kFieldCol, 10, 40, false, values.menu_pick, kHelp),
      TextField(kFieldCol, 12, 1, true, values.allow_printing, kHelp),
      NumberField(kFieldCol, 14, 2, 15, values.colors.text, kHelp),
      NumberField(kFieldCol, 16, 1, 7, values.colors.background, kHelp),
      NumberField(kFieldCol, 18, 2, 15, values.colors.bar_text, kHelp),
      NumberField(kFieldCol, 20, 1, 7, values.colors.bar_background, kHelp),
  });
  form.set_key_hook([&con](tui::Form& f, int field, int key) { return HandleHelpKey(con, f, field, key); });
  const bool accepted = form.Run(con) == tui::FormEnd::kAccepted;

  // The fields are copied back however the form ended, since EnterDocuments may still use them
  // after Esc.
  values.text_name = Trimmed(form.field(kText).text);
  values.menu_pick = Trimmed(form.field(kPick).text);
  values.allow_printing = Trimmed(form.field(kPrint).text);
  values.colors = ColorsOf(form, kTextColor);
  return accepted;
}

core::DocumentSource DocumentOf(const DocumentValues& values) {
  core::DocumentSource doc;
  doc.text_path = values.text_name;
  doc.entry.menu_pick = values.menu_pick;
  doc.entry.print_flag = values.allow_printing == "Y" ? 1 : 0;
  doc.entry.colors = values.colors;
  return doc;
}

void CompileMultiple(Console& con, const ViewerSource& viewers) {
  MenuSettings typed;
  int field = kMenuExeField;
  std::optional<std::vector<core::DocumentSource>> entered;  // once entered, kept while the menu is mended
  // A refusal of the menu screen's names brings its form back as typed, the cursor in the field at fault.
  for (;;) {
    std::optional<MenuSettings> menu = RunMenuForm(con, typed, field);
    if (!menu || menu->exe_name.empty()) return;
    typed = *menu;
    // A new state for each turn keeps nothing of a menu or HyperText file from the turn before;
    // the documents are put back from `entered`.
    CompileState state;
    state.menu = MenuHeaderOf(*menu);
    if (!AttachHyperText(con, menu->hypertext_name, state)) {
      field = kMenuHyperTextField;
      continue;
    }
    if (!entered) {
      if (!EnterDocuments(con, state)) return;
      if (state.documents.size() < 2) {
        dialogs::ErrorBox(con, "Please use single file option");
        return;
      }
      // Asked only on the turn the documents are entered, so mending the executable's name later
      // does not bring the question up again.
      if (AskYesNo(con, 10, kCreateFileList)) WriteFileList(con, state.documents);
      entered = state.documents;
    }
    state.documents = *entered;

    // Names in other capitals than on disk cost one reading of their folder for the whole compile.
    platform::DirectoryCache folders;
    const std::string exe_name = ExecutableFileName(menu->exe_name);
    if (!CompileAnyway(con, ButtonWarnings(state))) return;
    dialogs::ShadedTitleScreen(con, "* * *  COMPILING  FILES  * * *", platform::kWhite, platform::kBlue);
    FaultReport fault(con);
    // The loop goes round only when the write failed and the fault names the executable. Success,
    // or a fault in another file such as a text that is too long, ends the pick.
    if (WriteWithProgress(con, "Compiling and Compressing Files. Please wait...", exe_name, state, viewers,
                          fault.report) ||
        fault.file != exe_name)
      return;
    field = kMenuExeField;
  }
}

void CompileMultiple(Console& con) {
  CompileMultiple(con, OwnViewerSource(con.services().own_path));
}

}  // namespace scv::compile
