#include "editor/front_end.h"

#include <array>
#include <optional>
#include <string>

#include "dialogs/dialogs.h"
#include "editor/kit.h"
#include "platform/file_names.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/nested_menu.h"

namespace scv::editor {
namespace {

namespace k = platform;
using platform::Attr;

constexpr uint8_t kBar = Attr(k::kYellow, k::kBlue);
constexpr uint8_t kKeyName = Attr(k::kYellow, k::kRed);
constexpr int kCtrlK = 11, kCtrlQ = 17;

constexpr char kKeyLine[] = "  F2-Save F3-Indent F4-HideBlk F5-Copy F6-Move F7-Beg F8-End F9-Abort F10-Quit  ";
static_assert(sizeof kKeyLine - 1 == 80);

struct KeyName {
  int col;
  const char* name;
};
constexpr KeyName kKeyNames[] = {{3, "F2"},  {11, "F3"}, {21, "F4"}, {32, "F5"}, {40, "F6"},
                                 {48, "F7"}, {55, "F8"}, {62, "F9"}, {71, "F10"}};

// While the editor's window is open, Ctrl-Z, Ctrl-C and Ctrl-\ are its keys, not job control or the
// break key (Ctrl-S and Ctrl-Q are keys everywhere, never flow control); and a hangup or terminate does
// not take the text not yet saved with the program: it goes to a rescue file first.
class WindowOpen {
 public:
  WindowOpen(Console& con, EditorKit& kit) : con_(con) {
    con_.SetEditorKeys(true);
    con_.SetRescue([&kit] { kit.Rescue(); });
  }
  ~WindowOpen() {
    con_.SetRescue({});
    con_.SetEditorKeys(false);
  }
  WindowOpen(const WindowOpen&) = delete;
  WindowOpen& operator=(const WindowOpen&) = delete;

