// Names as the programs use them: looked up the way DOS finds them (a-z in either case), and what stands
// under them.
//
// Names inside the programs are code page 437 text, as typed and shown; the file system holds UTF-8.
// Every function here takes and gives names in the programs' form and converts them on the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The name under which a file is made, as the file system holds it: NameToDisk(name), except that a
// name holding a "?" (one the program was shown, with a character that has no glyph) goes to the entry,
// or the directory, it stands for.
std::string CreationDisk(const std::string& name);
// The programs' form of `disk`, the entry found for `name`: `name` itself when that is what it is, so
// that a lookup that found nothing new costs no conversion back.
std::string ProgramForm(const std::string& name, const std::string& disk);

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

// The folder for what belongs to the user rather than to a document (such as a rescue whose document's
// own folder takes no new file): $XDG_STATE_HOME/scrivona, or ~/.local/state/scrivona, made (0700, with
// the folders on the way) when it is not there yet. Nothing when it cannot be made.
std::optional<std::string> StateDirectory();
// Where that folder is, without making it: to look for what may be there.
std::optional<std::string> StateDirectoryPath();

// The running program's own file (the one /proc/self/exe names).
std::string OwnExePath();
// The same file by the name it was started by, made absolute but with its links left as they are:
// found without a lookup, for a program that only opens and names itself (a program that looks for
// files beside its real self takes OwnExePath).
std::string StartedExePath();
// The name the system started the program by, as the program was given it (relative or absolute);
// nothing where it was started through a descriptor.
const char* StartedName();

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

}  // namespace scv::platform
