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
inline constexpr int kMaxStoredLines = 17;   // 16 text lines and the blank line that ends an entry
inline constexpr size_t kCopyBufferBytes = 30000;
inline constexpr std::array<uint8_t, 4> kHyperTextSignature = {3, 'H', 4, 'P'};
inline constexpr const char* kTempCopyName = "qxtemp.$$$";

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

// Writes the work file (WorkFileName(name)) from the database, in place of any earlier one; entry
// `leave_out` (1-based), when given, is not written. False when ReadEntryIndex failed (it reported why).
bool ExtractWorkFile(const std::string& name, const Report& report, int leave_out = 0);

enum class BuildResult { kBuilt, kNoEntries, kRefused };
// The refusal of an entry's text line holding the character 234 (an omega), with which the database
// ends its lines.
inline constexpr char kLineEndInEntryMessage[] = "Line holds the character 234, which ends lines in a Hypertext file.";

// Builds DatabaseName(work_name) (or the existing file that name finds when a-z are folded) from the
// work file with the two box colours. A line over 71 characters, a 1501st entry or an entry of more
// than 17 stored lines is reported and stops the build; a work file without any button word gives no
// database (kNoEntries, no message). The new database replaces the old one only once complete: a
// refused build leaves the previous database as it was.
BuildResult BuildDatabase(const std::string& work_name, uint8_t text_color, uint8_t background_color,
                          const Report& report);
// The same into `database_name`, each refusal reported with the number of the work file's line that
// caused it.
BuildResult BuildDatabase(const std::string& work_name, const std::string& database_name, uint8_t text_color,
                          uint8_t background_color, const LineReport& report);

// Removes entry `entry` (1-based) of the database `name`, whose index was just read. The only entry:
// the database file goes. Otherwise the database is copied to "qxtemp.$$$" beside it, the new database
// is written from the copy and put in place, and only then is the copy removed; an index whose blocks do
// not lie back to back is refused (reported as damaged) without a change.
bool DeleteEntry(const std::string& name, const EntryIndex& index, int entry, const Report& report);

// Copies `length` bytes from `start` of the source to the current position of the destination, in
// pieces of at most 30000 bytes. False when the source ended first (what was there has been copied).
bool CopyFileRange(platform::File& source, platform::File& destination, int64_t start, int64_t length);

// The entry for a button word (1-based), 0 when none: a to z compared as capitals, every other byte
// exactly, lengths equal; of several matches the last one.
int FindButton(const std::vector<EntryRecord>& records, std::string_view word);

}  // namespace scv::core
