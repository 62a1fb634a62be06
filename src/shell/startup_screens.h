// The screens scv shows while it starts: the check of its own file, the warning when that check fails,
// and the two logos.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "platform/console.h"

namespace scv::shell {

using platform::Console;

using dialogs::ProgramBaseName;

// Checks the program file at `own_path` against its integrity trailer, telling the author so in the
// small virus-check window. On a mismatch the warning screen is shown until a key or ten seconds have
// passed; the result is then false and the program is to end with exit code 0. Read errors raise
// platform::IoError.
bool SelfVerification(Console& con, const std::string& own_path);

// The maker's logo: the name in block letters on a red panel, the contact panel below it. Draws only;
// the caller waits.
void MakerLogoScreen(Console& con);

// Called after each of the 80 steps of the title slide with the step number and the screen as it is.
using SlideHook = std::function<void(int step, const platform::CellBuffer& screen)>;

// The product's title page, built off screen and slid in from the right, then shown until a key or ten
// seconds have passed.
void TitleLogoScreen(Console& con, const SlideHook& on_step = {});

// The product's name in block letters: seven rows of full blocks with their light-shade shadow one
// cell down and to the right, so eight rows of 70 columns in all, as bytes of code page 437.
std::vector<std::string> TitleLettering();

// The title page itself, as it stands once the slide is over.
platform::CellBuffer TitlePage();

}  // namespace scv::shell
