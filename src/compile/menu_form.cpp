#include "compile/menu_form.h"

#include "compile/form_parts.h"
#include "dialogs/dialogs.h"
#include "platform/keys.h"
#include "tui/form.h"

namespace scv::compile {

namespace {

constexpr int kFieldCol = 39;
constexpr int kNameWidth = 39;
constexpr char kHelp[] = " F1-Help ";

enum FieldIndex { kExe, kTitle, kTitleColor, kTitleBackground, kMenuForeground, kMenuBackground, kFill, kHyperText };
static_assert(kExe == kMenuExeField && kHyperText == kMenuHyperTextField);

// Row comes first here, while the field builders take the column first. The rows match those of
// the fields.
constexpr FormLabel kLabels[] = {
    {6, 8, "Name of EXECUTABLE file : "},       {8, 9, "     Menu Screen Title : "},
    {10, 9, "     Title Text color  : "},       {12, 9, "Title Background color : "},
    {14, 4, "Menu Screen Foreground color : "}, {16, 4, "Menu Screen Background color : "},
    {18, 4, "  Menu Screen Fill Character : "}, {20, 1, "Name of compiled HYPERTEXT file : "},
};

bool HandleHelpKey(Console& con, tui::Form& form, int field, int key) {
  if (key != platform::kKeyF1) return false;
  switch (field) {
    case kExe: ShowNote(con, kExeNote); break;
    case kTitle: ShowNote(con, "Title will be in a box at the top of the Menu Screen."); break;
    case kFill: dialogs::AsciiChart(con); break;
    case kHyperText: PickIntoField(con, form, kHyperText, "*.HYP"); break;
    default: dialogs::ColorChart(con); break;
  }
  return true;
}

}  // namespace

std::optional<MenuSettings> RunMenuForm(Console& con) {
  return RunMenuForm(con, MenuSettings(), kExe);
}

std::optional<MenuSettings> RunMenuForm(Console& con, const MenuSettings& start, int field) {
  MenuSettings s = start;
  dialogs::SetTextColors(con, platform::kYellow, platform::kBlack);
  dialogs::TitleScreen(con, "* * *  DEFINE  THE  MENU  SCREEN  * * *", platform::kWhite, platform::kBlue);
  DrawLabels(con, kLabels);
  dialogs::FormHintLine(con);

  tui::Form form({
      TextField(kFieldCol, 6, kNameWidth, false, s.exe_name, kHelp),
      TextField(kFieldCol, 8, kNameWidth, false, s.menu_title, kHelp),
      NumberField(kFieldCol, 10, 2, 15, s.title_text_color, kHelp),
      NumberField(kFieldCol, 12, 1, 7, s.title_background_color, kHelp),
      NumberField(kFieldCol, 14, 2, 15, s.menu_foreground_color, kHelp),
      NumberField(kFieldCol, 16, 1, 7, s.menu_background_color, kHelp),
      NumberField(kFieldCol, 18, 3, 254, s.fill_character, kHelp),
      TextField(kFieldCol, 20, kNameWidth, false, s.hypertext_name, kHelp),
  });
  form.set_key_hook([&con](tui::Form& f, int at, int key) { return HandleHelpKey(con, f, at, key); });
  form.set_active(field);
  if (form.Run(con) != tui::FormEnd::kAccepted) return std::nullopt;

  s.exe_name = Trimmed(form.field(kExe).text);
  s.menu_title = Trimmed(form.field(kTitle).text);
  s.title_text_color = static_cast<uint8_t>(form.field(kTitleColor).number);
  s.title_background_color = static_cast<uint8_t>(form.field(kTitleBackground).number);
  s.menu_foreground_color = static_cast<uint8_t>(form.field(kMenuForeground).number);
  s.menu_background_color = static_cast<uint8_t>(form.field(kMenuBackground).number);
  s.fill_character = static_cast<uint8_t>(form.field(kFill).number);
  s.hypertext_name = Trimmed(form.field(kHyperText).text);
  return s;
}

// The menu's foreground and background become the colours of the fill character. The executable
// and HyperText names are not part of the header, so the caller must take them from the settings.
core::MenuHeader MenuHeaderOf(const MenuSettings& s) {
  core::MenuHeader h;
  h.title = s.menu_title;
  h.title_color = s.title_text_color;
  h.title_background = s.title_background_color;
  h.fill_color = s.menu_foreground_color;
  h.fill_background = s.menu_background_color;
  h.fill_char = s.fill_character;
  return h;
}

}  // namespace scv::compile
