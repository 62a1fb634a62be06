#include "platform/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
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

const char* StartedName() {
  const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started == nullptr || *started == 0 || std::strncmp(started, "/dev/fd/", 8) == 0 ||
      std::strncmp(started, "/proc/", 6) == 0)
    return nullptr;
  return started;
}

namespace {

std::string ProcSelfExe() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) RaiseErrno(errno, IoDirection::kRead, "/proc/self/exe");
  return NameFromDisk(std::string_view(buf, static_cast<size_t>(n)));
}

}  // namespace

// The name the program was started by, made absolute with its links resolved, is the file that
// /proc/self/exe names, found by a few lookups: the first look into a new process's /proc entry costs
// tens of microseconds, and the viewer asks before its first screen. A program started through a
// descriptor, or by a name that no longer resolves, asks /proc.
std::string OwnExePath() {
  if (const char* started = StartedName()) {
    if (char* real = ::realpath(started, nullptr)) {
      std::string path = NameFromDisk(real);
      std::free(real);
      return path;
    }
  }
  return ProcSelfExe();
}

std::string StartedExePath() {
  const char* started = StartedName();
  if (started == nullptr) return ProcSelfExe();
  if (started[0] == '/') return NameFromDisk(started);
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return ProcSelfExe();
  while (started[0] == '.' && started[1] == '/') started += 2;
  std::string path = cwd;
  if (path.back() != '/') path += '/';
  return NameFromDisk(path + started);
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

}  // namespace scv::platform
