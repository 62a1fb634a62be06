// The writer that all three compilers share: from the compile state to a finished executable text file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compile/viewer_images.h"
#include "core/exe_layout.h"
#include "core/report.h"
#include "platform/console.h"

namespace scv::compile {

using platform::Console;

// What a compiler has gathered once its checks passed. The document count is documents.size()
// (1 for one text file, 2 to 250 with a menu); each document names its text file and carries its
// DocEntry values (menu pick, print flag, colours). The menu is used with 2 or more documents.
struct CompileState {
  std::vector<core::DocumentSource> documents;
  core::MenuHeader menu;
  std::string hypertext_name;  // a compiled HyperText file that passed CheckHyperTextFile; empty: none
};

// Writes exe_name: the HyperTextViewer when a HyperText file is attached, else the PlainViewer, copied
// out of the program file of `viewers`, then the documents and the trailer. An existing file is replaced
// only once the new one is complete. A name that cannot take the new file (CheckOutputFile), a program
// without its viewer images, or a document too long to compress, is reported in ErrorBox and nothing is
// written; then false. I/O errors raise IoError.
bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state,
                             const ViewerSource& viewers);
// What the writer tells as it goes: the documents written so far, of all.
using WriteProgress = std::function<void(int done, int total)>;
// The same, a refusal told to `report` with the file it concerns: the program without its viewers, or
// the text that cannot be compressed.
bool WriteExecutableTextFile(const std::string& exe_name, const CompileState& state, const ViewerSource& viewers,
                             const core::PlacedReport& report, const WriteProgress& progress = {});
// The same into `out`, an empty file open for reading and writing, named `shown` in the messages; the
// caller takes it where it belongs.
bool WriteExecutableTextFile(platform::File& out, const std::string& shown, const CompileState& state,
                             const ViewerSource& viewers, const core::PlacedReport& report,
                             const WriteProgress& progress = {});
// The same with scv's own viewer images.
bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state);

}  // namespace scv::compile
