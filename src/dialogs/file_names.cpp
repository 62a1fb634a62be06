#include "dialogs/dialogs.h"
#include "platform/files.h"

namespace scv::dialogs {

bool CheckFileName(Console& con, const std::string& name) {
  return CheckFileName(name, ErrorBoxReport(con));
}

bool CheckFileName(const std::string& name, const core::Report& report) {
  if (name.empty()) return true;
  if (name.find_first_of("*?") != std::string::npos) {
    report("Wild cards are not supported.");
    return false;
  }
  // A NUL byte (from a file list) would end the name early for the system, naming another file.
  if (name.find('\0') != std::string::npos) {
    report("Illegal file name " + name);
    return false;
  }
  // Whatever appears under the name meanwhile counts as an existing entry.
  if (platform::EntryExists(name) || platform::ProbeCreate(name) != platform::CreateProbe::kRefused) return true;
  report("Illegal file name " + name);
  return false;
}

bool RequireFile(Console& con, const std::string& name) {
  return RequireFile(name, ErrorBoxReport(con));
}

bool RequireFile(const std::string& name, const core::Report& report) {
  if (platform::EntryExists(name)) return true;
  report("The file " + name + " was not found.");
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
