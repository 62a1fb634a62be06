#include "shell/startup.h"

#include "dialogs/dialogs.h"
#include "shell/startup_screens.h"
#include "sound/sound_hooks.h"
#include "tui/draw.h"

namespace scv::shell {

int StartUp(Console& con, const PickActions& actions) {
  sound::InstallSoundHooks(con.services());
  con.ShowCursor(false);
  if (!SelfVerification(con, con.services().own_path)) return 0;
  con.FlushKeys();
  MakerLogoScreen(con);
  dialogs::WaitKeyOrTime(con, 5000);
  TitleLogoScreen(con);
  MainMenu(con, actions);
  dialogs::RestoreNormalScreen(con);
  return 0;
}

int RunScv(Console& con, const PickActions& actions) {
  return dialogs::RunWithExitHandler(con, [&] { return StartUp(con, actions); });
}

}  // namespace scv::shell
