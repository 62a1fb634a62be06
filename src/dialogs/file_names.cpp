#include "platform/file_names.h"

#include <optional>
#include <string_view>

#include "dialogs/dialogs.h"
#include "platform/replacing_file.h"

namespace scv::dialogs {
namespace {

// The last part of a path: what names the file itself.
std::string_view BaseName(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

bool CheckFileName(Console& con, const std::string& name) {
  return CheckFileName(name, ErrorBoxReport(con));
}

bool CheckFileName(const std::string& name, const core::Report& report) {
  if (name.empty()) return true;
  // A "?" also stands for a character without a glyph in a name the picker showed: such a name, which
  // finds its file, is no wild card.
  if (name.find_first_of("*?") != std::string::npos && !platform::EntryExists(name)) {
    report("Wild cards are not supported.");
    return false;
  }
  // A NUL byte (from a file list) would end the name early for the system, naming another file. A name
  // that ends in a separator, "." or ".." can only ever name a directory.
  const std::string_view base = BaseName(name);
  if (name.find('\0') != std::string::npos || base.empty() || base == "." || base == "..") {
    report("Illegal file name " + name);
    return false;
  }
  // Whatever appears under the name meanwhile counts as an existing entry.
  if (platform::EntryExists(name) || platform::ProbeCreate(name) != platform::CreateProbe::kRefused) return true;
  report("Illegal file name " + name);
  return false;
}

std::string NotAFileMessage(const std::string& name) {
  switch (platform::KindOf(name)) {
    case platform::EntryKind::kDirectory: return name + " is a directory, not a file.";
    case platform::EntryKind::kOther: return name + " is a device or a pipe, not a file.";
    default: return {};
  }
}

bool FileOrNothing(Console& con, const std::string& name) {
  const std::string not_a_file = NotAFileMessage(name);
  if (not_a_file.empty()) return true;
  ErrorBox(con, not_a_file);
  return false;
}

bool RequireFile(Console& con, const std::string& name) {
  return RequireFile(name, ErrorBoxReport(con));
}

bool RequireFile(const std::string& name, const core::Report& report) {
  if (platform::FileExists(name)) return true;
  const std::string not_a_file = NotAFileMessage(name);
  report(not_a_file.empty() ? "The file " + name + " was not found." : not_a_file);
  return false;
}

bool CheckOutputFile(Console& con, const std::string& name) {
  return CheckOutputFile(name, ErrorBoxReport(con));
}

bool CheckOutputFile(const std::string& name, const core::Report& report) {
  const std::optional<platform::ReplaceProblem> problem = platform::CheckReplaceable(name);
  if (!problem) return true;
  switch (*problem) {
    case platform::ReplaceProblem::kDirectory:
    case platform::ReplaceProblem::kNotAFile: report(NotAFileMessage(name)); break;
    case platform::ReplaceProblem::kFileWriteProtected:
      report(name + " cannot be written: it is write-protected.");
      break;
    case platform::ReplaceProblem::kDirectoryNotWritable:
      report(name + " cannot be written: its directory is write-protected.");
      break;
  }
  return false;
}

std::string StripExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Keep exactly one separator between directory and name; the root stays "/".
  if (dir.find_first_not_of('/') == std::string::npos) {
    if (!dir.empty()) dir = "/";
  } else {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += '/';
  }
  // A leading dot names a hidden file, not an extension (".profile", "..").
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0 && base.find_first_not_of('.') != std::string::npos) base.resize(dot);
  return dir + base;
}

std::string ProgramDirectory(Console& con) {
  const std::string& own = con.services().own_path;
  const size_t slash = own.rfind('/');
  if (slash == std::string::npos) return "./";
  return own.substr(0, slash + 1);
}

}  // namespace scv::dialogs
