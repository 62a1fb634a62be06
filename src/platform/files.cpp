#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/ascii.h"
#include "platform/io_error.h"

namespace scv::platform {
namespace {}  // namespace

std::string ResolveName(const std::string& name) {
  struct stat st;
  if (name.empty() || ::lstat(name.c_str(), &st) == 0) return name;
  auto slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (EqualIgnoringAsciiCase(base, e->d_name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  if (found.empty()) return name;
  return slash == std::string::npos ? found : name.substr(0, slash + 1) + found;
}

bool EntryExists(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(ResolveName(name).c_str(), &st) == 0;
}

bool FileExists(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(ResolveName(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string OwnExePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) ThrowErrno(errno, IoDirection::kRead, "/proc/self/exe");
  return std::string(buf, static_cast<size_t>(n));
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  File f(path, File::Mode::kRead);
  std::vector<uint8_t> out(static_cast<size_t>(f.Size()));
  f.ReadExact(out.data(), out.size());
  return out;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  if (::stat(ResolveName(path).c_str(), &st) != 0) return -1;
  return st.st_size;
}

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno, IoDirection::kWrite, "remove " + path);
}

CreateProbe ProbeCreate(const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(name.c_str());
    return CreateProbe::kCreatable;
  }
  return errno == EEXIST ? CreateProbe::kExists : CreateProbe::kRefused;
}

File::File(const std::string& path, Mode mode, const std::source_location& where) {
  int flags = O_CLOEXEC;
  std::string real = path;
  switch (mode) {
    case Mode::kRead:
      // Without blocking: a FIFO under the name would otherwise wait for a writer for ever.
      flags |= O_RDONLY | O_NONBLOCK;
      real = ResolveName(path);
      break;
    case Mode::kReadWrite:
      flags |= O_RDWR;
      real = ResolveName(path);
      break;
    case Mode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::kAppend:
      flags |= O_WRONLY | O_APPEND;
      real = ResolveName(path);
      break;
  }
  fd_ = ::open(real.c_str(), flags, 0666);
  if (fd_ < 0) ThrowErrno(errno, mode == Mode::kRead ? IoDirection::kRead : IoDirection::kWrite, "open " + path, where);
  path_ = real;
  if (mode == Mode::kRead) {
    // Everything the programs read is a regular file; a directory, a FIFO or a device under the name is
    // refused as DOS refuses to open a directory.
    struct stat st {};
    const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || ::fcntl(fd_, F_SETFL, O_RDONLY) != 0) {
      const int err = regular ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
      ::close(fd_);
      fd_ = -1;
      ThrowErrno(err, IoDirection::kRead, "open " + path + (regular ? "" : " (not a regular file)"), where);
    }
  }
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

size_t File::Read(void* buffer, size_t n, const std::source_location& where) {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < n) {
    ssize_t r = ::read(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, IoDirection::kRead, "read " + path_, where);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void File::ReadExact(void* buffer, size_t n, const std::source_location& where) {
  if (Read(buffer, n, where) != n) throw IoError(100, "read past the end of " + path_, CodeLocation(where));
}

void File::Write(const void* buffer, size_t n, const std::source_location& where) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < n) {
    ssize_t w = ::write(fd_, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, IoDirection::kWrite, "write " + path_, where);
    }
    done += static_cast<size_t>(w);
  }
}

void File::Seek(int64_t pos, const std::source_location& where) {
  if (::lseek(fd_, pos, SEEK_SET) < 0) ThrowErrno(errno, IoDirection::kOther, "seek " + path_, where);
}

int64_t File::Tell(const std::source_location& where) {
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) ThrowErrno(errno, IoDirection::kOther, "tell " + path_, where);
  return pos;
}

int64_t File::Size(const std::source_location& where) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) ThrowErrno(errno, IoDirection::kRead, "stat " + path_, where);
  return st.st_size;
}

void File::Close(const std::source_location& where) {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno, IoDirection::kWrite, "close " + path_, where);
}

ReplacingFile::ReplacingFile(std::string path, int mode_bits, const std::source_location& where)
    : path_(std::move(path)), mode_bits_(mode_bits) {
  auto slash = path_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string templ = dir + "." + base + ".XXXXXX";
  int fd = ::mkstemp(templ.data());
  if (fd < 0) ThrowErrno(errno, IoDirection::kWrite, "create " + path_, where);
  ::close(fd);
  temp_path_ = templ;
  file_ = File(temp_path_, File::Mode::kCreate, where);
}

namespace {

// The file a name stands for: the end of a chain of symbolic links, or the name itself.
std::string FollowLinks(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path, KeepOldFile, const std::source_location& where)
    : ReplacingFile(FollowLinks(path), 0666, where) {
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    keep_old_ = true;
    mode_bits_ = static_cast<int>(st.st_mode & 07777);
    old_owner_ = static_cast<int>(st.st_uid);
    old_group_ = static_cast<int>(st.st_gid);
  }
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) {
    file_ = File();
    ::unlink(temp_path_.c_str());
  }
}

void ReplacingFile::Commit(const std::source_location& where) {
  file_.Close(where);
  mode_t mode = static_cast<mode_t>(mode_bits_);
  if (keep_old_) {
    // Giving the file away needs privileges the program may not have; the bits matter more, so a refusal
    // is let be.
    const int given = ::chown(temp_path_.c_str(), static_cast<uid_t>(old_owner_), static_cast<gid_t>(old_group_));
    (void)given;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::chmod(temp_path_.c_str(), mode) != 0) ThrowErrno(errno, IoDirection::kWrite, "chmod " + temp_path_, where);
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0)
    ThrowErrno(errno, IoDirection::kWrite, "rename " + path_, where);
  committed_ = true;
}

}  // namespace scv::platform
