#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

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

// The lookup of a DirectoryCache while one lives.
using DirectoryLookup = std::optional<std::string> (*)(const std::string& dir_disk, std::string_view wanted);
DirectoryLookup g_cached_lookup = nullptr;

// The entry of the directory `dir_disk` that answers to `wanted` (the programs' form), as it is on disk.
std::optional<std::string> FindInDirectory(const std::string& dir_disk, std::string_view wanted) {
  if (g_cached_lookup != nullptr) return g_cached_lookup(dir_disk, wanted);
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

namespace {

// What the directories looked into hold, each entry under its name in the programs' form with a-z in
// capitals; the first entry of the listing wins, as in a lookup without the cache.
struct DirectoryCacheState {
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> directories;
  int depth = 0;
};
DirectoryCacheState* g_cache = nullptr;

std::optional<std::unordered_map<std::string, std::string>> ReadFoldedDirectory(const std::string& dir_disk) {
  DIR* d = ::opendir(dir_disk.empty() ? "." : dir_disk.c_str());
  if (!d) return std::nullopt;
  std::unordered_map<std::string, std::string> entries;
  while (dirent* e = ::readdir(d)) entries.emplace(AsciiUpper(NameFromDisk(e->d_name)), e->d_name);
  ::closedir(d);
  return entries;
}

std::optional<std::string> CachedLookup(const std::string& dir_disk, std::string_view wanted) {
  const std::string key = AsciiUpper(wanted);
  auto& directories = g_cache->directories;
  auto dir = directories.find(dir_disk);
  const bool fresh = dir == directories.end();
  if (fresh) {
    std::optional<std::unordered_map<std::string, std::string>> read = ReadFoldedDirectory(dir_disk);
    if (!read) return std::nullopt;
    dir = directories.emplace(dir_disk, std::move(*read)).first;
  }
  auto hit = dir->second.find(key);
  if (hit != dir->second.end() && Exists(Join(dir_disk, hit->second))) return hit->second;
  if (fresh) return std::nullopt;
  // Made, renamed or removed since the directory was read: it is read again.
  std::optional<std::unordered_map<std::string, std::string>> read = ReadFoldedDirectory(dir_disk);
  if (!read) {
    directories.erase(dir);
    return std::nullopt;
  }
  dir->second = std::move(*read);
  hit = dir->second.find(key);
  if (hit == dir->second.end()) return std::nullopt;
  return hit->second;
}

}  // namespace

DirectoryCache::DirectoryCache() {
  if (g_cache == nullptr) g_cache = new DirectoryCacheState;
  if (g_cache->depth++ == 0) g_cached_lookup = CachedLookup;
}

DirectoryCache::~DirectoryCache() {
  if (--g_cache->depth > 0) return;
  g_cached_lookup = nullptr;
  delete g_cache;
  g_cache = nullptr;
}

std::string ResolveName(const std::string& name) {
  return ProgramForm(name, DiskPath(name));
}

EntryKind KindOf(const std::string& name) {
  if (name.empty()) return EntryKind::kNone;
  const std::string disk = DiskPath(name);
  struct stat st;
  if (::stat(disk.c_str(), &st) == 0) return KindOfMode(st.st_mode);
  return ::lstat(disk.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? EntryKind::kDanglingLink : EntryKind::kNone;
}

bool EntryExists(const std::string& name) {
  const EntryKind kind = KindOf(name);
  return kind != EntryKind::kNone && kind != EntryKind::kDanglingLink;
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

namespace {

void OnEndingSignal(int sig) {
  RemoveTemporaryFiles();
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  ::sigaction(sig, &deflt, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

}  // namespace

void RemoveTemporaryFilesOnEndingSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigfillset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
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

namespace {

// Whether new files may be made without a name (O_TMPFILE) and linked into place through /proc.
bool g_unnamed_allowed = true;

bool UnnamedFilesPossible() {
  static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
  return g_unnamed_allowed && proc;
}

// The kernel or the file system has no unnamed files: the named way then. (A kernel older than them
// takes O_TMPFILE for O_DIRECTORY and refuses to write a directory.)
bool UnnamedUnsupported(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// The directory part of a path as the file system holds it, with its slash ("" for the current one).
std::string DirectoryPrefix(const std::string& disk) {
  const size_t slash = disk.rfind('/');
  return slash == std::string::npos ? std::string() : disk.substr(0, slash + 1);
}

std::string DirectoryOf(const std::string& disk) {
  const std::string prefix = DirectoryPrefix(disk);
  return prefix.empty() ? "." : prefix;
}

// A short hidden name beside the file, for a new file's moment between having a name and taking the
// old one's: short, so that a file whose own name is as long as a name may be can still be saved.
std::string TemporaryName(const std::string& prefix) {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (static_cast<uint64_t>(::getpid()) << 40) ^ static_cast<uint64_t>(now.tv_nsec) ^
               (static_cast<uint64_t>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::string name = prefix + ".scv";
  for (int i = 0; i < 6; ++i, x /= 36) name += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
  return name;
}

// Notes a name for RemoveTemporaryFiles with no signal coming between.
int NoteTemporaryFile(const std::string& disk) {
  sigset_t all, old;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  const int slot = RegisterTemporaryFile(disk);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return slot;
}

// The file that writing to `disk` reaches: the end of its chain of symbolic links (a relative link read
// from the directory that holds it), or `disk` itself. Nothing for a chain that does not end.
std::optional<std::string> LinkTarget(std::string disk) {
  for (int hops = 0; hops < 40; ++hops) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(disk.c_str(), buf, sizeof buf);
    if (n < 0) return disk;
    if (n == 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
    std::string target(buf, static_cast<size_t>(n));
    if (target[0] != '/') target = DirectoryPrefix(disk) + target;
    disk = std::move(target);
  }
  return std::nullopt;
}

// A file kept in memory only: what is to be written over an old file in place, until all of it is there.
int MemoryFile() {
#ifdef SYS_memfd_create
  const int fd = static_cast<int>(::syscall(SYS_memfd_create, "scv-save", 1u /* MFD_CLOEXEC */));
  if (fd >= 0 || errno != ENOSYS) return fd;
#endif
  const char* tmp = std::getenv("TMPDIR");
  return ::open(tmp != nullptr && *tmp == '/' ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// A flush the file system cannot do is none to wait for.
bool FlushFailed(int result) {
  return result != 0 && errno != EINVAL && errno != ENOSYS && errno != EROFS;
}

// The directory's own entry for a file renamed or linked into it reaches the disk too. The file is in
// place whatever this comes to.
void FlushDirectory(const std::string& disk) {
  const int fd = ::open(DirectoryOf(disk).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

EntryIdentity IdentityOf(const struct stat& st, bool link) {
  return {true, link, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string_view BaseName(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::optional<ReplaceProblem> Replaceable(const std::string& name, bool keep_old) {
  const std::optional<std::string> target = LinkTarget(CreationDisk(name));
  if (!target) return ReplaceProblem::kNotAFile;
  struct stat st;
  if (::stat(target->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return ReplaceProblem::kDirectory;
    if (!S_ISREG(st.st_mode)) return ReplaceProblem::kNotAFile;
    if (AccessDenied(*target, W_OK)) return ReplaceProblem::kFileWriteProtected;
    // Where its directory takes no new file, the editor writes it in place.
    if (keep_old) return std::nullopt;
  }
  // The new file is made beside the old one and renamed over it: the directory must take new entries.
  const std::string dir = DirectoryOf(*target);
  if (AccessDenied(dir, W_OK | X_OK)) return ReplaceProblem::kDirectoryNotWritable;
  return std::nullopt;
}

}  // namespace

std::optional<ReplaceProblem> CheckReplaceable(const std::string& name) {
  return Replaceable(name, false);
}

std::optional<ReplaceProblem> CheckReplaceable(const std::string& name, KeepOldFile) {
  return Replaceable(name, true);
}

EntryIdentity IdentifyEntry(const std::string& name) {
  EntryIdentity id;
  const std::string disk = DiskPath(name);
  struct stat st;
  if (name.empty() || ::lstat(disk.c_str(), &st) != 0) return id;
  id.link = S_ISLNK(st.st_mode);
  if (id.link && ::stat(disk.c_str(), &st) != 0) return id;
  return IdentityOf(st, id.link);
}

std::optional<std::string> ChangedSinceOpened(const std::string& name, const EntryIdentity& opened) {
  const EntryIdentity now = IdentifyEntry(name);
  const std::string base(BaseName(name));
  if (now.link && !opened.link) return base + " is now a link to another file: not saved.";
  // Gone since, or a link that leads nowhere now: the save makes the file again.
  if (!now.exists) return std::nullopt;
  if (!opened.exists) return base + " was made by another program since it was opened: not saved.";
  if (now != opened) return base + " was replaced by another file since it was opened: not saved.";
  return std::nullopt;
}

std::optional<std::string> StateDirectoryPath() {
  std::string dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    dir = state;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* user = ::getpwuid(::geteuid());
      home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::nullopt;
    dir = std::string(home) + "/.local/state";
  }
  return NameFromDisk(dir + "/scrivona");
}

std::optional<std::string> StateDirectory() {
  const std::optional<std::string> name = StateDirectoryPath();
  if (!name) return std::nullopt;
  const std::string dir = NameToDisk(*name);
  for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
  ::mkdir(dir.c_str(), 0700);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(dir.c_str(), W_OK | X_OK) != 0)
    return std::nullopt;
  return name;
}

void UseNamedTemporaryFiles(bool named) {
  g_unnamed_allowed = !named;
}

IoError ReplacingFile::Failed(int err, const char* operation, const std::source_location& where) const {
  return ErrnoError(err, IoDirection::kWrite, std::string(operation) + " " + name_, where);
}

ReplacingFile::ReplacingFile(std::string path, int mode_bits, const std::source_location& where)
    : mode_bits_(mode_bits) {
  if (std::optional<IoError> failure = Make(path, where)) Raise(*failure);
}

ReplacingFile::ReplacingFile(std::string path, int mode_bits, std::optional<IoError>& failure,
                             const std::source_location& where)
    : mode_bits_(mode_bits) {
  failure = Make(path, where);
}

ReplacingFile::ReplacingFile(std::string path, KeepModeBits, std::optional<IoError>& failure,
                             const std::source_location& where)
    : mode_bits_(0644), keep_bits_(true) {
  failure = Make(path, where);
}

ReplacingFile::ReplacingFile(const std::string& path, KeepOldFile, const std::source_location& where)
    : mode_bits_(0666), keep_bits_(true) {
  if (std::optional<IoError> failure = MakeKeepingOldFile(path, where)) Raise(*failure);
}

ReplacingFile::ReplacingFile(const std::string& path, KeepOldFile, const EntryIdentity& opened,
                             const std::source_location& where)
    : mode_bits_(0666), keep_bits_(true), opened_(opened), still_opened_(&ReplacingFile::StillOpened) {
  if (std::optional<IoError> failure = MakeKeepingOldFile(path, where)) Raise(*failure);
}

ReplacingFile::ReplacingFile(const std::string& path, KeepOldFile, std::optional<IoError>& failure,
                             const std::source_location& where)
    : mode_bits_(0666), keep_bits_(true) {
  failure = MakeKeepingOldFile(path, where);
}

std::optional<IoError> ReplacingFile::StillOpened(const std::source_location& where) const {
  std::optional<std::string> changed = ChangedSinceOpened(name_, opened_);
  // The file written in place is held open: it must be the one opened, whatever the name says now.
  struct stat st;
  if (!changed && target_fd_ >= 0 && opened_.exists && ::fstat(target_fd_, &st) == 0 &&
      (static_cast<uint64_t>(st.st_dev) != opened_.device || static_cast<uint64_t>(st.st_ino) != opened_.inode))
    changed = std::string(BaseName(name_)) + " was replaced by another file since it was opened: not saved.";
  if (!changed) return std::nullopt;
  return IoError(5, *changed, CodeLocation(where));
}

std::optional<IoError> ReplacingFile::Look(const std::string& path, struct stat& old,
                                           const std::source_location& where) {
  name_ = path;
  const std::string given = CreationDisk(path);
  const std::optional<std::string> target = LinkTarget(given);
  if (!target) return Failed(ELOOP, "open", where);
  path_ = *target;
  identity_.link = path_ != given;
  // Renaming a new file over an old one would get past the old one's permission bits: a file the user may
  // not write is refused, as opening it for writing would be.
  if (AccessDenied(path_, W_OK)) return Failed(errno, "open", where);
  // Only a regular file is replaced, as only one is opened: a new file renamed over a pipe or a device
  // would put a plain file where the node was.
  old_exists_ = ::stat(path_.c_str(), &old) == 0;
  if (old_exists_ && !S_ISREG(old.st_mode)) return NotAFile(path, where);
  if (old_exists_ && keep_bits_) mode_bits_ = static_cast<int>(old.st_mode & 07777);
  if (still_opened_ != nullptr) return (this->*still_opened_)(where);
  return std::nullopt;
}

std::optional<IoError> ReplacingFile::Make(const std::string& path, const std::source_location& where) {
  struct stat old;
  if (std::optional<IoError> failure = Look(path, old, where)) return failure;
  return MakeNew(path, where);
}

std::optional<IoError> ReplacingFile::MakeKeepingOldFile(const std::string& path, const std::source_location& where) {
  struct stat old;
  if (std::optional<IoError> failure = Look(path, old, where)) return failure;
  if (!old_exists_) return MakeNew(path, where);
  // A new file would leave the other names of the old one with the old text.
  if (old.st_nlink > 1) return MakeInPlace(path, where);
  std::optional<IoError> failure = MakeNew(path, where);
  if (failure) return errno == EACCES || errno == EPERM ? MakeInPlace(path, where) : failure;
  // Giving the new file the old one's owner, or a group the user is not in, needs privileges the program
  // may not have: then the old file is written in place, and stays whose it was.
  struct stat mine;
  if (::fstat(file_.fd_, &mine) != 0 ||
      ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(file_.fd_, old.st_uid, old.st_gid) != 0)) {
    Discard();
    return MakeInPlace(path, where);
  }
  return std::nullopt;
}

std::optional<IoError> ReplacingFile::MakeNew(const std::string& path, const std::source_location& where) {
  const std::string prefix = DirectoryPrefix(path_);
  if (UnnamedFilesPossible()) {
    const int fd = ::open(DirectoryOf(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      way_ = Way::kUnnamed;
      file_ = File(fd, path);
      return std::nullopt;
    }
    if (const int err = errno; !UnnamedUnsupported(err)) {
      IoError failure = Failed(err, "create", where);
      errno = err;
      return failure;
    }
  }
  std::string templ = prefix + ".scvXXXXXX";
  // No signal may come between making the file and noting it for RemoveTemporaryFiles.
  sigset_t all, old;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  const int err = errno;
  if (fd >= 0) temp_slot_ = RegisterTemporaryFile(templ);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) {
    IoError failure = Failed(err, "create", where);
    errno = err;
    return failure;
  }
  way_ = Way::kNamed;
  temp_path_ = templ;
  file_ = File(fd, path);
  return std::nullopt;
}

std::optional<IoError> ReplacingFile::MakeInPlace(const std::string& path, const std::source_location& where) {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Failed(errno, "open", where);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return NotAFile(path, where);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const int buffer = MemoryFile();
  if (buffer < 0) {
    const int err = errno;
    ::close(fd);
    return Failed(err, "create", where);
  }
  target_fd_ = fd;
  way_ = Way::kInPlace;
  write_in_place_ = &ReplacingFile::WriteInPlace;
  file_ = File(buffer, path);
  if (still_opened_ != nullptr) return (this->*still_opened_)(where);
  return std::nullopt;
}

void ReplacingFile::Discard() {
  file_ = File();
  if (way_ == Way::kNamed) {
    ::unlink(temp_path_.c_str());
    ReleaseTemporaryFile(temp_slot_);
    temp_slot_ = -1;
    temp_path_.clear();
  }
  if (target_fd_ >= 0) ::close(target_fd_);
  target_fd_ = -1;
  way_ = Way::kNone;
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) Discard();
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
  if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1u /* RENAME_NOREPLACE */) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from, to) != 0) return false;
  ::unlink(from);
  return true;
}

IoError FileExistsError(const std::string& path, const std::source_location& where) {
  return IoError(80, "rename " + path + ": file exists", CodeLocation(where));
}

}  // namespace

std::optional<IoError> ReplacingFile::Place(bool replace, const std::source_location& where) {
  if (way_ == Way::kNone) return IoError(6, "commit " + name_ + ": nothing to commit", CodeLocation(where));
  if (still_opened_ != nullptr) {
    if (std::optional<IoError> refusal = (this->*still_opened_)(where)) return refusal;
  }
  // A file that must replace nothing is never made through a link: the link has the name already.
  if (!replace && (way_ == Way::kInPlace || identity_.link)) return FileExistsError(name_, where);
  if (way_ == Way::kInPlace) {
    if (std::optional<IoError> failure = (this->*write_in_place_)(where)) return failure;
  } else if (std::optional<IoError> failure = PlaceNew(replace, where)) {
    return failure;
  }
  committed_ = true;
  Discard();
  return std::nullopt;
}

std::optional<IoError> ReplacingFile::WriteInPlace(const std::source_location& where) {
  struct stat old;
  const off_t size = ::lseek(file_.fd_, 0, SEEK_END);
  if (size < 0 || ::fstat(target_fd_, &old) != 0) return Failed(errno, "write", where);
  // The room first: a disk too full for the new text, or a file-size limit below it, fails here, before
  // a byte of the old one changes.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<uint64_t>(size) > static_cast<uint64_t>(limit.rlim_cur))
    return Failed(EFBIG, "write", where);
  if (size > old.st_size) {
    const off_t more = size - old.st_size;
    int err = ::fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, old.st_size, more) == 0 ? 0 : errno;
    // Where the file system cannot reserve without growing the file, the growth is zeros after the old
    // bytes, taken back on a failure.
    if (err == EOPNOTSUPP || err == ENOSYS) err = ::posix_fallocate(target_fd_, old.st_size, more);
    if (err != 0) {
      const int ignored = ::ftruncate(target_fd_, old.st_size);
      (void)ignored;
      return Failed(err, "write", where);
    }
  }
  char buffer[65536];
  for (off_t at = 0; at < size;) {
    const ssize_t got = ::pread(file_.fd_, buffer, static_cast<size_t>(std::min<off_t>(size - at, sizeof buffer)), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Failed(got < 0 ? errno : EIO, "write", where);
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::pwrite(target_fd_, buffer + done, static_cast<size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return Failed(put < 0 ? errno : EIO, "write", where);
      done += put;
    }
    at += got;
  }
  if (size < old.st_size && ::ftruncate(target_fd_, size) != 0) return Failed(errno, "write", where);
  if (FlushFailed(::fdatasync(target_fd_))) return Failed(errno, "write", where);
  struct stat st;
  if (::fstat(target_fd_, &st) == 0) identity_ = IdentityOf(st, identity_.link);
  return std::nullopt;
}

std::optional<IoError> ReplacingFile::PlaceNew(bool replace, const std::source_location& where) {
  const int fd = file_.fd_;
  // On the disk before it takes the old file's place: a power cut after the rename must not find an
  // empty file under the name.
  if (FlushFailed(::fdatasync(fd))) return Failed(errno, "write", where);
  mode_t mode = static_cast<mode_t>(mode_bits_);
  if (!(keep_bits_ && old_exists_)) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(fd, mode) != 0) return Failed(errno, "chmod", where);
  struct stat st;
  if (::fstat(fd, &st) == 0) identity_ = IdentityOf(st, identity_.link);

  if (way_ == Way::kNamed) {
    if (!replace) {
      if (!RenameNoReplace(temp_path_.c_str(), path_.c_str()))
        return errno == EEXIST ? FileExistsError(name_, where) : Failed(errno, "rename", where);
    } else if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
      return Failed(errno, "rename", where);
    }
    ReleaseTemporaryFile(temp_slot_);
    temp_slot_ = -1;
    way_ = Way::kNone;  // nothing of it to remove now
  } else {
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    const auto link_as = [&proc](const std::string& to) {
      return ::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (!link_as(path_)) {
      if (errno != EEXIST) return Failed(errno, "create", where);
      if (!replace) return FileExistsError(name_, where);
      // A link cannot take an existing name: the file gets a short hidden one for the moment of the
      // rename, noted so that a signal ending the program meanwhile takes it away.
      std::string temp;
      int slot = -1;
      for (int tries = 0;; ++tries) {
        temp = TemporaryName(DirectoryPrefix(path_));
        slot = NoteTemporaryFile(temp);
        if (link_as(temp)) break;
        const int err = errno;
        ReleaseTemporaryFile(slot);
        if (err != EEXIST || tries >= 100) return Failed(err, "create", where);
      }
      if (::rename(temp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        ReleaseTemporaryFile(slot);
        return Failed(err, "rename", where);
      }
      ReleaseTemporaryFile(slot);
    }
  }
  FlushDirectory(path_);
  return std::nullopt;
}

}  // namespace scv::platform
