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

}  // namespace scv::viewer
