// The key list that F1 opens over the document.
#pragma once

#include <string>
#include <vector>

#include "viewer/viewer_types.h"

namespace scv::viewer {

// The lines of the box, one per row from row 8.
std::vector<std::string> ViewerHelpLines(Variant variant);

// Shows the box in `attr` until any key or mouse action, then gives the screen back.
void ViewerHelpBox(Console& con, Variant variant, uint8_t attr);

// What an executable text file started with --help prints (UTF-8, for the terminal): how it is started,
// the keys of the box above, and the exit codes.
std::string ViewerUsage(Variant variant, const std::string& program_name);

}  // namespace scv::viewer
