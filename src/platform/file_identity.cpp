#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/file_names.h"

namespace scv::platform {

namespace {

std::optional<FileIdentity> IdentityOfDiskPath(const char* disk_path) {
  struct stat st;
  if (::stat(disk_path, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& name) {
  return IdentityOfDiskPath(DiskPath(name).c_str());
}

std::optional<FileIdentity> RunningProgramIdentity() {
  // The kernel's link to the running file is followed to the inode itself, so a rename or a new file under
  // the old name cannot mislead it.
  return IdentityOfDiskPath("/proc/self/exe");
}

bool IsOwnFile(const std::string& name, const std::string& own_path) {
  const std::optional<FileIdentity> target = IdentityOf(name);
  if (!target) return false;
  if (!own_path.empty() && IdentityOf(own_path) == target) return true;
  return RunningProgramIdentity() == target;
}

}  // namespace scv::platform