 private:
  Console& con_;
};

void Save(Console& con, EditorKit& kit, bool& saved) {
  tui::WriteAt(con, 1, 25, tui::CenterIn("Saving File...", 80), kKeyName);
  con.Present();
  saved = kit.Save() == 0;
  if (!saved) dialogs::ErrorBox(con, kit.save_message().empty() ? "Error - Unable to save file." : kit.save_message());
  FunctionKeyLine(con);
}

// What each function key of the editing loop leaves for the next pass, F3 to F8.
constexpr std::array<std::array<int, 2>, 6> kPendingCommands = {{
    {kCtrlQ, 'I'},  // F3: auto-indent on or off
    {kCtrlK, 'H'},  // F4: hide or show the block
    {kCtrlK, 'C'},  // F5: copy the block to the cursor
    {kCtrlK, 'V'},  // F6: move the block to the cursor
    {kCtrlK, 'B'},  // F7: the block's beginning
    {kCtrlK, 'K'},  // F8: the block's end
}};

}  // namespace

std::string ClockText(const platform::TimeOfDay& time) {
  const auto two = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
  return " " + two(time.hour) + ":" + two(time.minute) + " ";
}

void StatusClock::Call(Console& con, int kind, uint8_t shift_state) {
  if (counter_ < kLimit) {
    ++counter_;
  } else {
    counter_ = 0;
    tui::WriteAt(con, 65, 1, ClockText(con.clock().LocalTime()), kBar);
  }
  if (kind == 1) {
    std::string locks = (shift_state & 0x40) ? "CL" : "  ";
    locks += (shift_state & 0x20) ? " NL" : "   ";
    locks += (shift_state & 0x10) ? " SL" : "   ";
    tui::WriteAt(con, 72, 1, locks, kBar);
  }
}

void FunctionKeyLine(Console& con) {
  tui::WriteAt(con, 1, 25, kKeyLine, Attr(k::kYellow, k::kBlack));
  for (const KeyName& key : kKeyNames) tui::WriteAt(con, key.col, 25, key.name, kKeyName);
}

void DrawEditorRows(Console& con) {
  tui::WriteAt(con, 1, 1, std::string(80, ' '), kBar);
  tui::WriteAt(con, 2, 1, "F1", kKeyName);
  tui::WriteAt(con, 4, 1, "-Help", kBar);
  tui::WriteAt(con, 28, 1, "* * *   EDITOR   * * *", Attr(k::kWhite, k::kBlue));
  FunctionKeyLine(con);
}

void EditorHelpMenu(Console& con) {
  using tui::MenuPage;
  using tui::MenuSeparator;
  using tui::Submenu;
  tui::NestedMenuDef def;
  def.title = "Help Menu";
  def.col = 28;
  def.row = 5;
  def.items = {
      Submenu("Editor Help", "Editor Commands",
              {MenuSeparator(), MenuPage("F Key Commands", 1), MenuPage("Movement Commands", 2),
               MenuPage("Editing Commands", 3), MenuPage("Block Commands", 4), MenuPage("ASCII Codes", 5)}),
      MenuSeparator(),
      Submenu("Scrivona", "Scrivona",
              {MenuSeparator(), MenuPage("Adding Text Files", 21, 7), MenuPage("Adding HyperText", 22, 7),
               MenuPage("Editing a FileList", 23)}),
  };
  tui::RunNestedMenu(con, def, [&con](int topic) {
    dialogs::ShowHelpTopic(con, topic);
    return true;
  });
}

void EditTextFile(Console& con, const std::string& name, StatusClock& clock) {
  con.ShowCursor(true);
  EditorKit kit(con);
  const int setup = kit.SetUp(
      kTextBufferSize, {},
      {k::kKeyF1, k::kKeyF2, k::kKeyF3, k::kKeyF4, k::kKeyF5, k::kKeyF6, k::kKeyF7, k::kKeyF8, k::kKeyF9, k::kKeyF10},
      [&con, &clock](int kind, uint8_t shift_state) { clock.Call(con, kind, shift_state); });
  if (setup != 0) {
    dialogs::ErrorBox(con, setup == 1 ? "Insufficient heap space for text buffer" : "Unknown load error");
    tui::ClearScreen(con);
    return;
  }
  std::string refusal;
  switch (kit.Load(name)) {
    case 0: break;
    case 1:
      // Not there (or not to be opened): a new file, if one of that name can be made. Nothing is written
      // until the author saves.
      if (platform::ProbeCreate(kit.file_name()) != platform::CreateProbe::kCreatable)
        refusal = "Illegal file name " + name;
      break;
    case 2: refusal = "Insufficient text buffer size"; break;
    default: refusal = kit.load_message().empty() ? "Unknown read error" : kit.load_message(); break;
  }
  if (!refusal.empty()) {
    dialogs::ErrorBox(con, refusal);
    kit.Release();
    tui::ClearScreen(con);
    return;
  }

  WindowOpen window(con, kit);
  // Where the text went when the program last ended before it was saved; else what the file holds
  // that the screen cannot show.
  if (const std::optional<std::string> rescued = FindRescueFile(kit.file_name())) {
    const bool beside = rescued->starts_with(kit.file_name());
    kit.editor()->Notice("Unsaved text in " + (beside ? rescued->substr(rescued->rfind('/') + 1) : *rescued));
  } else if (const int kept = kit.kept_characters(); kept > 0) {
    kit.editor()->Notice(std::to_string(kept) + (kept == 1 ? " character" : " characters") + " kept as \xFE");
  }
  DrawEditorRows(con);
  tui::WriteAt(con, 65, 1, ClockText(con.clock().LocalTime()), kBar);
  std::span<const int> pending;
  for (bool editing = true; editing;) {
    const int end = kit.Edit(pending);
    pending = {};
    bool saved = false;
    switch (end) {
      case 0: EditorHelpMenu(con); break;
      case 1: Save(con, kit, saved); break;
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7: pending = kPendingCommands[static_cast<size_t>(end - 2)]; break;
      case 8: editing = false; break;
      case Editor::kEndSave: Save(con, kit, saved); break;
      case Editor::kEndAbandon: editing = false; break;
      case 9:
      case Editor::kEndSaveAndLeave:
        // Leaving would lose the text if it is not in its file: a failed save keeps the author here.
        Save(con, kit, saved);
        editing = !saved;
        break;
      default: break;
    }
  }
  kit.Release();
}

}  // namespace scv::editor
