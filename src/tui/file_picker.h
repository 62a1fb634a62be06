// The directory and file picker: the entries of the current directory that match a mask, sorted by name,
// with directories to enter and the parent directory, when changing directory is allowed.
#pragma once

#include <string>

#include "tui/draw.h"

namespace scv::tui {

// Masks match case-insensitively ("*.EXE" finds guide.exe). With allow_dir_change the picker also lists
// the directories and ".." and lets the author walk into them (the DOS drive and directory change);
// without it only the files of the current directory are offered. Returns the chosen file's full path,
// or empty (Esc, right button, nothing found, any failure). The current directory is not changed.
std::string PickFileDialog(Console& con, const std::string& mask, bool allow_dir_change);

// True when name matches the mask's * and ? with a-z folded.
bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace scv::tui
