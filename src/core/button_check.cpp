/*
 * Finds what a reader of the documents would run into: buttons without an entry, entries that
 * cannot be shown, and tunes, voices or programs that are not there. CheckButtons does the work in
 * two passes, first over the document lines to mark the entries reached, then over the entries to
 * report the unmarked ones and check their command lines. CheckExecutableButtons and
 * CheckDatabaseCommands gather its input from a finished file. Both give an empty list when their
 * file cannot be read as expected, so an empty list alone does not prove that a check took place.
 */
#include "core/button_check.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "core/entry_commands.h"
#include "core/exe_layout.h"
#include "core/file_check.h"
#include "core/nibble_codec.h"
#include "platform/file_names.h"

namespace scv::core {

namespace {

std::string Bars(std::string_view word) {
  return "|" + std::string(word) + "|";
}

// For the current directory the name stays bare, without a "./" in front.
std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// As the command interpreter finds a program named without a directory: an executable file in one of
// PATH's directories (an empty one is the current directory).
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string dirs = path;
  // Each turn takes the piece up to the next colon; the piece without one is the last.
  // "/bin::/opt" gives "/bin", "" and "/opt", and a colon at the very end gives one more empty
  // piece.
  for (size_t start = 0;;) {
    const size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::string candidate = InDirectory(dir.empty() ? "." : dir, program);
    // The kind is tested as well because access() with X_OK also succeeds on directories that may
    // be searched.
    if (platform::KindOf(candidate) == platform::EntryKind::kFile &&
        ::access(platform::DiskPath(candidate).c_str(), X_OK) == 0)
      return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

bool ProgramFound(const std::string& program, const std::string& directory) {
  // A name with a slash is never looked for on PATH. An absolute one is taken as it stands, a
  // relative one from the database's directory: "bin/demo" beside "docs/help.HYP" means
  // "docs/bin/demo".
  if (program.find('/') != std::string::npos)
    return platform::FileExists(program.front() == '/' ? program : InDirectory(directory, program));
  // Beside the database the file only has to exist; execute permission is asked for on PATH alone.
  return OnPath(program) || platform::FileExists(InDirectory(directory, program));
}

bool VoiceFound(const std::string& bare, const std::string& directory) {
  // Without this, an empty name would match a file called just ".WAV".
  if (bare.empty()) return false;
  for (const char* extension : kVoiceExtensions)
    if (platform::FileExists(InDirectory(directory, bare + extension))) return true;
  return false;
}

// What the entry's command lines need that is not there, as the authoring program reads their letters.
void CheckEntryCommands(const CheckedDatabase& db, int entry, std::vector<ButtonWarning>& found) {
  // Entries are numbered from 1, the records from 0.
  const EntryRecord& record = db.index->records[static_cast<size_t>(entry - 1)];
  auto lines = std::make_unique<EntryLines>();
  const int decoded = ReadEntryText(*db.file, *db.index, entry, *lines);
  // The smallest of the three counts bounds the loop, so no line is asked for beyond what the
  // index states, what was decoded or what EntryLines has slots for.
  const int count = std::min<int>(std::min<int>(record.line_count, decoded), kEntrySlots);
  const std::string who = "the entry " + Bars(record.button);
  const std::string beside = "beside " + db.name;
  for (int i = 1; i <= count; ++i) {
    const std::string_view line = lines->Line(i);
    // The length is tested before line[2] is read. In " #Panthem" the letter is at index 2 and the
    // parameter "anthem" starts at 3; a command with nothing after its letter gets an empty
    // parameter.
    if (!IsCommandLine(line) || line.size() < 3) continue;
    const std::string parameter(line.substr(3));
    switch (line[2]) {
      case 'Z':
      case 'U': {
        // Only the program is looked for, not its arguments: "demo.exe,/a" is reported as
        // demo.exe.
        const std::string program = ProgramOf(BuildCommandLine(parameter));
        if (!program.empty() && !ProgramFound(program, db.directory))
          found.push_back({db.name, 0, who + " starts " + program + ", which is neither on PATH nor " + beside});
        break;
      }
      case 'P': {
        const std::string name = BareName(parameter) + kMusicExtension;
        if (!platform::FileExists(InDirectory(db.directory, name)))
          found.push_back({db.name, 0, who + " plays " + name + ", which is not " + beside});
        break;
      }
      case 'V':
        // One line may name several voices, and each missing one gets its own warning: "gone /M
        // hello" is checked as "gone" and "hello".
        for (const std::string& voice : VoiceNames(parameter)) {
          const std::string bare = BareName(voice);
          if (!VoiceFound(bare, db.directory))
            found.push_back(
                {db.name, 0,
                 who + " plays the voice " + bare + ", of which no .WAV, .VOC, .UNC, .ULA or .VOI file is " + beside});
        }
        break;
      default: break;
    }
  }
}

}  // namespace

// Warnings come in a fixed order: those of the documents by document and line, then those of the
// entries by index, with an entry's reachability before its commands. Without a database the entry
// pass is left out.
std::vector<ButtonWarning> CheckButtons(const std::vector<CheckedDocument>& documents,
                                        const std::optional<CheckedDatabase>& database, bool documents_known) {
  std::vector<ButtonWarning> found;
  const size_t entries = database ? database->index->records.size() : 0;
  std::vector<bool> reached(entries, false);
  int buttons = 0;
  ButtonWarning first;  // where the first button stands, with its document's label

  for (const CheckedDocument& doc : documents) {
    for (size_t n = 0; n < doc.lines.size(); ++n) {
      std::string_view text = doc.lines[n];
      // Shortens only the view; the stored line keeps its mark.
      if (!text.empty() && static_cast<uint8_t>(text.back()) == kLineEndMark) text.remove_suffix(1);
      const std::optional<std::string> word = LineButton(text);
      if (!word) continue;
      const int line = static_cast<int>(n) + 1;
      // Counted before the database is looked at, since the warning without a database needs the
      // total. `first.message` holds only the label until that warning is put together.
      if (++buttons == 1) first = {doc.file, line, doc.label};
      if (!database) continue;
      // The result is the entry's number from 1, and 0 means no entry. An empty word from "||" is
      // looked up like any other.
      const int entry = FindButton(database->index->records, *word);
      if (entry == 0)
        found.push_back({doc.file, line, doc.label + Bars(*word) + " has no entry"});
      else
        reached[static_cast<size_t>(entry - 1)] = true;
    }
  }

  if (!database) {
    if (buttons > 0)
      found.push_back({first.file, first.line,
                       first.message + "the documents hold " + std::to_string(buttons) +
                           (buttons == 1 ? " button" : " buttons") +
                           " but no HyperText file is attached: readers will see the bars as typed"});
    return found;
  }
  for (size_t k = 0; k < entries; ++k) {
    const EntryRecord& record = database->index->records[k];
    if (documents_known && !reached[k]) {
      // A button finds the last entry of its word, so an earlier one of the same word is never shown.
      const bool hidden = FindButton(database->index->records, record.button) != static_cast<int>(k) + 1;
      found.push_back(
          {database->name, 0,
           hidden ? "the entry " + Bars(record.button) + " is never shown: a later entry has the same button word"
                  : "no button reaches the entry " + Bars(record.button)});
    }
    // Done for unreached entries too, and also when the documents are not known.
    CheckEntryCommands(*database, static_cast<int>(k) + 1, found);
  }
  return found;
}

std::vector<ButtonWarning> CheckExecutableButtons(const std::string& path) {
  const std::string resolved = platform::ResolveName(path);
  // The bytes serve to identify the file and to give its size; the contents are then read through
  // `file`.
  const std::vector<uint8_t> bytes = platform::ReadWholeFile(resolved);
  const std::optional<ExeTextShape> shape = IdentifyExeText(bytes);
  if (!shape) return {};
  platform::File file(resolved, platform::File::Mode::kRead);
  const std::optional<ExeTextContents> contents = ReadExeText(file, shape->own_image_length, shape->hypertext);
  if (!contents) return {};

  std::vector<CheckedDocument> docs;
  auto buffer = std::make_unique<LineBuffer>();
  for (size_t d = 0; d < contents->docs.size(); ++d) {
    const DocEntry& entry = contents->docs[d];
    const std::optional<std::vector<uint8_t>> stream = ReadDocumentStream(file, entry);
    if (!stream) return {};
    // One buffer serves all documents. That works because doc.lines holds strings of its own,
    // copied out before the next Clear.
    buffer->Clear();
    const int count = ExpandLines(stream->data(), stream->size(), entry.table, *buffer);
    CheckedDocument doc;
    doc.file = path;
    // A single document needs no label; the second of several with the pick "Read b.txt" gets
    // "document 2 (Read b.txt): ".
    if (contents->docs.size() > 1) doc.label = "document " + std::to_string(d + 1) + " (" + entry.menu_pick + "): ";
    for (int n = 1; n <= count; ++n) doc.lines.emplace_back(buffer->Line(n));
    docs.push_back(std::move(doc));
  }
  if (!contents->has_hypertext) return CheckButtons(docs, std::nullopt);
  const std::optional<EntryIndex> index =
      ReadHyperTextBlock(file, contents->hypertext_offset, static_cast<int64_t>(bytes.size()) - kTrailerSize);
  if (!index) return CheckButtons(docs, std::nullopt);
  // The database only points at `index` and `file`, which live until the call returns; the
  // warnings own their strings.
  return CheckButtons(docs, CheckedDatabase{&*index, &file, path, DirectoryOf(path)});
}

std::vector<ButtonWarning> CheckDatabaseCommands(const std::string& path) {
  // The reader's messages are dropped here, as this check tells only of missing files.
  const std::optional<EntryIndex> index = ReadEntryIndex(path, [](const std::string&) {});
  if (!index) return {};
  platform::File file(path, platform::File::Mode::kRead);
  return CheckButtons({}, CheckedDatabase{&*index, &file, path, DirectoryOf(path)}, false);
}

// "docs/help.HYP" gives "docs". A file directly under the root needs its own case, as the part
// before its slash is empty: "/help.HYP" gives "/".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string WarningText(const ButtonWarning& warning) {
  std::string text = warning.file;
  if (warning.line > 0) text += ", line " + std::to_string(warning.line);
  return text + ": " + warning.message;
}

}  // namespace scv::core
