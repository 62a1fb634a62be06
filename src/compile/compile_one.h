// Compiling one text file into an executable text file, and the writer that all the compilers share.
#pragma once

#include <string>

#include "platform/console.h"

namespace scv::compile {

using platform::Console;

// True when at least 60000 bytes of working memory are free; otherwise "Insufficient memory to execute"
// in ErrorBox and false.
bool CheckCompileMemory(Console& con);

// The "compile One Text File" pick: the form, the checks, the progress screen and the writing.
void CompileOneText(Console& con);

// The checks of a compiled HyperText database about to be attached (name, existence, size, signature),
// each failure reported in ErrorBox.
bool CheckHyperTextFile(Console& con, const std::string& name);

}  // namespace scv::compile
