// How the players find their files: by a bare name in the current directory, in either case.
#pragma once

#include <string>

#include "core/entry_commands.h"

namespace scv::sound {

using core::BareName;

// The regular file `bare` + `extension` of the current directory, found as DOS finds it (a-z in either
// case), as it is spelled there; empty when there is none. An empty bare name finds nothing.
std::string FindFile(const std::string& bare, const std::string& extension);

// True when the current directory holds an entry whose name matches the mask in either case.
bool AnyFileMatching(const std::string& mask);

}  // namespace scv::sound
