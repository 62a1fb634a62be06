// HyperText databases (.HYP), their work files (.HYS) and the temporary copy made while an entry is
// deleted. A database is a 27-byte header, the entries' coded texts back to back, then the index of
// 39-byte EntryRecords to the end of the file. The same bytes, unchanged, form the HyperText block at the
// end of an executable text file, where the offsets count from the block's first byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "core/report.h"
#include "platform/files.h"

namespace scv::core {

inline constexpr int kHyperTextHeaderSize = 27;
inline constexpr int kEntryRecordSize = 39;
inline constexpr int kMaxHyperTextEntries = 1500;
inline constexpr int kMaxButtonChars = 30;
inline constexpr int kEntrySlots = 19;
inline constexpr int kMaxEntryBlock = 2000;  // bytes of one coded entry
inline constexpr int kMaxWorkLine = 71;      // a space and 70 characters of text
inline constexpr int kMaxEntryTextLines = 16;
inline constexpr int kMaxStoredLines = 17;  // 16 text lines and the blank line that ends an entry
inline constexpr size_t kCopyBufferBytes = 30000;
inline constexpr std::array<uint8_t, 4> kHyperTextSignature = {3, 'H', 4, 'P'};

struct HyperTextHeader {
  int16_t entry_count = 0;
  CodeTable table{};
  int32_t index_offset = 0;
  uint8_t text_color = 0, background_color = 0;
  friend bool operator==(const HyperTextHeader&, const HyperTextHeader&) = default;
};

struct EntryRecord {
  std::string button;  // up to 30 characters
  int32_t offset = 0;  // of the coded block, from the start of the database
  uint16_t length = 0;
  uint8_t line_count = 0;  // number of the entry's last text line
  uint8_t width = 0;       // longest text line (its leading space included) plus 1
  friend bool operator==(const EntryRecord&, const EntryRecord&) = default;
};

// The 19-slot EntryLines: a LineBuffer of which only slots 1 to 19 are used.
using EntryLines = LineBuffer;

std::array<uint8_t, kHyperTextHeaderSize> EncodeHyperTextHeader(const HyperTextHeader& header);
HyperTextHeader DecodeHyperTextHeader(const uint8_t* bytes);  // reads 27 bytes
std::array<uint8_t, kEntryRecordSize> EncodeEntryRecord(const EntryRecord& record);
EntryRecord DecodeEntryRecord(const uint8_t* bytes);  // reads 39 bytes

// A database's header and index as read; `base` is where the database starts in its file (0 for a
// .HYP file, the HyperText block offset inside an executable text file).
struct EntryIndex {
  HyperTextHeader header;
  std::vector<EntryRecord> records;
  int64_t base = 0;
};

// The database name for a work file and the work file name for a database: the same name with its
// extension replaced by ".HYP" or ".HYS".
std::string DatabaseName(const std::string& work_name);
std::string WorkFileName(const std::string& database_name);

// True when the file `name` begins with the database signature (a file shorter than 4 bytes never
// does). I/O errors raise IoError.
bool HasHyperTextSignature(const std::string& name);

// The header of the database `name` when the file is long enough to hold one and starts with the
// signature; nothing otherwise. I/O errors raise IoError.
std::optional<HyperTextHeader> ReadHyperTextHeader(const std::string& name);

// Checks the signature and reads the header and every EntryRecord. A wrong signature reports
// name + " is not a Hypertext file."; a header or index that does not fit the file reports
// name + " is a damaged Hypertext file.". I/O errors raise IoError.
std::optional<EntryIndex> ReadEntryIndex(const std::string& name, const Report& report);

// The HyperText block of an executable text file, for the viewer: the header at block_offset and the
// index, all inside [block_offset, block_end). The signature is not required. Refuses (nothing, `error`
// says why) more than 1500 entries, an index past the block, an entry block over 2000 bytes or outside
// the block.
std::optional<EntryIndex> ReadHyperTextBlock(platform::File& file, int64_t block_offset, int64_t block_end,
                                             std::string* error = nullptr);

// Reads entry `entry` (1-based) of an index and decodes it into a zero-filled EntryLines; returns the
// number of stored lines decoded (at most 19). The record was checked when the index was read.
int ReadEntryText(platform::File& db, const EntryIndex& index, int entry, EntryLines& lines);

// The work file's text for the database `name` whose index was just read, as ExtractWorkFile writes
// it: each line ending in CR LF, code page 437 bytes (or their UTF-8 where those bytes would read as
// UTF-8); entry `leave_out` (1-based), when given, left out.
std::string WorkFileText(const std::string& name, const EntryIndex& index, int leave_out = 0);

// Writes the work file (WorkFileName(name)) from the database, in place of any earlier one; entry
// `leave_out` (1-based), when given, is not written. False when ReadEntryIndex failed (it reported why).
bool ExtractWorkFile(const std::string& name, const Report& report, int leave_out = 0);

// `entry` (code page 437 text) in the encoding of a work file that holds `work_bytes`: UTF-8 for a
// UTF-8 file, and for a plain ASCII one when the entry has a character above 127; as it is otherwise.
std::string WorkFileEncoding(std::string_view work_bytes, std::string_view entry);

// One entry as a build stores it: the button word (cut to 30 characters) and the lines up to its last
// text line, text lines with their leading space, blank lines empty.
struct WorkFileEntryText {
  std::string button;
  std::vector<std::string> lines;
  friend bool operator==(const WorkFileEntryText&, const WorkFileEntryText&) = default;
};
// Entry `entry` (1-based) of the database `name`, whose index was just read, in that form.
WorkFileEntryText EntryAsStored(const std::string& name, const EntryIndex& index, int entry);

// Adds `entry` (code page 437 text, whole lines) at the end of the work file, in its encoding, before a
// Ctrl-Z that ends it and never onto a last line without an ending; a missing file is made. With
// `replaced`, the last entry that is so is taken out in the same step. The file is replaced only once
// complete.
void AppendWorkFileEntry(const std::string& work, const std::string& entry,
                         const WorkFileEntryText* replaced = nullptr);
// Takes the last entry that is `entry` out of the work file; every other byte stays. False when no
// entry is so (or there is no work file).
bool RemoveWorkFileEntry(const std::string& work, const WorkFileEntryText& entry);
// How many entries a build of the work file would begin (its button-word lines); 0 without a file.
int WorkFileEntryCount(const std::string& work);

enum class BuildResult { kBuilt, kNoEntries, kRefused };

// Builds DatabaseName(work_name) (or the existing file that name finds when a-z are folded) from the
// work file with the two box colours. The work file is read as a document is (a UTF-8 file as the code
// page 437 text it stands for). A line holding the coded text's line-end byte (or, in UTF-8, a
// character the PC set lacks), a line over 71 characters, a 1501st entry or a text line that would be
// an entry's seventeenth is reported and stops the build; blank lines past an entry's seventeenth
// stored line are not stored. A work file without any button word gives no database (kNoEntries, no
// message). The new database replaces the old one only once complete: a refused build leaves the
// previous database as it was.
BuildResult BuildDatabase(const std::string& work_name, uint8_t text_color, uint8_t background_color,
                          const Report& report);
// The same into `database_name`, each refusal reported with the number of the work file's line that
// caused it.
BuildResult BuildDatabase(const std::string& work_name, const std::string& database_name, uint8_t text_color,
                          uint8_t background_color, const LineReport& report);

// Removes entry `entry` (1-based) of the database `name`, whose index was just read. The only entry:
// the database file goes. Otherwise the database is copied to a temporary file of its own beside it,
// the new database is written from the copy and put in place; the copy goes however the delete ends.
// An index whose blocks do not lie back to back is refused (reported as damaged) without a change.
bool DeleteEntry(const std::string& name, const EntryIndex& index, int entry, const Report& report);

// Copies `length` bytes from `start` of the source to the current position of the destination, in
// pieces of at most 30000 bytes. False when the source ended first (what was there has been copied).
bool CopyFileRange(platform::File& source, platform::File& destination, int64_t start, int64_t length);

// The entry for a button word (1-based), 0 when none: a to z compared as capitals, every other byte
// exactly, lengths equal; of several matches the last one.
int FindButton(const std::vector<EntryRecord>& records, std::string_view word);

}  // namespace scv::core
