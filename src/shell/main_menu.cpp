/*
 * Runs the main menu as a loop of independent turns. MainMenu keeps the highlighted pick, and
 * MainMenuTurn redraws the screen, asks tui::RunMenu for a pick number and calls the action stored
 * under it. StandardPickActions fills that table, so the loop knows nothing of what a pick does
 * and a caller may pass other actions. The picks that start programs go through StartablePath and
 * the runner, and report a refused start in an error box before the menu returns.
 */
#include "shell/main_menu.h"

#include <memory>
#include <string_view>

#include "compile/compile_multiple.h"
#include "compile/compile_one.h"
#include "compile/file_list.h"
#include "dialogs/dialogs.h"
#include "editor/front_end.h"
#include "hyperutil/utility.h"
#include "platform/file_names.h"
#include "platform/io_error.h"
#include "runner/runner.h"
#include "tui/draw.h"

namespace scv::shell {
namespace {

using platform::Attr;

constexpr std::string_view kNotice = "Scrivona 1.1  (c) Halvorin Text Systems.  What you compile is yours to share.";
static_assert(kNotice.size() == 77, "the notice fills row 25 between one blank and two");

}  // namespace

tui::MenuDef MainMenuDefinition() {
  tui::MenuDef def;
  def.heading = "Scrivona Ver 1.1";
  def.picks = {"Information ",        "create/Edit Text File", "compile One Text File", "compile Multiple Files ",
               "compile a file List", "View Executable File",  "HyperText Utilities",   "Quit"};
  def.columns = 2;
  def.top_row = 10;
  def.margin = 3;
  def.border = tui::Border::kDouble;
  def.shadow = {.left = 1, .right = 0, .below = 1};
  def.colors = {
      .box = Attr(platform::kBlack, platform::kCyan),
      .border = Attr(platform::kBlue, platform::kCyan),
      .heading = Attr(platform::kWhite, platform::kCyan),
      .hot = Attr(platform::kWhite, platform::kCyan),
      .highlight = Attr(platform::kWhite, platform::kRed),
      .marker = Attr(platform::kBlue, platform::kRed),
  };
  // This is pick 8, the same value MainMenuTurn compares with to end the loop.
  def.escape_pick = static_cast<int>(Pick::kQuit);
  return def;
}

const std::string& NoticeText() {
  static const std::string text(kNotice);
  return text;
}

void NoticeLine(Console& con) {
  // The widths add up to one full row: 1 blank + 77 characters + 2 blanks = 80 columns.
  tui::WriteAt(con, 1, platform::kRows, " " + NoticeText() + "  ", Attr(platform::kLightGray, platform::kBlack));
}

std::string StartablePath(const std::string& name) {
  std::string path = platform::ResolveName(name);
  // The test is made on the resolved name: one without a slash, such as DEMO.EXE, becomes
  // ./DEMO.EXE, while a path with a slash anywhere stays as it is.
  if (path.find('/') == std::string::npos) path = "./" + path;
  return path;
}

// Starts a file that is there; one the system will not start (copied without its execute bits, or no
// program at all) is told so, instead of the pick coming back as if it had run.
void StartFile(Console& con, const std::string& name) {
  // Zero means the file ran; any other value is an errno, turned into a DOS error number because
  // ErrorText words those.
  if (const int refusal = runner::RunFileSwapped(con, StartablePath(name))) {
    dialogs::ErrorBox(con, name + " cannot be started: " +
                               dialogs::ErrorText(platform::DosErrorFromErrno(refusal, platform::IoDirection::kRead)));
  }
}

// Without the information program beside scv, the pick silently returns to the menu. The file name
// is appended directly, so the directory must bring its own trailing separator.
void InformationPick(Console& con) {
  const std::string info = dialogs::ProgramDirectory(con) + "scvinfo.exe";
  if (platform::FileExists(info)) StartFile(con, info);
}

void ViewExecutablePick(Console& con) {
  con.set_text_attr(Attr(platform::Foreground(con.text_attr()), platform::kBlack));
  tui::ClearScreen(con);
  dialogs::ShadedTitleScreen(con, "* * *  VIEW  AN  EXECUTABLE  TEXT  FILE  * * *", platform::kWhite, platform::kBlue);
  const std::string answer = dialogs::AskFileName(con, "EXE", "*.EXE", true, true);
  // Hidden before the empty answer is tested, so that both ways out leave the cursor off.
  con.ShowCursor(false);
  if (answer.empty()) return;
  const std::string name = dialogs::StripExtension(answer) + ".EXE";
  if (dialogs::RequireFile(con, name)) StartFile(con, name);
}

void EditTextPick(Console& con, editor::StatusClock& clock) {
  con.set_text_attr(Attr(platform::Foreground(con.text_attr()), platform::kBlack));
  tui::ClearScreen(con);
  dialogs::ShadedTitleScreen(con, "* * *  EDIT  A  TEXT  FILE  * * *", platform::kWhite, platform::kBlue);
  const std::string name = dialogs::AskFileName(con, "TEXT", "*.*", true, true);
  // The order matters: an empty answer leaves before either check can complain about it, and the
  // editor opens only after both have passed.
  if (name.empty() || !dialogs::CheckFileName(con, name) || !dialogs::FileOrNothing(con, name)) return;
  editor::EditTextFile(con, name, clock);
}

void CompileOnePick(Console& con) {
  if (compile::CheckCompileMemory(con)) compile::CompileOneText(con);
}

void CompileMultiplePick(Console& con) {
  if (compile::CheckCompileMemory(con)) compile::CompileMultiple(con);
}

// The edit action holds its clock through a shared pointer, so copies of the table still count on
// the same clock. The slot for Quit stays empty.
PickActions StandardPickActions() {
  PickActions actions;
  // Turns a 1-based pick into its 0-based slot: kEditText, 2, lands in slot 1.
  auto at = [&](Pick pick) -> PickAction& { return actions[static_cast<size_t>(pick) - 1]; };
  at(Pick::kInformation) = InformationPick;
  at(Pick::kCompileOne) = CompileOnePick;
  at(Pick::kCompileMultiple) = CompileMultiplePick;
  at(Pick::kCompileList) = [](Console& con) { compile::CompileFileList(con); };
  at(Pick::kViewExecutable) = ViewExecutablePick;
  at(Pick::kHyperTextUtilities) = hyperutil::HyperTextUtility;
  // The editor's clock counter lasts as long as the program.
  at(Pick::kEditText) = [clock = std::make_shared<editor::StatusClock>()](Console& con) { EditTextPick(con, *clock); };
  return actions;
}

bool MainMenuTurn(Console& con, int& current, const PickActions& actions) {
  static const tui::MenuDef kDefinition = MainMenuDefinition();
  // Keys typed ahead during the previous pick would otherwise choose in the fresh menu.
  con.FlushKeys();
  dialogs::MenuBackdrop(con, "Halvorin");
  NoticeLine(con);
  // A form or the editor may have left the cursor showing where it stood.
  con.ShowCursor(false);
  int chosen = tui::RunMenu(con, kDefinition, current);
  // Keeps the table index below within 0 to 7; an out-of-range result leaves the highlight alone
  // and simply takes another turn.
  if (chosen < 1 || chosen > kPickCount) return true;
  current = chosen;
  if (chosen == static_cast<int>(Pick::kQuit)) return false;
  // Calling an empty std::function would throw, so an unfilled slot is passed over.
  if (const PickAction& action = actions[static_cast<size_t>(chosen) - 1]) action(con);
  return true;
}

void MainMenu(Console& con, const PickActions& actions) {
  // Declared outside the loop so that the highlight returns to the last pick chosen; the first
  // turn starts on Information.
  int current = 1;
  while (MainMenuTurn(con, current, actions)) {
  }
}

}  // namespace scv::shell
