// Files as the programs use them: every failure raises IoError at once (or comes back as a value from the
// Try forms and the constructors that take a `failure`), and only regular files are ever opened: a pipe,
// a device or a directory is refused without blocking. Names are in the programs' form, looked up as
// file_names.h does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace scv::platform {

// Whole-file reads and writes; failures raise IoError.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when there is no such file
// Removes a file; a missing file is no error.
void RemoveFile(const std::string& path);

// The refusal of a directory, a pipe or a device, told as DOS refuses to open a directory ("Access
// denied").
IoError NotAFileError(const std::string& path, CodeSite where);

class File {
 public:
  enum class Mode { kRead, kReadWrite, kCreate /* truncate or make, read and write */, kAppend };

  File() = default;
  // Opens a regular file; anything else (a directory, a pipe, a device) is refused before it is opened,
  // as a missing file is, so that opening never waits and never reads a device.
  File(const std::string& path, Mode mode, CodeSite where = CodeSite::Here());
  // The same, a failure told in `failure` rather than raised (nothing is open then).
  File(const std::string& path, Mode mode, std::optional<IoError>& failure, CodeSite where = CodeSite::Here());
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  friend class FileView;

  bool is_open() const { return fd_ >= 0; }
  // The name of the file opened, in the programs' form.
  const std::string& path() const { return path_; }

  // Reads up to n bytes; fewer only at the end of the file.
  size_t Read(void* buffer, size_t n, CodeSite where = CodeSite::Here());
  // Reads exactly n bytes; the end of the file before that is error 100.
  void ReadExact(void* buffer, size_t n, CodeSite where = CodeSite::Here());
  // Reads exactly n bytes from `offset` on, leaving the file position alone: several threads may read
  // one file this way at once. The failure comes back rather than raised, for a thread to hand over.
  std::optional<IoError> TryReadExactAt(void* buffer, size_t n, int64_t offset,
                                        CodeSite where = CodeSite::Here()) const;
  void Write(const void* buffer, size_t n, CodeSite where = CodeSite::Here());
  // Write, the failure coming back rather than raised.
  std::optional<IoError> TryWrite(const void* buffer, size_t n, CodeSite where = CodeSite::Here());
  void Write(std::span<const uint8_t> bytes, CodeSite where = CodeSite::Here()) {
    Write(bytes.data(), bytes.size(), where);
  }
  void Seek(int64_t pos, CodeSite where = CodeSite::Here());
  int64_t Tell(CodeSite where = CodeSite::Here());
  int64_t Size(CodeSite where = CodeSite::Here());
  // The size, or nothing where it cannot be told.
  std::optional<int64_t> TrySize() const;
  // Flushes to the disk, then closes; errors raise IoError.
  void Close(CodeSite where = CodeSite::Here());
  std::optional<IoError> TryClose(CodeSite where = CodeSite::Here());
  // Hands the open descriptor to a library that reads the file itself and closes it; this File is closed.
  int Release();

  // The running program's own file, opened by the name the system started it by, to be known as `path`:
  // without the lookups and checks of an ordinary opening, since the system has just run that very name
  // as a regular file. Not open where the program was started through a descriptor, or the name is gone.
  static File StartedProgram(std::string path);

 private:
  friend class ReplacingFile;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  std::optional<IoError> Open(const std::string& path, Mode mode, CodeSite where);

  int fd_ = -1;
  std::string path_;
};

// Bytes of an open file mapped read-only while it lives, so that they are read without a copy. Empty
// (data() null) where the file cannot be mapped: read those bytes instead.
class FileView {
 public:
  FileView(const File& file, int64_t offset, size_t length);
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* map_ = nullptr;
  size_t map_size_ = 0;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The descriptor of a new file that lives in memory only and goes with its descriptor (memfd; an
// unnamed temporary file where the kernel has none), or -1 with errno.
int CreateMemoryFile();

// Such a file under a name that File opens (/proc/self/fd/N): bytes to be read as a file is, or a file
// written whole before it is passed on. Raises IoError where none can be made.
class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }
  // Replaces what it holds; a failure raises IoError.
  void Set(std::span<const uint8_t> bytes);

 private:
  int fd_;
  std::string path_;
};

}  // namespace scv::platform
