// Run-time and input/output errors, in the DOS error numbering that the exit report shows.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>

namespace scv::platform {

// A stable code location: a hash of the source file's name in the high 16 bits, the line in the low 16.
uint32_t CodeLocation(const std::source_location& where = std::source_location::current());

// An error that ends the program through the exit handler (code 1..255, location of the failing step).
// A plain std::exception with its text beside it: std::runtime_error would bring a second string
// implementation into the viewer.
class IoError : public std::exception {
 public:
  IoError(int code, std::string what, uint32_t location) : what_(std::move(what)), code_(code), location_(location) {}
  const char* what() const noexcept override { return what_.c_str(); }
  int code() const { return code_; }
  uint32_t location() const { return location_; }

 private:
  std::string what_;
  int code_;
  uint32_t location_;
};

// Which way the failing operation went, for errors whose number depends on it (EIO: 100 read, 101 write).
enum class IoDirection { kRead, kWrite, kOther };

// errno to the DOS numbering: ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES 5, EBADF 6, ENOMEM 8, EROFS 150,
// EIO 100 on read and 101 on write, ENOSPC 101, ...
int DosErrorFromErrno(int err, IoDirection direction);

// Throws IoError for errno `err` (what: the operation and the path, for logs and tests).
[[noreturn]] void ThrowErrno(int err, IoDirection direction, const std::string& what,
                             const std::source_location& where = std::source_location::current());

// Ends the program orderly with this exit code, through the same top-level path as an error
// (255: the break key, which the exit handler reports).
class ProgramExit {
 public:
  explicit ProgramExit(int code) : code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace scv::platform
