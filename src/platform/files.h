// Files as the programs use them: every failure raises IoError at once, names are looked up the way DOS
// finds them (a-z in either case), a file being written replaces the old one only when complete, and
// only regular files are ever opened: a pipe, a device or a directory is refused without blocking.
//
// Names inside the programs are code page 437 text, as typed and shown; the file system holds UTF-8.
// Every function here takes and gives names in the programs' form and converts them on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ignored_signal.h"
#include "platform/io_error.h"

struct stat;

namespace scv::platform {

// A name in the programs' form (code page 437) as the file system holds it: bytes 0-127 unchanged,
// the others as the UTF-8 of their glyphs.
std::string NameToDisk(std::string_view name);
// A name from the file system in the programs' form: each character as the code page 437 byte of its
// glyph; a character without one, or a byte that is not UTF-8, becomes "?". Such a name still finds its
// entry: where "?" stands for a character, any character that has no glyph matches it in a lookup.
std::string NameFromDisk(std::string_view disk_name);

// The path of an existing entry for `name`: the name itself when it exists, else, directory by
// directory, an entry whose name differs only in the case of a-z or in characters shown as "?".
// Without either, `name` unchanged.
std::string ResolveName(const std::string& name);

// The name of the entry that `name` stands for, as the file system holds it (NameToDisk(name) when
// there is none), for the calls that hand a name to the system themselves. Only a name that is not
// there as written costs a look through its directories.
std::string DiskPath(const std::string& name);

// While one lives, a name not there as written reads each of its directories once, not once for each
// name: what a directory holds is kept, and read again only where a name is missing from what was kept
// (made or renamed since). For one compile, which looks up hundreds of names in one folder. They nest:
// the outermost one counts.
class DirectoryCache {
 public:
  DirectoryCache();
  ~DirectoryCache();
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;
};

// What stands under a name, looked up as ResolveName does, links followed. A symbolic link that leads
// nowhere (its target missing, or a loop) is told apart from no entry at all: writing to the name
// would make its target, which a question about replacing should cover.
enum class EntryKind { kNone, kFile, kDirectory, kOther /* a pipe, a device, a socket */, kDanglingLink };
EntryKind KindOf(const std::string& name);
// True when an entry (file or directory) exists for `name`, looked up as ResolveName does; a dangling
// link is none.
bool EntryExists(const std::string& name);
// True when a regular file exists for `name`, looked up as ResolveName does.
bool FileExists(const std::string& name);

// The tag of ReplacingFile's editor form, which keeps what the old file is (see there).
struct KeepOldFile {};

// Why a new file could not take the place of `name` (ReplacingFile): nothing when it can. A symbolic
// link is looked through: what counts is the file it names and that file's directory. The editor's form
// needs no writable directory for a file that is there and may be written, which it writes in place.
enum class ReplaceProblem { kDirectory, kNotAFile, kFileWriteProtected, kDirectoryNotWritable };
std::optional<ReplaceProblem> CheckReplaceable(const std::string& name);
std::optional<ReplaceProblem> CheckReplaceable(const std::string& name, KeepOldFile);

// What a name stood for when a file was read through it: which file (device and inode), and whether the
// name was a symbolic link to it. A save holds the name to it, so that the file written is the one
// that was opened, not one put under its name since.
struct EntryIdentity {
  bool exists = false;
  bool link = false;
  uint64_t device = 0, inode = 0;
  bool operator==(const EntryIdentity&) const = default;
};
EntryIdentity IdentifyEntry(const std::string& name);
// Why writing under `name` would not write what was opened as `opened`: the message that says so (a
// link or another file put there since, a file made where there was none), or nothing. A file that was
// there and has gone since is no refusal: the save makes it again.
std::optional<std::string> ChangedSinceOpened(const std::string& name, const EntryIdentity& opened);

// The folder for what belongs to the user rather than to a document (such as a rescue whose document's
// own folder takes no new file): $XDG_STATE_HOME/scrivona, or ~/.local/state/scrivona, made (0700, with
// the folders on the way) when it is not there yet. Nothing when it cannot be made.
std::optional<std::string> StateDirectory();
// Where that folder is, without making it: to look for what may be there.
std::optional<std::string> StateDirectoryPath();

// The running program's own file (/proc/self/exe).
std::string OwnExePath();
// Whole-file reads and writes; failures raise IoError.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when there is no such file
// Removes a file; a missing file is no error.
void RemoveFile(const std::string& path);

// Whether a file of this name could be made, found by making one exclusively and erasing it at once, so
// that whatever is already there (a file, a dangling link) is left alone and reported as kExists.
enum class CreateProbe { kCreatable, kExists, kRefused };
CreateProbe ProbeCreate(const std::string& name);

// One entry of a directory listing, its name in the programs' form.
struct DirectoryEntry {
  std::string name;
  EntryKind kind = EntryKind::kNone;
};
// The entries of a directory except "." and "..", in the order the system gives them; nothing when the
// directory cannot be read.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& dir);

// The temporary files that have a name right now (those of ReplacingFile that are not unnamed) are known
// here, so that a signal that ends the program can take them away: this removes each of them with
// async-signal-safe calls only.
// The terminal's handlers for the signals that end the program call it; so does exit().
void RemoveTemporaryFiles() noexcept;
// For a program that has no terminal of its own to restore (scvc): SIGINT, SIGTERM, SIGHUP and SIGPIPE
// take the temporary files away before they end the program as they would have. A signal the program
// was started with ignored stays ignored.
void RemoveTemporaryFilesOnEndingSignals();
// For tests: new files are made the named way, as on a file system that has no unnamed files.
void UseNamedTemporaryFiles(bool named);

class File {
 public:
  enum class Mode { kRead, kReadWrite, kCreate /* truncate or make, read and write */, kAppend };

