#include "platform/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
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

#include "platform/file_names.h"

namespace scv::platform {
namespace {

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

// Whether the user is refused `mode` (access(2)) on an entry; one that is not there is no refusal, and
// errno says why.
bool AccessDenied(const std::string& disk, int mode) {
  return ::access(disk.c_str(), mode) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

}  // namespace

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

bool IsOwnFile(const std::string& name, const std::string& own_path) {
  const EntryIdentity target = IdentifyEntry(name);
  if (!target.exists) return false;
  const auto same = [&target](const EntryIdentity& other) {
    return other.exists && other.device == target.device && other.inode == target.inode;
  };
  // The kernel's link to the running file leads to the inode itself, so a rename or a new file under the
  // old name cannot mislead it.
  return (!own_path.empty() && same(IdentifyEntry(own_path))) || same(IdentifyEntry("/proc/self/exe"));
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

void UseNamedTemporaryFiles(bool named) {
  g_unnamed_allowed = !named;
}

IoError ReplacingFile::Failed(int err, const char* operation, CodeSite where) const {
  return ErrnoError(err, IoDirection::kWrite, std::string(operation) + " " + name_, where);
}

ReplacingFile::ReplacingFile(std::string path, int mode_bits, CodeSite where) : mode_bits_(mode_bits) {
  if (std::optional<IoError> failure = Make(path, where)) Raise(*failure);
}

ReplacingFile::ReplacingFile(std::string path, int mode_bits, std::optional<IoError>& failure, CodeSite where)
    : mode_bits_(mode_bits) {
  failure = Make(path, where);
}

ReplacingFile::ReplacingFile(std::string path, KeepModeBits, std::optional<IoError>& failure, CodeSite where)
    : mode_bits_(0644), keep_bits_(true) {
  failure = Make(path, where);
}

ReplacingFile::ReplacingFile(const std::string& path, KeepOldFile, CodeSite where)
    : mode_bits_(0666), keep_bits_(true) {
  if (std::optional<IoError> failure = MakeKeepingOldFile(path, where)) Raise(*failure);
}

ReplacingFile::ReplacingFile(const std::string& path, KeepOldFile, const EntryIdentity& opened, CodeSite where)
    : mode_bits_(0666), keep_bits_(true), opened_(opened), still_opened_(&ReplacingFile::StillOpened) {
  if (std::optional<IoError> failure = MakeKeepingOldFile(path, where)) Raise(*failure);
}

ReplacingFile::ReplacingFile(const std::string& path, KeepOldFile, std::optional<IoError>& failure, CodeSite where)
    : mode_bits_(0666), keep_bits_(true) {
  failure = MakeKeepingOldFile(path, where);
}

std::optional<IoError> ReplacingFile::StillOpened(CodeSite where) const {
  std::optional<std::string> changed = ChangedSinceOpened(name_, opened_);
  // The file written in place is held open: it must be the one opened, whatever the name says now.
  struct stat st;
  if (!changed && target_fd_ >= 0 && opened_.exists && ::fstat(target_fd_, &st) == 0 &&
      (static_cast<uint64_t>(st.st_dev) != opened_.device || static_cast<uint64_t>(st.st_ino) != opened_.inode))
    changed = std::string(BaseName(name_)) + " was replaced by another file since it was opened: not saved.";
  if (!changed) return std::nullopt;
  return IoError(5, *changed, CodeLocation(where));
}

std::optional<IoError> ReplacingFile::Look(const std::string& path, struct stat& old, CodeSite where) {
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
  if (old_exists_ && !S_ISREG(old.st_mode)) return NotAFileError(path, where);
  if (old_exists_ && keep_bits_) mode_bits_ = static_cast<int>(old.st_mode & 07777);
  if (still_opened_ != nullptr) return (this->*still_opened_)(where);
  return std::nullopt;
}

std::optional<IoError> ReplacingFile::Make(const std::string& path, CodeSite where) {
  struct stat old;
  if (std::optional<IoError> failure = Look(path, old, where)) return failure;
  return MakeNew(path, where);
}

std::optional<IoError> ReplacingFile::MakeKeepingOldFile(const std::string& path, CodeSite where) {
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

std::optional<IoError> ReplacingFile::MakeNew(const std::string& path, CodeSite where) {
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

std::optional<IoError> ReplacingFile::MakeInPlace(const std::string& path, CodeSite where) {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Failed(errno, "open", where);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return NotAFileError(path, where);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // What is to be written over the old file in place is kept in memory until all of it is there.
  const int buffer = CreateMemoryFile();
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

void ReplacingFile::Commit(CodeSite where) {
  if (std::optional<IoError> failure = TryCommit(where)) Raise(*failure);
}

std::optional<IoError> ReplacingFile::TryCommit(CodeSite where) {
  return Place(true, where);
}

std::optional<IoError> ReplacingFile::TryCommitNew(CodeSite where) {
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

IoError FileExistsError(const std::string& path, CodeSite where) {
  return IoError(80, "rename " + path + ": file exists", CodeLocation(where));
}

}  // namespace

std::optional<IoError> ReplacingFile::Place(bool replace, CodeSite where) {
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

std::optional<IoError> ReplacingFile::WriteInPlace(CodeSite where) {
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

std::optional<IoError> ReplacingFile::PlaceNew(bool replace, CodeSite where) {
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
