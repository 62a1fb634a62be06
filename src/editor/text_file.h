// The editor's text files: read the way the document loader reads them, and written back in the form
// they came in, through a new file that takes the old one's place only when it is complete.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/engine.h"
#include "platform/replacing_file.h"

namespace scv::editor {

// How a text goes back to its file, so that what the author did not change comes back as it was: code
// page 437 bytes as they stand, or UTF-8 (with the byte-order mark the file began with); CR LF or LF
// line ends; what followed a Ctrl-Z. A file with nothing above 127 is UTF-8 where the locale is, else
// code page 437.
struct TextForm {
  bool utf8 = false;
  bool byte_order_mark = false;
  bool crlf = true;
  std::string tail;  // from the first Ctrl-Z to the end, as the file had it
};

struct DecodedText {
  std::string text;  // code page 437, lines ending in '\n'
  KeptList kept;     // what the file holds otherwise than `text` would be written
  TextForm form;
  // Characters the PC set lacks and has no near equivalent for, shown as kNoFormStandIn: how many,
  // and where the first stands (1-based, in characters).
  int no_form = 0;
  int line = 0, column = 0;
};

// A file's bytes as the editor holds them, and the way back: EncodeTextFile(DecodeTextFile(b)) is b
// for any bytes b. Before the first Ctrl-Z, CR LF, LF, and a CR at the very end each end a line, a CR
// anywhere else is a character of its line; a valid UTF-8 file is turned into code page 437, with what
// that cannot hold as it stood kept aside. A file with no line ends and nothing above 127 takes the
// locale's form: UTF-8 and LF where the locale is UTF-8, else code page 437 and CR LF.
DecodedText DecodeTextFile(std::string_view bytes, bool utf8_locale);
std::string EncodeTextFile(std::string_view text, const KeptList& kept, const TextForm& form);
// How many bytes each character takes in a file of that form, and how many the file holds besides
// (Editor::set_file_bytes).
std::array<uint8_t, 256> FileBytes(const TextForm& form);
size_t FixedBytes(const TextForm& form);
// Whether the locale (LC_ALL, LC_CTYPE or LANG, the first one set) is a UTF-8 one.
bool LocaleIsUtf8();

struct TextFileRead {
  enum class Status { kOk, kCannotOpen, kDenied, kTooLarge, kError };
  Status status = Status::kError;
  DecodedText decoded;
};
// Reads the file `path`: kCannotOpen when there is no regular file of that name or it cannot be opened
// (nothing else is opened, so a FIFO or a device never blocks), kDenied when it is there but the user
// may not read it, kTooLarge when it has more than `limit` bytes, kError when reading fails part-way.
TextFileRead ReadTextFile(const std::string& path, size_t limit, bool utf8_locale);
// Writes `bytes` as `path`, keeping the old file's permission bits and a link that names it; raises
// IoError, and then the old file is there as it was.
void WriteTextFile(const std::string& path, std::string_view bytes);
// The same for the file opened as `opened`, keeping also its owner, group and hard links: a link or
// another file put under its name since is refused (IoError). What the name stands for afterwards, for
// the next save.
platform::EntryIdentity WriteTextFile(const std::string& path, std::string_view bytes,
                                      const platform::EntryIdentity& opened);

// The rescue files, where text not yet saved goes when the program is ended by a hangup or terminate:
// beside the document, NAME.sav, or where that is taken NAME.sav2 to NAME.sav99; where the document's
// directory cannot be written, the same names in the state folder (platform::StateDirectory), the document's whole
// path in the name ('/' as '%'). The document itself is never touched. WriteRescueFile writes `bytes`
// (the text as a save writes it) under the first of those names that is free, without replacing
// anything, with the document's permission bits: the name written, or nothing when no file could be
// written. It raises nothing.
inline constexpr int kRescueFiles = 99;
std::string RescueFileName(const std::string& document, int n);  // n from 1, beside the document
std::optional<std::string> WriteRescueFile(const std::string& document, std::string_view bytes) noexcept;
// The rescue file that the last of those endings left for `document`: the last name of the unbroken
// run from NAME.sav on, beside it or else in the state folder; nothing without a NAME.sav.
std::optional<std::string> FindRescueFile(const std::string& document);

// The block commands' files (Ctrl-K R, Ctrl-K W), in the form of the text being edited. Names are
// looked up as the program looks every name up (a-z in either case) and never reach a shell.
void SetFileHooks(EditorHooks& hooks, const TextForm& form);

}  // namespace scv::editor
