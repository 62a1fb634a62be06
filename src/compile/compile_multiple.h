// "compile Multiple Files ": 2 to 250 text files with a menu screen, entered one at a time.
#pragma once

#include <cstdint>
#include <string>

#include "compile/viewer_images.h"
#include "core/exe_layout.h"
#include "platform/console.h"

namespace scv::compile {

using platform::Console;

// The pick: the menu-definition form, the per-file form for each document with the questions between
// them, the FILELIST offer, the progress screen and the writing.
void CompileMultiple(Console& con);
// The same with the viewer images taken from `viewers` instead of scv's own file.
void CompileMultiple(Console& con, const ViewerSource& viewers);

// ---- The parts of the above, for tests.

// What the per-file form edits; they return to these defaults for every new document.
struct DocumentValues {
  std::string text_name;
  std::string menu_pick;
  std::string allow_printing = "Y";
  core::DocumentColors colors = core::kFormDocumentColors;
};

// The per-file form for document `number`, showing `values` and leaving what was typed in them, whether
// it was accepted (true) or left with Esc (false).
bool RunFileForm(Console& con, int number, DocumentValues& values);

// The document the values describe: its text name, and its DocEntry's menu pick, print flag (1 for "Y")
// and colours.
core::DocumentSource DocumentOf(const DocumentValues& values);

// The questions of the entry loop.
inline constexpr char kAddAnother[] = " Add Another ?  (Y/N) ";
inline constexpr char kAbortEntry[] = " Abort Entry ?  (Y/N) ";
inline constexpr char kCompileCurrent[] = " Compile Current Entries ?  (Y/N) ";
inline constexpr char kContinueEntries[] = " Continue with Entries ?  (Y/N) ";
inline constexpr char kCreateFileList[] = " Do you want to create a FILELIST for later editing?  (Y/N) ";

// The refusal of a document past the 250th.
inline constexpr char kListFull[] = "An executable file holds at most 250 files; the 250 entered will be compiled.";

}  // namespace scv::compile
