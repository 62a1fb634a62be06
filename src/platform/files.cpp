/*
 * Wraps Linux file descriptors in owning objects and turns failed system calls into IoErrors. The
 * File constructors go through Open, which resolves the name, refuses what is not a regular file
 * and leaves either an open descriptor in fd_ or -1. Write and Close raise what TryWrite and
 * TryClose return as a value. Read and Write move the descriptor's own position, while
 * TryReadExactAt and FileView work from an offset and leave it alone. MemoryFile owns a nameless
 * file that others reach through its /proc path.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_names.h"

namespace scv::platform {

IoError NotAFileError(const std::string& path, CodeSite where) {
  return IoError(5, "open " + path + ": not a regular file", CodeLocation(where));
}

// The size is taken once, before reading: a file that shrinks in between raises error 100 from
// ReadExact, and bytes added later are not returned.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  File f(path, File::Mode::kRead);
  std::vector<uint8_t> out(static_cast<size_t>(f.Size()));
  f.ReadExact(out.data(), out.size());
  return out;
}

// Opens nothing; a stat that fails for whatever reason gives -1, not only a missing name.
int64_t FileSize(const std::string& path) {
  struct stat st;
  if (::stat(DiskPath(path).c_str(), &st) != 0) return -1;
  return st.st_size;
}

void RemoveFile(const std::string& path) {
  if (::unlink(DiskPath(path).c_str()) != 0 && errno != ENOENT)
    RaiseErrno(errno, IoDirection::kWrite, "remove " + path);
}

File::File(const std::string& path, Mode mode, CodeSite where) {
  if (std::optional<IoError> failure = Open(path, mode, where)) Raise(*failure);
}

// Open's result is assigned on success too, which clears an error left in failure by an earlier
// call.
File::File(const std::string& path, Mode mode, std::optional<IoError>& failure, CodeSite where) {
  failure = Open(path, mode, where);
}

std::optional<IoError> File::Open(const std::string& path, Mode mode, CodeSite where) {
  const std::string real = mode == Mode::kCreate ? CreationDisk(path) : DiskPath(path);
  // Only a regular file is opened: opening a pipe waits for the other end, a device may never end, and
  // neither is a document. The file is opened without waiting and looked at again once open, in case
  // something else took the name between.
  struct stat st;
  // A stat that fails is no refusal yet: kCreate may be about to make the file, and in the other
  // modes open itself supplies the errno to report.
  if (::stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotAFileError(path, where);
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case Mode::kRead: flags |= O_RDONLY; break;
    case Mode::kReadWrite: flags |= O_RDWR; break;
    case Mode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::kAppend: flags |= O_WRONLY | O_APPEND; break;
  }
  fd_ = ::open(real.c_str(), flags, 0666);
  if (fd_ < 0)
    return ErrnoError(errno, mode == Mode::kRead ? IoDirection::kRead : IoDirection::kWrite, "open " + path, where);
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    // After the constructor that reports through failure the object lives on, so its destructor
    // must not find the closed number here.
    fd_ = -1;
    return NotAFileError(path, where);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  path_ = ProgramForm(path, real);
  return std::nullopt;
}

// A null name or a failed open gives a File that is not open, so callers have to ask is_open().
File File::StartedProgram(std::string path) {
  const char* started = StartedName();
  const int fd = started != nullptr ? ::open(started, O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
  return fd < 0 ? File() : File(fd, std::move(path));
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  // Ownership moves with the number: at -1 the source's destructor closes nothing, and the
  // descriptor is closed once.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  // Assigning an object to itself would otherwise close its descriptor and then forget it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

size_t File::Read(void* buffer, size_t n, CodeSite where) {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  // One read may deliver less than was asked, so only a result of 0 counts as the end. With n = 8
  // and a file of 3 bytes, the first call gives 3, the second 0, and 3 is returned.
  while (done < n) {
    ssize_t r = ::read(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, IoDirection::kRead, "read " + path_, where);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void File::ReadExact(void* buffer, size_t n, CodeSite where) {
  if (Read(buffer, n, where) != n) Raise(IoError(100, "read past the end of " + path_, CodeLocation(where)));
}

std::optional<IoError> File::TryReadExactAt(void* buffer, size_t n, int64_t offset, CodeSite where) const {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < n) {
    // The offset advances with done, so a short read goes on where it stopped.
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoError(errno, IoDirection::kRead, "read " + path_, where);
    }
    if (r == 0) return IoError(100, "read past the end of " + path_, CodeLocation(where));
    done += static_cast<size_t>(r);
  }
  return std::nullopt;
}

FileView::FileView(const File& file, int64_t offset, size_t length) {
  if (length == 0 || offset < 0) return;
  // The page size as the kernel hands it to every program at its start (StartedName reads that vector
  // too): sysconf would be one more page of the C library to fault in before the viewer's first screen.
  static const int64_t page = [] {
    const unsigned long given = ::getauxval(AT_PAGESZ);
    return given != 0 ? static_cast<int64_t>(given) : static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
  }();
  // mmap takes only offsets that are multiples of the page size, so the mapping starts at the page
  // holding offset. With pages of 4096, offset 5000 and length 100 give start 4096, map_size_ 1004
  // and data_ 904 bytes into the mapping.
  const int64_t start = offset / page * page;
  map_size_ = length + static_cast<size_t>(offset - start);
  map_ = ::mmap(nullptr, map_size_, PROT_READ, MAP_PRIVATE, file.fd_, static_cast<off_t>(start));
  if (map_ == MAP_FAILED) {
    // MAP_FAILED is not null, and the destructor tests for null to know whether there is anything
    // to unmap.
    map_ = nullptr;
    return;
  }
  data_ = static_cast<const uint8_t*>(map_) + (offset - start);
  size_ = length;
}

FileView::~FileView() {
  // The whole mapping goes, including the bytes before data_, hence map_size_ and not size_.
  if (map_ != nullptr) ::munmap(map_, map_size_);
}

void File::Write(const void* buffer, size_t n, CodeSite where) {
  if (std::optional<IoError> failure = TryWrite(buffer, n, where)) Raise(*failure);
}

std::optional<IoError> File::TryWrite(const void* buffer, size_t n, CodeSite where) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  // A write may take only part of the bytes; the rest follows from p + done. On an error, what was
  // already written stays in the file.
  while (done < n) {
    ssize_t w = ::write(fd_, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return ErrnoError(errno, IoDirection::kWrite, "write " + path_, where);
    }
    done += static_cast<size_t>(w);
  }
  return std::nullopt;
}

void File::Seek(int64_t pos, CodeSite where) {
  if (::lseek(fd_, pos, SEEK_SET) < 0) RaiseErrno(errno, IoDirection::kOther, "seek " + path_, where);
}

int64_t File::Tell(CodeSite where) {
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) RaiseErrno(errno, IoDirection::kOther, "tell " + path_, where);
  return pos;
}

std::optional<int64_t> File::TrySize() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return st.st_size;
}

int64_t File::Size(CodeSite where) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) RaiseErrno(errno, IoDirection::kRead, "stat " + path_, where);
  return st.st_size;
}

void File::Close(CodeSite where) {
  if (std::optional<IoError> failure = TryClose(where)) Raise(*failure);
}

std::optional<IoError> File::TryClose(CodeSite where) {
  if (fd_ < 0) return std::nullopt;
  int fd = fd_;
  // Forgotten before the close, so that neither the destructor nor a second call closes a number
  // that may by then belong to another file. Linux frees the descriptor even when close reports
  // EINTR, which is why that is neither retried nor an error.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return ErrnoError(errno, IoDirection::kWrite, "close " + path_, where);
  return std::nullopt;
}

int File::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int CreateMemoryFile() {
  // Through the system call itself: the C library's wrapper is newer than the oldest one the viewer
  // images run on.
#ifdef SYS_memfd_create
  const int fd = static_cast<int>(::syscall(SYS_memfd_create, "scv", 1u /* MFD_CLOEXEC */));
  // Only a kernel without the call leads on to the temporary file; other failures go back as -1
  // with their errno.
  if (fd >= 0 || errno != ENOSYS) return fd;
#endif
  const char* tmp = std::getenv("TMPDIR");
  // O_TMPFILE takes a directory and makes a file without a name in it. A TMPDIR that is unset,
  // empty or relative is passed over for /tmp.
  return ::open(tmp != nullptr && *tmp == '/' ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

MemoryFile::MemoryFile() : fd_(CreateMemoryFile()) {
  if (fd_ < 0) RaiseErrno(errno, IoDirection::kWrite, "create a file in memory");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  ::close(fd_);
}

void MemoryFile::Set(std::span<const uint8_t> bytes) {
  // Emptied first, or a shorter content would keep the tail of a longer one before it.
  if (::ftruncate(fd_, 0) != 0) RaiseErrno(errno, IoDirection::kWrite, "truncate " + path_);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t w = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    // A write that takes nothing sets no errno, so it is reported as a full disk, and the loop
    // cannot spin.
    if (w <= 0) RaiseErrno(w < 0 ? errno : ENOSPC, IoDirection::kWrite, "write " + path_);
    done += static_cast<size_t>(w);
  }
}

}  // namespace scv::platform