  File() = default;
  // Opens a regular file; anything else (a directory, a pipe, a device) is refused before it is opened,
  // as a missing file is, so that opening never waits and never reads a device.
  File(const std::string& path, Mode mode, const std::source_location& where = std::source_location::current());
  // The same, a failure told in `failure` rather than raised (nothing is open then).
  File(const std::string& path, Mode mode, std::optional<IoError>& failure,
       const std::source_location& where = std::source_location::current());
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
  size_t Read(void* buffer, size_t n, const std::source_location& where = std::source_location::current());
  // Reads exactly n bytes; the end of the file before that is error 100.
  void ReadExact(void* buffer, size_t n, const std::source_location& where = std::source_location::current());
  // Reads exactly n bytes from `offset` on, leaving the file position alone: several threads may read
  // one file this way at once. The failure comes back rather than raised, for a thread to hand over.
  std::optional<IoError> TryReadExactAt(void* buffer, size_t n, int64_t offset,
                                        const std::source_location& where = std::source_location::current()) const;
  void Write(const void* buffer, size_t n, const std::source_location& where = std::source_location::current());
  // Write, the failure coming back rather than raised.
  std::optional<IoError> TryWrite(const void* buffer, size_t n,
                                  const std::source_location& where = std::source_location::current());
  void Write(std::span<const uint8_t> bytes, const std::source_location& where = std::source_location::current()) {
    Write(bytes.data(), bytes.size(), where);
  }
  void Seek(int64_t pos, const std::source_location& where = std::source_location::current());
  int64_t Tell(const std::source_location& where = std::source_location::current());
  int64_t Size(const std::source_location& where = std::source_location::current());
  // The size, or nothing where it cannot be told.
  std::optional<int64_t> TrySize() const;
  // Flushes to the disk, then closes; errors raise IoError.
  void Close(const std::source_location& where = std::source_location::current());
  std::optional<IoError> TryClose(const std::source_location& where = std::source_location::current());
  // Hands the open descriptor to a library that reads the file itself and closes it; this File is closed.
  int Release();

 private:
  friend class ReplacingFile;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  std::optional<IoError> Open(const std::string& path, Mode mode, const std::source_location& where);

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

// Writes a new file beside `path` and puts it in place of `path` only on Commit, so that a failure part
// way (a full disk) never leaves a damaged file where a good one was. A symbolic link is written through,
// as cp and the shell do: the link stays and the file it names is replaced (made, for a dangling link).
// The new file has no name until Commit where the file system allows that, so that even a kill leaves
// nothing behind; elsewhere it has a short hidden one, and a signal that ends the program takes it away
// (RemoveTemporaryFiles). Without Commit the new file goes. Commit flushes the new file to the disk
// before it takes the old one's place, and the directory after. An old file that the user may not write
// is refused at once (IoError), as opening it for writing would be.
class ReplacingFile {
 public:
  using KeepOldFile = platform::KeepOldFile;
  struct KeepModeBits {};

