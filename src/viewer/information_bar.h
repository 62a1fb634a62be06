// Row 25 of the browser: the bar texts of both variants and the position text written into them.
#pragma once

#include <string>

#include "viewer/viewer_types.h"

namespace scv::viewer {

// Bar line 1 (after the print permission) or 2. Line 2 exists only where printing is allowed; asked for
// without it, line 1 comes back.
std::string InformationBarText(Variant variant, bool print_allowed, int bar_line);

// top + "/" + line count, as written at column 7 of the bar; at most 12 characters.
std::string PositionText(int top, int line_count);

}  // namespace scv::viewer
