// Compiling one text file into an executable text file, and the writer that all the compilers share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "compile/viewer_images.h"
#include "compile/write_exe.h"
#include "core/report.h"
#include "platform/console.h"

namespace scv::compile {

using platform::Console;

// True when at least 60000 bytes of working memory are free (the services' memory figure); otherwise
// "Insufficient memory to execute" in ErrorBox and false.
bool CheckCompileMemory(Console& con);

// The "compile One Text File" pick: the form, the checks, the progress screen and the writing.
void CompileOneText(Console& con);

// The checks of a compiled HyperText database about to be attached (name, existence, size, signature),
// each failure reported in ErrorBox.
bool CheckHyperTextFile(Console& con, const std::string& name);
// The same checks, each failure told to `report`.
bool CheckHyperTextFile(const std::string& name, const core::Report& report);

// ---- The parts of the above, for the other compilers and for tests.

inline constexpr uint64_t kCompileMemoryNeeded = 60000;
inline constexpr int64_t kMaxHyperTextBytes = 64000;

// The memory decision on a given figure.
bool EnoughCompileMemory(uint64_t largest_free_block);

// What the compile form edits; every run starts from these defaults.
struct SingleCompileSettings {
  std::string exe_name;
  std::string text_name;
  std::string allow_printing = "Y";
  core::DocumentColors colors = core::kFormDocumentColors;
  std::string hypertext_name;
};
SingleCompileSettings DefaultSingleCompileSettings();

// The compile form: nothing when it was abandoned with Esc. Names come back without trailing blanks.
std::optional<SingleCompileSettings> RunCompileForm(Console& con);
// The same showing `start` with the cursor in `field` (0-based, in the form's order): the form that comes
// back after a refusal.
std::optional<SingleCompileSettings> RunCompileForm(Console& con, const SingleCompileSettings& start, int field);

// The checks after the form, in order, each failure reported in ErrorBox. On success the names have
// their final extensions (".EXE", ".HYP") and the state holds the one document.
std::optional<CompileState> CheckSingleCompile(Console& con, SingleCompileSettings& settings);
// The same checks, each failure told to `report` with the file it concerns (and, for the text's limits,
// the line).
std::optional<CompileState> CheckSingleCompile(SingleCompileSettings& settings, const core::PlacedReport& report);

// CompileOneText with the viewer images taken from `viewers` instead of scv's own file.
void CompileOneText(Console& con, const ViewerSource& viewers);

}  // namespace scv::compile