  explicit ReplacingFile(std::string path, int mode_bits = 0644,
                         const std::source_location& where = std::source_location::current());
  // The same, a failure to make the new file told in `failure` rather than raised (nothing is open then).
  ReplacingFile(std::string path, int mode_bits, std::optional<IoError>& failure,
                const std::source_location& where = std::source_location::current());
  // The same for a copy that takes an old file's place: the new file has the old one's permission bits
  // as they are (0644 less the umask where there is none).
  ReplacingFile(std::string path, KeepModeBits, std::optional<IoError>& failure,
                const std::source_location& where = std::source_location::current());
  // Replaces a file the way an editor saves one, keeping what the file is: the new file takes the old
  // one's permission bits, owner and group. Where a new file cannot keep them (another owner, a group
  // the user is not in), would leave a hard link with the old text, or cannot be made (a directory the
  // user may not write), the old file is written in place instead: its room is reserved first, so a
  // full disk leaves the old bytes whole, and the bytes are flushed before Commit returns. A file that
  // is not there yet is made 0666 less the umask.
  ReplacingFile(const std::string& path, KeepOldFile,
                const std::source_location& where = std::source_location::current());
  // The same, holding the name to the file opened under it: where ChangedSinceOpened finds a link or
  // another file there, now or at Commit, nothing is written and the failure is error 5.
  ReplacingFile(const std::string& path, KeepOldFile, const EntryIdentity& opened,
                const std::source_location& where = std::source_location::current());
  // The editor's form, a failure told in `failure` rather than raised (nothing is open then).
  ReplacingFile(const std::string& path, KeepOldFile, std::optional<IoError>& failure,
                const std::source_location& where = std::source_location::current());
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  File& file() { return file_; }
  void Commit(const std::source_location& where = std::source_location::current());
  std::optional<IoError> TryCommit(const std::source_location& where = std::source_location::current());
  // Commit for a file that must not replace anything: where an entry has the name already (made
  // meanwhile, or a dangling link), it stays as it is and the failure is error 80, "file exists".
  std::optional<IoError> TryCommitNew(const std::source_location& where = std::source_location::current());
  // After Commit: what the name now stands for, to hold the next save to.
  const EntryIdentity& identity() const { return identity_; }

 private:
  enum class Way { kNone, kUnnamed, kNamed, kInPlace };
  using Step = std::optional<IoError> (ReplacingFile::*)(const std::source_location& where);
  using Check = std::optional<IoError> (ReplacingFile::*)(const std::source_location& where) const;
  std::optional<IoError> Look(const std::string& path, struct stat& old, const std::source_location& where);
  std::optional<IoError> Make(const std::string& path, const std::source_location& where);
  std::optional<IoError> MakeKeepingOldFile(const std::string& path, const std::source_location& where);
  std::optional<IoError> MakeNew(const std::string& path, const std::source_location& where);
  std::optional<IoError> MakeInPlace(const std::string& path, const std::source_location& where);
  std::optional<IoError> Place(bool replace, const std::source_location& where);
  std::optional<IoError> PlaceNew(bool replace, const std::source_location& where);
  std::optional<IoError> WriteInPlace(const std::source_location& where);
  std::optional<IoError> StillOpened(const std::source_location& where) const;
  void Discard();
  IoError Failed(int err, const char* operation, const std::source_location& where) const;

  // A write past the file-size limit then fails like one on a full disk, instead of ending the program.
  IgnoredSignal file_size_signal_{SIGXFSZ};
  std::string name_;       // as the caller gave it, in the programs' form
  std::string path_;       // the file written (a link's target), as the file system holds it
  std::string temp_path_;  // the named new file, as the file system holds it
  int temp_slot_ = -1;
  int mode_bits_;
  bool keep_bits_ = false;  // an old file's permission bits as they are
  bool old_exists_ = false;
  Way way_ = Way::kNone;
  int target_fd_ = -1;  // the old file itself, written in place
  EntryIdentity opened_;
  // Reached only through these, so that a program that never writes in place or holds a save to an
  // opened file carries neither.
  Check still_opened_ = nullptr;
  Step write_in_place_ = nullptr;
  EntryIdentity identity_;
  File file_;
  bool committed_ = false;
};

}  // namespace scv::platform
