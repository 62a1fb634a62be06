// The HyperText utility: the author names a database and adds, views, modifies and deletes its entries
// from a small menu. Every change goes through the work file and a rebuild of the whole database, which
// replaces the old one only once it is complete.
#pragma once

#include <string>

#include "platform/console.h"

namespace scv::hyperutil {

using platform::Console;

// The database for the author's answer: its base name, without directory and extension, with ".HYP";
// empty when the answer has no base name.
std::string DatabaseNameFor(const std::string& answer);

// The main menu's "HyperText Utilities": from the name prompt to "Return" (which removes the work file)
// or Esc in the menu (which leaves it).
void HyperTextUtility(Console& con);

}  // namespace scv::hyperutil
