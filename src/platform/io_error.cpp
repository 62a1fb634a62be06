#include "platform/io_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

namespace scv::platform {

uint32_t CodeLocation(CodeSite where) {
  // The base name only, so that the value does not depend on where the sources were built.
  std::string_view file = where.file;
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : file) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  uint32_t folded = (hash >> 16) ^ (hash & 0xFFFF);
  return (folded << 16) | (where.line & 0xFFFF);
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

IoError ErrnoError(int err, IoDirection direction, const std::string& what, CodeSite where) {
  return IoError(DosErrorFromErrno(err, direction), what + ": " + std::strerror(err), CodeLocation(where));
}

// Their texts fit a string without taking memory.
IoError OutOfMemory() {
  return IoError(203, "no memory", CodeLocation());
}

IoError ProgramFault() {
  return IoError(14, "fault", CodeLocation());
}

namespace {
// Set once by the top level; Raise in a program without exceptions has nowhere else to find it.
EndingHandler g_ending = nullptr;
}  // namespace

void SetEndingHandler(EndingHandler handler) {
  g_ending = handler;
}

#if __cpp_exceptions
void Raise(const IoError& error) {
  throw error;
}
void Raise(ProgramExit exit) {
  throw exit;
}
#else
namespace {
// Before the top level has set its ending, the program ends as it would with an exception that nothing
// caught: through the runtime's terminate handler (std::terminate itself would bring the unwinder).
[[noreturn]] void End(const Ending& ending) {
  if (g_ending != nullptr) g_ending(ending);
  __gnu_cxx::__verbose_terminate_handler();
  std::abort();
}
}  // namespace
void Raise(const IoError& error) {
  End(Ending(error));
}
void Raise(ProgramExit exit) {
  End(Ending(exit));
}
#endif

void RaiseErrno(int err, IoDirection direction, const std::string& what, CodeSite where) {
  Raise(ErrnoError(err, direction, what, where));
}

}  // namespace scv::platform
