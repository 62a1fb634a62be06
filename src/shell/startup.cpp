/*
 * Takes the console through a whole run: the check of the program's own file, the logo and title
 * screens, the main menu and the return to the normal screen. RunScv passes StartUp to the exit
 * handler, so the sequence runs under it. The usage and version texts are built without a console
 * and can be printed before one exists.
 */
#include "shell/startup.h"

#include "dialogs/dialogs.h"
#include "platform/exit_codes.h"
#include "shell/startup_screens.h"
#include "sound/sound_hooks.h"
#include "tui/draw.h"

namespace scv::shell {

int StartUp(Console& con, const PickActions& actions) {
  sound::InstallSoundHooks(con.services());
  con.ShowCursor(false);
  if (!SelfVerification(con, con.services().own_path)) return platform::kExitIntegrityFailed;
  // Keys pressed during the check would otherwise cut the logo's wait short.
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

std::string ScvUsage() {
  return std::string(
             "Usage: scv [--help | --version]\n\n"
             "Scrivona's authoring program: write text documents, mark words in them as\n"
             "|buttons|, and compile one document, or 2 to 250, into an executable text file\n"
             "that a reader starts to read them. Started without options it opens its main\n"
             "menu in the terminal, which must be at least 80 columns by 25 rows. Other\n"
             "arguments are ignored.\n\n"
             "Options:\n"
             "  --help     print this text and end\n"
             "  --version  print the version and end\n\n") +
         platform::kExitCodeTable;
}

std::string ScvVersion() {
  return "scv (Scrivona) 1.1\n";
}

}  // namespace scv::shell
