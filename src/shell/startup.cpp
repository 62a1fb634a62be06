#include "shell/startup.h"

#include <exception>
#include <new>

#include "dialogs/dialogs.h"
#include "platform/io_error.h"
#include "runner/runner.h"
#include "shell/startup_screens.h"
#include "tui/draw.h"

namespace scv::shell {
namespace {

constexpr int kBreakExit = 255;
constexpr int kHeapOverflow = 203;
constexpr int kUnknownError = 14;  // the number without a text of its own

void RestoreNormalScreen(Console& con) {
  con.set_text_attr(platform::Attr(platform::kLightGray, platform::kBlack));
  tui::ClearScreen(con);
  con.ShowCursor(true);
  con.Present();
}

int Report(Console& con, int code, uint32_t location) {
  dialogs::ExitHandler(con, code, location);
  return 1;
}

}  // namespace

int StartUp(Console& con, const std::string& own_path, const PickActions& actions) {
  runner::SetSwapHooks(runner::StandardSwapHooks());
  con.ShowCursor(false);
  if (!SelfVerification(con, own_path)) return 0;
  con.FlushKeys();
  MakerLogoScreen(con);
  dialogs::WaitKeyOrTime(con, 5000);
  TitleLogoScreen(con);
  MainMenu(con, actions);
  RestoreNormalScreen(con);
  return 0;
}

int RunScv(Console& con, const std::string& own_path, const PickActions& actions) {
  // The report itself draws and waits for a key; should that fail too, the program still ends with 1.
  try {
    try {
      return StartUp(con, own_path, actions);
    } catch (const platform::IoError& e) {
      return Report(con, e.code(), e.location());
    } catch (const platform::ProgramExit& e) {
      if (e.code() == kBreakExit) return Report(con, kBreakExit, 0);
      if (e.code() > 1) return Report(con, e.code(), 0);
      RestoreNormalScreen(con);
      return e.code();
    } catch (const std::bad_alloc&) {
      return Report(con, kHeapOverflow, platform::CodeLocation());
    } catch (const std::exception&) {
      return Report(con, kUnknownError, platform::CodeLocation());
    }
  } catch (...) {
    return 1;
  }
}

}  // namespace scv::shell
