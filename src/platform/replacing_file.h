// Files written to take an old one's place: the old file stays whole until the new one is complete, and
// the temporary files on the way are taken away by a signal that ends the program. Names are in the
// programs' form, looked up as file_names.h does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/ignored_signal.h"
#include "platform/io_error.h"

struct stat;

namespace scv::platform {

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
// True when `name` reaches, by whatever name, hard link or symbolic link, the file `own_path` names or
// the file this process runs from (even when the name it was started under has gone since).
bool IsOwnFile(const std::string& name, const std::string& own_path);
// Why writing under `name` would not write what was opened as `opened`: the message that says so (a
// link or another file put there since, a file made where there was none), or nothing. A file that was
// there and has gone since is no refusal: the save makes it again.
std::optional<std::string> ChangedSinceOpened(const std::string& name, const EntryIdentity& opened);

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

  explicit ReplacingFile(std::string path, int mode_bits = 0644, CodeSite where = CodeSite::Here());
  // The same, a failure to make the new file told in `failure` rather than raised (nothing is open then).
  ReplacingFile(std::string path, int mode_bits, std::optional<IoError>& failure, CodeSite where = CodeSite::Here());
  // The same for a copy that takes an old file's place: the new file has the old one's permission bits
  // as they are (0644 less the umask where there is none).
  ReplacingFile(std::string path, KeepModeBits, std::optional<IoError>& failure, CodeSite where = CodeSite::Here());
  // Replaces a file the way an editor saves one, keeping what the file is: the new file takes the old
  // one's permission bits, owner and group. Where a new file cannot keep them (another owner, a group
  // the user is not in), would leave a hard link with the old text, or cannot be made (a directory the
  // user may not write), the old file is written in place instead: its room is reserved first, so a
  // full disk leaves the old bytes whole, and the bytes are flushed before Commit returns. A file that
  // is not there yet is made 0666 less the umask.
  ReplacingFile(const std::string& path, KeepOldFile, CodeSite where = CodeSite::Here());
  // The same, holding the name to the file opened under it: where ChangedSinceOpened finds a link or
  // another file there, now or at Commit, nothing is written and the failure is error 5.
  ReplacingFile(const std::string& path, KeepOldFile, const EntryIdentity& opened, CodeSite where = CodeSite::Here());
  // The editor's form, a failure told in `failure` rather than raised (nothing is open then).
  ReplacingFile(const std::string& path, KeepOldFile, std::optional<IoError>& failure,
                CodeSite where = CodeSite::Here());
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  File& file() { return file_; }
  void Commit(CodeSite where = CodeSite::Here());
  std::optional<IoError> TryCommit(CodeSite where = CodeSite::Here());
  // Commit for a file that must not replace anything: where an entry has the name already (made
  // meanwhile, or a dangling link), it stays as it is and the failure is error 80, "file exists".
  std::optional<IoError> TryCommitNew(CodeSite where = CodeSite::Here());
  // After Commit: what the name now stands for, to hold the next save to.
  const EntryIdentity& identity() const { return identity_; }

 private:
  enum class Way { kNone, kUnnamed, kNamed, kInPlace };
  using Step = std::optional<IoError> (ReplacingFile::*)(CodeSite where);
  using Check = std::optional<IoError> (ReplacingFile::*)(CodeSite where) const;
  std::optional<IoError> Look(const std::string& path, struct stat& old, CodeSite where);
  std::optional<IoError> Make(const std::string& path, CodeSite where);
  std::optional<IoError> MakeKeepingOldFile(const std::string& path, CodeSite where);
  std::optional<IoError> MakeNew(const std::string& path, CodeSite where);
  std::optional<IoError> MakeInPlace(const std::string& path, CodeSite where);
  std::optional<IoError> Place(bool replace, CodeSite where);
  std::optional<IoError> PlaceNew(bool replace, CodeSite where);
  std::optional<IoError> WriteInPlace(CodeSite where);
  std::optional<IoError> StillOpened(CodeSite where) const;
  void Discard();
  IoError Failed(int err, const char* operation, CodeSite where) const;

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
