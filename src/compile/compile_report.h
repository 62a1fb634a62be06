// What a compile tells its author besides its refusals: the button check of the documents about to be
// compiled, the box that lists what it found and asks whether to compile anyway, and the line that says
// what was written.
#pragma once

#include <string>
#include <vector>

#include "compile/write_exe.h"
#include "core/button_check.h"
#include "platform/console.h"

namespace scv::compile {

using platform::Console;

// The button check of the state's documents, as their text files read now, against its HyperText
// file; what the entries name is looked for beside that file.
std::vector<core::ButtonWarning> ButtonWarnings(const CompileState& state);

// True when there is nothing to tell; otherwise a box lists the first of the warnings, each with its
// document and line, and asks "Compile anyway (Y/N)?": true for Y or y.
bool CompileAnyway(Console& con, const std::vector<core::ButtonWarning>& warnings);

// "SCIENCE.EXE written: 3 documents, 8 HyperText entries, 41 KB", for the file just written.
std::string ResultLine(const std::string& exe_name, const CompileState& state);

}  // namespace scv::compile
