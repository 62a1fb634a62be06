// scv's main menu: its definition, the notice line under it, and what each pick does.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "editor/front_end.h"
#include "platform/console.h"
#include "tui/menu.h"

namespace scv::shell {

using platform::Console;

// The picks in the order the menu shows them; the numbers are the menu's 1-based pick numbers.
enum class Pick : int {
  kInformation = 1,
  kEditText = 2,
  kCompileOne = 3,
  kCompileMultiple = 4,
  kCompileList = 5,
  kViewExecutable = 6,
  kHyperTextUtilities = 7,
  kQuit = 8,
};
inline constexpr int kPickCount = 8;

tui::MenuDef MainMenuDefinition();

// Row 25: one blank, the notice, two blanks, light grey on black.
void NoticeLine(Console& con);
// The notice's own 77 characters.
const std::string& NoticeText();

// What one pick does. Every pick comes back to the menu, which redraws the whole screen.
using PickAction = std::function<void(Console& con)>;
// Indexed by pick number - 1. An empty action returns to the menu at once.
using PickActions = std::array<PickAction, kPickCount>;

// The actions scv runs. "Quit" has none: the loop ends on it.
PickActions StandardPickActions();

// The picks themselves.
void InformationPick(Console& con);
void ViewExecutablePick(Console& con);
// "create/Edit Text File": the title, the name, its check, then the editor.
void EditTextPick(Console& con, editor::StatusClock& clock);
void CompileOnePick(Console& con);
void CompileMultiplePick(Console& con);

// The path a file name is started under: a bare name is taken from the current directory, never looked
// up along the search path.
std::string StartablePath(const std::string& name);

// One turn of the main menu: empties the keyboard buffer, draws the backdrop, the notice and the menu,
// lets the author choose (the highlight starts on `current`, which then becomes the pick chosen) and
// carries the pick out. False when "Quit" was chosen.
bool MainMenuTurn(Console& con, int& current, const PickActions& actions);

// Turns until "Quit".
void MainMenu(Console& con, const PickActions& actions);

}  // namespace scv::shell
