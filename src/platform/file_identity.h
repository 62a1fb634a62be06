// Whether two names reach the same file: the device and inode at the end of their links, whatever name,
// hard link or symbolic link leads there. Names are in the programs' form, as file_names.h takes them.
#pragma once

#include <optional>
#include <string>

namespace scv::platform {

struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file `name` stands for, looked up as ResolveName does and its links followed; nothing when there is
// none (a missing name, a dangling link).
std::optional<FileIdentity> IdentityOf(const std::string& name);

// The file this process runs from, even when the name it was started under has since gone.
std::optional<FileIdentity> RunningProgramIdentity();

// True when `name` reaches the file `own_path` names or the file this process runs from.
bool IsOwnFile(const std::string& name, const std::string& own_path);

}  // namespace scv::platform
