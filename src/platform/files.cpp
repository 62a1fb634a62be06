#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/io_error.h"

namespace scv::platform {
namespace {

bool Exists(const std::string& disk) {
  struct stat st;
  return ::lstat(disk.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, std::string_view part) {
  if (dir.empty()) return std::string(part);
  return dir.back() == '/' ? dir + std::string(part) : dir + "/" + std::string(part);
}

// The entry of the directory `dir_disk` that answers to `wanted` (the programs' form), as it is on disk.
std::optional<std::string> FindInDirectory(const std::string& dir_disk, std::string_view wanted) {
  DIR* d = ::opendir(dir_disk.empty() ? "." : dir_disk.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    // a-z in either case, every other byte exactly: a "?" for a character without a glyph matches the
    // "?" that the entry shows for it.
    if (EqualIgnoringAsciiCase(wanted, NameFromDisk(e->d_name))) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The name under which a file is made: as the program built it, except that a name holding a "?" (one
// the program was shown, with a character that has no glyph) goes to the entry, or the directory, it
// stands for.
std::string CreationDisk(const std::string& name) {
  if (name.find('?') == std::string::npos) return NameToDisk(name);
  std::string resolved = DiskPath(name);
  if (Exists(resolved)) return resolved;
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return resolved;
  return DiskPath(name.substr(0, slash + 1)) + NameToDisk(std::string_view(name).substr(slash + 1));
}

// The programs' form of a name found on disk: the name as given when that is what it is, so that a
// lookup that found nothing new costs no conversion back.
std::string ProgramForm(const std::string& name, const std::string& disk) {
  return disk == NameToDisk(name) ? name : NameFromDisk(disk);
}

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

// The temporary files being written, for RemoveTemporaryFiles. A slot is filled while every signal is
// blocked and marked used only once its name is complete, so that a handler sees whole names only.
struct TempSlot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
constexpr int kTempSlots = 8;
TempSlot g_temp_slots[kTempSlots];

// Call with every signal blocked. -1 when all slots are taken (the file is then only removed by its
// owner) or the name is too long to keep.
int RegisterTemporaryFile(const std::string& disk_path) {
  static const bool at_exit = std::atexit([] { RemoveTemporaryFiles(); }) == 0;
  (void)at_exit;
  if (disk_path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    TempSlot& slot = g_temp_slots[i];
    if (slot.used) continue;
    std::memcpy(slot.path, disk_path.c_str(), disk_path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return i;
  }
  return -1;
}

void ReleaseTemporaryFile(int slot) {
  if (slot >= 0 && slot < kTempSlots) g_temp_slots[slot].used = 0;
}

// A directory, a pipe or a device is refused as DOS refuses to open a directory ("Access denied").
IoError NotAFile(const std::string& path, const std::source_location& where) {
  return IoError(5, "open " + path + ": not a regular file", CodeLocation(where));
}

}  // namespace

std::string NameToDisk(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    out += byte < 0x80 ? std::string(1, c) : EncodeUtf8(Cp437ToUnicode(byte));
  }
  return out;
}

std::string NameFromDisk(std::string_view disk_name) {
  std::string out;
  out.reserve(disk_name.size());
  while (!disk_name.empty()) {
    const Utf8Char ch = DecodeUtf8(disk_name);
    if (ch.length == 0) {
      out += '?';
      disk_name.remove_prefix(1);
      continue;
    }
    disk_name.remove_prefix(ch.length);
    if (ch.code_point < 0x80) {
      out += static_cast<char>(ch.code_point);
      continue;
    }
    // Only the glyphs of bytes 128-255: a glyph of a control code (a smiling face) in a name would come
    // back as that control code.
    const std::optional<uint8_t> byte = UnicodeToCp437(ch.code_point);
    out += byte && *byte >= 0x80 ? static_cast<char>(*byte) : '?';
  }
  return out;
}

std::string DiskPath(const std::string& name) {
  std::string direct = NameToDisk(name);
  if (name.empty() || Exists(direct)) return direct;
  std::string resolved = name[0] == '/' ? "/" : "";
  for (size_t pos = 0; pos < name.size();) {
    size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    const std::string_view part = std::string_view(name).substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    std::string candidate = Join(resolved, NameToDisk(part));
    if (part != "." && part != ".." && !Exists(candidate)) {
      std::optional<std::string> found = FindInDirectory(resolved, part);
      if (!found) return direct;
      candidate = Join(resolved, *found);
    }
    resolved = std::move(candidate);
  }
  if (name.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
  return resolved;
}

std::string ResolveName(const std::string& name) {
  return ProgramForm(name, DiskPath(name));
}

EntryKind KindOf(const std::string& name) {
  struct stat st;
  if (name.empty() || ::stat(DiskPath(name).c_str(), &st) != 0) return EntryKind::kNone;
  return KindOfMode(st.st_mode);
}

bool EntryExists(const std::string& name) {
  return KindOf(name) != EntryKind::kNone;
}

bool FileExists(const std::string& name) {
  return KindOf(name) == EntryKind::kFile;
}

namespace {

// Whether the user is refused `mode` (access(2)) on an entry; one that is not there is no refusal, and
// errno says why.
bool AccessDenied(const std::string& disk, int mode) {
  return ::access(disk.c_str(), mode) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

}  // namespace

std::optional<ReplaceProblem> CheckReplaceable(const std::string& name) {
  const std::string disk = CreationDisk(name);
  struct stat st;
  if (::stat(disk.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return ReplaceProblem::kDirectory;
    if (!S_ISREG(st.st_mode)) return ReplaceProblem::kNotAFile;
    if (AccessDenied(disk, W_OK)) return ReplaceProblem::kFileWriteProtected;
  }
  // The new file is made beside the old one and renamed over it: the directory must take new entries.
  const size_t slash = disk.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : disk.substr(0, slash));
  if (AccessDenied(dir, W_OK | X_OK)) return ReplaceProblem::kDirectoryNotWritable;
  return std::nullopt;
}

std::string OwnExePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) RaiseErrno(errno, IoDirection::kRead, "/proc/self/exe");
  return NameFromDisk(std::string_view(buf, static_cast<size_t>(n)));
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  File f(path, File::Mode::kRead);
  std::vector<uint8_t> out(static_cast<size_t>(f.Size()));
  f.ReadExact(out.data(), out.size());
  return out;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  if (::stat(DiskPath(path).c_str(), &st) != 0) return -1;
  return st.st_size;
}

void RemoveFile(const std::string& path) {
  if (::unlink(DiskPath(path).c_str()) != 0 && errno != ENOENT)
    RaiseErrno(errno, IoDirection::kWrite, "remove " + path);
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& dir) {
  DIR* d = ::opendir(DiskPath(dir.empty() ? "." : dir).c_str());
  if (!d) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const EntryKind kind = ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 ? KindOfMode(st.st_mode) : EntryKind::kNone;
    entries.push_back({NameFromDisk(name), kind});
  }
  ::closedir(d);
  return entries;
}

void RemoveTemporaryFiles() noexcept {
  for (TempSlot& slot : g_temp_slots) {
    if (!slot.used) continue;
    ::unlink(slot.path);
    slot.used = 0;
  }
}

CreateProbe ProbeCreate(const std::string& name) {
  const std::string disk = CreationDisk(name);
  const int fd = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(disk.c_str());
    return CreateProbe::kCreatable;
  }
  return errno == EEXIST ? CreateProbe::kExists : CreateProbe::kRefused;
}

File::File(const std::string& path, Mode mode, const std::source_location& where) {
  if (std::optional<IoError> failure = Open(path, mode, where)) Raise(*failure);
}

File::File(const std::string& path, Mode mode, std::optional<IoError>& failure, const std::source_location& where) {
  failure = Open(path, mode, where);
}

std::optional<IoError> File::Open(const std::string& path, Mode mode, const std::source_location& where) {
  const std::string real = mode == Mode::kCreate ? CreationDisk(path) : DiskPath(path);
  // Only a regular file is opened: opening a pipe waits for the other end, a device may never end, and
  // neither is a document. The file is opened without waiting and looked at again once open, in case
  // something else took the name between.
  struct stat st;
  if (::stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotAFile(path, where);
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
    fd_ = -1;
    return NotAFile(path, where);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  path_ = ProgramForm(path, real);
  return std::nullopt;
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
      RaiseErrno(errno, IoDirection::kRead, "read " + path_, where);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void File::ReadExact(void* buffer, size_t n, const std::source_location& where) {
  if (Read(buffer, n, where) != n) Raise(IoError(100, "read past the end of " + path_, CodeLocation(where)));
}

std::optional<IoError> File::TryReadExactAt(void* buffer, size_t n, int64_t offset,
                                            const std::source_location& where) const {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < n) {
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
  static const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t start = offset / page * page;
  map_size_ = length + static_cast<size_t>(offset - start);
  map_ = ::mmap(nullptr, map_size_, PROT_READ, MAP_PRIVATE, file.fd_, static_cast<off_t>(start));
  if (map_ == MAP_FAILED) {
    map_ = nullptr;
    return;
  }
  data_ = static_cast<const uint8_t*>(map_) + (offset - start);
  size_ = length;
}

FileView::~FileView() {
  if (map_ != nullptr) ::munmap(map_, map_size_);
}

void File::Write(const void* buffer, size_t n, const std::source_location& where) {
  if (std::optional<IoError> failure = TryWrite(buffer, n, where)) Raise(*failure);
}

std::optional<IoError> File::TryWrite(const void* buffer, size_t n, const std::source_location& where) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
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

void File::Seek(int64_t pos, const std::source_location& where) {
  if (::lseek(fd_, pos, SEEK_SET) < 0) RaiseErrno(errno, IoDirection::kOther, "seek " + path_, where);
}

int64_t File::Tell(const std::source_location& where) {
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) RaiseErrno(errno, IoDirection::kOther, "tell " + path_, where);
  return pos;
}

std::optional<int64_t> File::TrySize() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return st.st_size;
}

int64_t File::Size(const std::source_location& where) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) RaiseErrno(errno, IoDirection::kRead, "stat " + path_, where);
  return st.st_size;
}

void File::Close(const std::source_location& where) {
  if (std::optional<IoError> failure = TryClose(where)) Raise(*failure);
}

std::optional<IoError> File::TryClose(const std::source_location& where) {
  if (fd_ < 0) return std::nullopt;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return ErrnoError(errno, IoDirection::kWrite, "close " + path_, where);
  return std::nullopt;
}

int File::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

ReplacingFile::ReplacingFile(std::string path, int mode_bits, const std::source_location& where)
    : path_(CreationDisk(path)), mode_bits_(mode_bits) {
  if (std::optional<IoError> failure = Make(path, where)) Raise(*failure);
}

ReplacingFile::ReplacingFile(std::string path, int mode_bits, std::optional<IoError>& failure,
                             const std::source_location& where)
    : path_(CreationDisk(path)), mode_bits_(mode_bits) {
  failure = Make(path, where);
}

std::optional<IoError> ReplacingFile::Make(const std::string& path, const std::source_location& where) {
  // Renaming a new file over an old one would get past the old one's permission bits: a file the user may
  // not write is refused, as opening it for writing would be.
  if (AccessDenied(path_, W_OK)) return ErrnoError(errno, IoDirection::kWrite, "open " + path, where);
  // Only a regular file is replaced, as only one is opened: a new file renamed over a pipe or a device
  // would put a plain file where the node was.
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NotAFile(path, where);
  auto slash = path_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string templ = dir + "." + base + ".XXXXXX";
  // No signal may come between making the file and noting it for RemoveTemporaryFiles.
  sigset_t all, old;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  const int err = errno;
  if (fd >= 0) temp_slot_ = RegisterTemporaryFile(templ);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) return ErrnoError(err, IoDirection::kWrite, "create " + path, where);
  temp_path_ = templ;
  file_ = File(fd, NameFromDisk(templ));
  return std::nullopt;
}

