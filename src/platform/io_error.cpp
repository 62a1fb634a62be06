#include "platform/io_error.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace scv::platform {

uint32_t CodeLocation(const std::source_location& where) {
  // The base name only, so that the value does not depend on where the sources were built.
  std::string_view file = where.file_name();
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : file) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  uint32_t folded = (hash >> 16) ^ (hash & 0xFFFF);
  return (folded << 16) | (where.line() & 0xFFFF);
}

int DosErrorFromErrno(int err, IoDirection direction) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EINVAL: return 1;
    case ENOEXEC: return 11;  // a file that is no program, as DOS refused to load one
    case EROFS: return 150;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return 101;
    case EIO: return direction == IoDirection::kWrite ? 101 : 100;
    case ESPIPE: return 156;
    case ENXIO:
    case ENODEV: return 152;
    default: return direction == IoDirection::kWrite ? 101 : 100;
  }
}

void ThrowErrno(int err, IoDirection direction, const std::string& what, const std::source_location& where) {
  throw IoError(DosErrorFromErrno(err, direction), what + ": " + std::strerror(err), CodeLocation(where));
}

}  // namespace scv::platform
