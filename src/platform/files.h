// Files as the programs use them: every failure raises IoError at once, names are looked up the way DOS
// finds them (a-z in either case), and a file being written replaces the old one only when complete.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "platform/ignored_signal.h"

namespace scv::platform {

// The path of an existing entry for `name`: the name itself when it exists, else an entry of the same
// directory whose name differs only in the case of a-z. Without either, `name` unchanged.
std::string ResolveName(const std::string& name);
// True when an entry (file or directory) exists for `name`, looked up as ResolveName does.
bool EntryExists(const std::string& name);
// True when a regular file exists for `name`, looked up as ResolveName does.
bool FileExists(const std::string& name);
// The running program's own file (/proc/self/exe).
std::string OwnExePath();
// Whole-file reads and writes; throw IoError.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when there is no such file
// Removes a file; a missing file is no error.
void RemoveFile(const std::string& path);

// Whether a file of this name could be made, found by making one exclusively and erasing it at once, so
// that whatever is already there (a file, a dangling link) is left alone and reported as kExists.
enum class CreateProbe { kCreatable, kExists, kRefused };
CreateProbe ProbeCreate(const std::string& name);

class File {
 public:
  enum class Mode { kRead, kReadWrite, kCreate /* truncate or make, read and write */, kAppend };

  File() = default;
  File(const std::string& path, Mode mode, const std::source_location& where = std::source_location::current());
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Reads up to n bytes; fewer only at the end of the file.
  size_t Read(void* buffer, size_t n, const std::source_location& where = std::source_location::current());
  // Reads exactly n bytes; the end of the file before that is error 100.
  void ReadExact(void* buffer, size_t n, const std::source_location& where = std::source_location::current());
  void Write(const void* buffer, size_t n, const std::source_location& where = std::source_location::current());
  void Write(std::span<const uint8_t> bytes, const std::source_location& where = std::source_location::current()) {
    Write(bytes.data(), bytes.size(), where);
  }
  void Seek(int64_t pos, const std::source_location& where = std::source_location::current());
  int64_t Tell(const std::source_location& where = std::source_location::current());
  int64_t Size(const std::source_location& where = std::source_location::current());
  // Flushes to the disk, then closes; errors raise IoError.
  void Close(const std::source_location& where = std::source_location::current());

 private:
  int fd_ = -1;
  std::string path_;
};

// Writes a new file beside `path` and puts it in place of `path` only on Commit, so that a failure part
// way (a full disk) never leaves a damaged file where a good one was. Without Commit the new file goes.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path, int mode_bits = 0644,
                         const std::source_location& where = std::source_location::current());
  // Replaces a file the way an editor saves one: a symbolic link is followed, so that the link stays and
  // the file it names is replaced, and the new file takes the old one's permission bits as they were
  // (and its owner and group, where the program may give them). A file that is not there yet is made
  // 0666 less the umask.
  struct KeepOldFile {};
  ReplacingFile(const std::string& path, KeepOldFile,
                const std::source_location& where = std::source_location::current());
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  File& file() { return file_; }
  void Commit(const std::source_location& where = std::source_location::current());

 private:
  // A write past the file-size limit then fails like one on a full disk, instead of ending the program.
  IgnoredSignal file_size_signal_{SIGXFSZ};
  std::string path_;
  std::string temp_path_;
  int mode_bits_;
  bool keep_old_ = false;  // mode_bits_ as they are, and the owner below
  int old_owner_ = -1, old_group_ = -1;
  File file_;
  bool committed_ = false;
};

}  // namespace scv::platform