namespace {

// The file a name stands for: the end of a chain of symbolic links, or the name itself.
std::string FollowLinks(const std::string& path) {
  const std::string disk = CreationDisk(path);
  struct stat st;
  if (::lstat(disk.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(disk.c_str(), resolved) ? NameFromDisk(resolved) : path;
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
  if (!committed_ && !temp_path_.empty()) {
    file_ = File();
    ::unlink(temp_path_.c_str());
    ReleaseTemporaryFile(temp_slot_);
  }
}

void ReplacingFile::Commit(const std::source_location& where) {
  if (std::optional<IoError> failure = TryCommit(where)) Raise(*failure);
}

std::optional<IoError> ReplacingFile::TryCommit(const std::source_location& where) {
  return Place(true, where);
}

std::optional<IoError> ReplacingFile::TryCommitNew(const std::source_location& where) {
  return Place(false, where);
}

namespace {

// Gives the file `from` the name `to` only while nothing has that name; false with errno set otherwise
// (EEXIST when something has it). A file system that cannot rename that way gets a second link and
// loses the first.
bool RenameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from, to) != 0) return false;
  ::unlink(from);
  return true;
}

}  // namespace

std::optional<IoError> ReplacingFile::Place(bool replace, const std::source_location& where) {
  if (std::optional<IoError> failure = file_.TryClose(where)) return failure;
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
  if (::chmod(temp_path_.c_str(), mode) != 0)
    return ErrnoError(errno, IoDirection::kWrite, "chmod " + temp_path_, where);
  if (!replace) {
    if (!RenameNoReplace(temp_path_.c_str(), path_.c_str()))
      return errno == EEXIST ? IoError(80, "rename " + path_ + ": file exists", CodeLocation(where))
                             : ErrnoError(errno, IoDirection::kWrite, "rename " + path_, where);
  } else if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    return ErrnoError(errno, IoDirection::kWrite, "rename " + path_, where);
  }
  committed_ = true;
  ReleaseTemporaryFile(temp_slot_);
  return std::nullopt;
}

}  // namespace scv::platform
