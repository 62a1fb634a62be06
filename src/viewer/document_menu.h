// The menu of a file with several documents: the author's backdrop and title, the pick list of the
// documents, and back to it after each document.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "viewer/viewer_types.h"

namespace scv::viewer {

// The 47 characters of row 25.
std::string MenuBottomLine();

// Draws the menu screen (backdrop, title box, bottom line) without the pick list.
void DrawMenuScreen(Console& con, const core::MenuHeader& menu);

// Runs until Esc or the right button leaves the list; open_document shows the chosen document. The list
// comes back on the pick last chosen, scrolled as it was.
void DocumentMenu(Console& con, const core::MenuHeader& menu, const std::vector<core::DocEntry>& docs,
                  const std::function<void(const core::DocEntry&)>& open_document);

}  // namespace scv::viewer
