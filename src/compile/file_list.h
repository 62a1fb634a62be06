// FILELIST files: one line per document ("/M" pick " /F" text name " /Y" or " /N", four colours), written
// after a multi-file entry so that the list can be edited and compiled again later.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile/menu_form.h"
#include "compile/viewer_images.h"
#include "compile/write_exe.h"
#include "core/exe_layout.h"
#include "core/report.h"
#include "platform/console.h"

namespace scv::compile {

using platform::Console;

// The FILELIST writer: asks for the name (".LST" added when it has no extension) and writes one line per
// document, ended by CR LF. Whatever happens, it returns to its caller; a refused name writes nothing.
void WriteFileList(Console& con, const std::vector<core::DocumentSource>& documents);

// "compile a file List": the FILELIST's name, the menu-definition form, the list read and checked line by
// line, the progress window and the writing.
void CompileFileList(Console& con);
// The same with the viewer images taken from `viewers` instead of scv's own file.
void CompileFileList(Console& con, const ViewerSource& viewers);

// ---- The parts of the above, for tests.

inline constexpr size_t kMaxListLine = 255;

// One document's line as the writer writes it, without its line end.
std::string FileListLine(const core::DocumentSource& document);

// Checks a text name found in a list; false after telling `report` why.
using NameCheck = std::function<bool(const std::string& name, const core::Report& report)>;
// The checks of a file about to be read (a listed text, the FILELIST itself): CheckFileName and
// RequireFile.
bool CheckInputFile(const std::string& name, const core::Report& report);

// Parses one line into its document: the menu pick (up to 40 characters, blanks included), the text name,
// the print flag ("N" or "n" forbids) and up to four colours, missing ones 14, 1, 0, 7, stored as read.
// A refusal is reported (or left to check_name) and gives nothing.
std::optional<core::DocumentSource> ParseFileListLine(std::string_view line, const NameCheck& check_name,
                                                      const core::Report& report);

// Reads and parses every line of a FILELIST (its first 255 characters), refusing a 251st line. Nothing
// after the first refusal.
std::optional<std::vector<core::DocumentSource>> ReadFileList(const std::string& path, const NameCheck& check_name,
                                                              const core::Report& report);
// The same, each refusal with the number of the list's line it concerns.
std::optional<std::vector<core::DocumentSource>> ReadFileList(const std::string& path, const NameCheck& check_name,
                                                              const core::LineReport& report);

// What follows the menu-definition form, in order: the HyperText file attached, the executable's name
// made (ExecutableFileName), the list read with
// every listed name checked, and at least two documents. On success menu's names are the final ones.
// Each refusal is told with the file it concerns and, for the list, its line.
std::optional<CompileState> CheckFileListCompile(const std::string& list, MenuSettings& menu,
                                                 const core::PlacedReport& report);

// The messages of a list that cannot be compiled. Two have two blanks after their first word.
inline constexpr char kNoSwitches[] = "No FILELIST switches found";
inline constexpr char kNoMenuSwitch[] = "The /M menu switch is missing";
inline constexpr char kNoFileSwitch[] = "The  /F file switch is missing";
inline constexpr char kNoPrintSwitch[] = "The  /Y or /N print switch is missing";
inline constexpr char kTooManyFiles[] = "File List has more than 250 files.";
inline constexpr char kOnlyOneFile[] = "File List only has one filename. Please use Single option.";

}  // namespace scv::compile
