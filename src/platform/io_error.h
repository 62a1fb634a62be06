// Run-time and input/output errors, in the DOS error numbering that the exit report shows.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace scv::platform {

// Where a failing step is in the code: the source file and line of the call, filled in where the default
// argument CodeSite::Here() stands. Not std::source_location: that keeps, for every place that can fail, a
// record with the function's whole signature and a relocation for each of its pointers, in every viewer
// image.
struct CodeSite {
  static constexpr CodeSite Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return CodeSite{file, line};
  }
  const char* file;
  unsigned line;
};

// A stable code location: a hash of the source file's name in the high 16 bits, the line in the low 16.
uint32_t CodeLocation(CodeSite where = CodeSite::Here());

// An error that ends the program through the exit handler (code 1..255, location of the failing step),
// raised through Raise below. A plain std::exception with its text beside it: std::runtime_error would
// bring a second string implementation into the viewer.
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

// The IoError for errno `err` (what: the operation and the path, for logs and tests).
IoError ErrnoError(int err, IoDirection direction, const std::string& what, CodeSite where = CodeSite::Here());

// The run time's own failures as the exit report numbers them: memory that cannot be had (203, "Heap
// overflow error") and a fault of the program itself (14, a number without a text of its own).
IoError OutOfMemory();
IoError ProgramFault();

// Ends the program orderly with this exit code, through the same top-level path as an error
// (255: the break key, which the exit handler reports).
class ProgramExit {
 public:
  explicit ProgramExit(int code) : code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Raises an error or an exit for the top level (RunWithExitHandler) to end the program with. A program
// built with exceptions (scv) throws it, and a caller on the way may recover from an IoError. One built
// without them (the viewer images) recovers nowhere on such a path (where it recovers, the failure comes
// back as a value): the ending that the top level set runs at once, and the program ends there.
[[noreturn]] void Raise(const IoError& error);
[[noreturn]] void Raise(ProgramExit exit);
// Raise(ErrnoError(...)).
[[noreturn]] void RaiseErrno(int err, IoDirection direction, const std::string& what,
                             CodeSite where = CodeSite::Here());

// What ended a program before its body returned, as its top level reports it: an IoError's code and
// location, or a ProgramExit's code.
struct Ending {
  explicit Ending(const IoError& error) : code(error.code()), location(error.location()) {}
  explicit Ending(ProgramExit exit) : code(exit.code()), program_exit(true) {}
  int code;
  uint32_t location = 0;
  bool program_exit = false;
};
// The top level's ending in a program built without exceptions; it does not return.
using EndingHandler = void (*)(const Ending& ending);
void SetEndingHandler(EndingHandler handler);

}  // namespace scv::platform
