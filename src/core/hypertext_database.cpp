#include "core/hypertext_database.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text_lines.h"
#include "core/utf8_text.h"
#include "platform/ascii.h"
#include "platform/file_names.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "platform/replacing_file.h"

namespace scv::core {

namespace {

// The line end mark as a char, so that it can be appended to a std::string before the line is
// coded.
constexpr char kLineEnd = static_cast<char>(kLineEndMark);

using platform::GetU16;
using platform::GetU32;
using platform::PutU16;
using platform::PutU32;

// Says why a block was refused: `why`, or `why` + number + `rest`. Kept out of line and in one place,
// because the viewer carries the reader and has no use for the words.
[[gnu::noinline, gnu::cold]] void Fail(std::string* error, const char* why, int number = 0,
                                       const char* rest = nullptr) {
  // ReadEntryIndex passes no string because it reports its own message, so a null `error` must be
  // accepted.
  if (!error) return;
  *error = why;
  // The number is added only together with `rest`; a call that gives a number alone would lose it.
  if (rest) *error += std::to_string(number) + rest;
}

// A work-file line holding the byte that ends every coded line would come out of the database as two.
std::string LineSplitMessage(const std::string& name, int line, int column) {
  Utf8Conversion at;
  at.ok = false;
  at.refused_byte = true;
  at.line = line;
  at.column = column;
  return Utf8ConversionMessage(name, at);
}

std::string Damaged(const std::string& name) {
  return name + " is a damaged Hypertext file.";
}

// Reads the header and index of a database lying in [base, end) of the file; every offset and count is
// held against that range before anything is read.
std::optional<EntryIndex> ReadIndexAt(platform::File& file, int64_t base, int64_t end, std::string* error) {
  // Tested before the first read, so a block of fewer than 27 bytes is refused here and ReadExact
  // is not asked for bytes beyond `end`.
  if (base < 0 || base + kHyperTextHeaderSize > end) {
    Fail(error, "the header lies past the end");
    return std::nullopt;
  }
  uint8_t head[kHyperTextHeaderSize];
  file.Seek(base);
  file.ReadExact(head, sizeof head);
  EntryIndex index;
  index.base = base;
  index.header = DecodeHyperTextHeader(head);
  const int count = index.header.entry_count;
  // Offsets in the header and records count from the database's first byte, so `base` is added to
  // reach a position in the file. The sum is 64-bit and cannot overflow for a 32-bit offset in a
  // real file.
  const int64_t index_at = base + index.header.index_offset;
  // The count is a signed 16-bit field. It must be checked before it is cast to size_t below,
  // where a negative value would become a huge allocation.
  if (count < 0 || count > kMaxHyperTextEntries) {
    Fail(error, "the entry count ", count, " is outside 0 to 1500");
    return std::nullopt;
  }
  // Two records need 78 bytes from the index offset on. Bytes left over after the index are
  // accepted; only an index that runs past `end` is refused.
  if (index.header.index_offset < kHyperTextHeaderSize ||
      index_at + static_cast<int64_t>(count) * kEntryRecordSize > end) {
    Fail(error, "the index lies outside the database");
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kEntryRecordSize);
  file.Seek(index_at);
  file.ReadExact(bytes.data(), bytes.size());
  index.records.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    EntryRecord& r = index.records[static_cast<size_t>(i)];
    r = DecodeEntryRecord(bytes.data() + static_cast<size_t>(i) * kEntryRecordSize);
    // Each block must lie between the header and the index and fit the 2000-byte buffer of
    // ReadEntryText. Gaps and overlaps between blocks pass here; DeleteEntry, which depends on
    // their layout, checks that itself.
    if (r.length > kMaxEntryBlock || r.offset < kHyperTextHeaderSize ||
        static_cast<int64_t>(r.offset) + r.length > index.header.index_offset) {
      Fail(error, "entry ", i + 1, " lies outside the database's texts");
      return std::nullopt;
    }
  }
  return index;
}

bool HasSignature(platform::File& file) {
  // The size is tested first so that a shorter file gives false instead of failing in ReadExact.
  // The file position is left after the signature, so callers seek before reading on.
  if (file.Size() < static_cast<int64_t>(kHyperTextSignature.size())) return false;
  uint8_t sig[4];
  file.Seek(0);
  file.ReadExact(sig, sizeof sig);
  return std::equal(kHyperTextSignature.begin(), kHyperTextSignature.end(), sig);
}

std::string WithExtension(const std::string& name, const char* extension) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  // A dot counts only after the last slash: "dir.v2/NOTES" has no extension and gets one appended,
  // while "NOTES.HYS" is cut at its dot.
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? name.substr(0, dot) : name) + extension;
}

void AppendLine(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

}  // namespace

// Lays out the 27 bytes: signature at 0, entry count at 4, the 15-byte code table at 6, index
// offset at 21 and the two colours at 25 and 26. DecodeHyperTextHeader must use the same
// positions.
std::array<uint8_t, kHyperTextHeaderSize> EncodeHyperTextHeader(const HyperTextHeader& h) {
  std::array<uint8_t, kHyperTextHeaderSize> b{};
  std::copy(kHyperTextSignature.begin(), kHyperTextSignature.end(), b.begin());
  PutU16(b.data() + 4, static_cast<uint16_t>(h.entry_count));
  std::copy(h.table.begin(), h.table.end(), b.begin() + 6);
  PutU32(b.data() + 21, static_cast<uint32_t>(h.index_offset));
  b[25] = h.text_color;
  b[26] = h.background_color;
  return b;
}

// Does not look at the signature; callers that need it test it with HasSignature first.
HyperTextHeader DecodeHyperTextHeader(const uint8_t* b) {
  HyperTextHeader h;
  h.entry_count = static_cast<int16_t>(GetU16(b + 4));
  std::copy(b + 6, b + 21, h.table.begin());
  h.index_offset = static_cast<int32_t>(GetU32(b + 21));
  h.text_color = b[25];
  h.background_color = b[26];
  return h;
}

std::array<uint8_t, kEntryRecordSize> EncodeEntryRecord(const EntryRecord& r) {
  std::array<uint8_t, kEntryRecordSize> b{};
  // Longer button words are cut to 30 characters so that they cannot run into the offset at byte
  // 31. Shorter ones are followed by the zeros `b` starts with.
  const size_t len = std::min<size_t>(r.button.size(), kMaxButtonChars);
  b[0] = static_cast<uint8_t>(len);
  std::memcpy(b.data() + 1, r.button.data(), len);
  PutU32(b.data() + 31, static_cast<uint32_t>(r.offset));
  PutU16(b.data() + 35, r.length);
  b[37] = r.line_count;
  b[38] = r.width;
  return b;
}

EntryRecord DecodeEntryRecord(const uint8_t* b) {
  EntryRecord r;
  // The length byte comes from the file and may be as large as 255; the limit keeps the button
  // from taking in the offset and the fields after it.
  r.button.assign(reinterpret_cast<const char*>(b + 1), std::min<size_t>(b[0], kMaxButtonChars));
  r.offset = static_cast<int32_t>(GetU32(b + 31));
  r.length = GetU16(b + 35);
  r.line_count = b[37];
  r.width = b[38];
  return r;
}

std::string DatabaseName(const std::string& work_name) {
  return WithExtension(work_name, ".HYP");
}
std::string WorkFileName(const std::string& database_name) {
  return WithExtension(database_name, ".HYS");
}

bool HasHyperTextSignature(const std::string& name) {
  platform::File file(name, platform::File::Mode::kRead);
  return HasSignature(file);
}

std::optional<HyperTextHeader> ReadHyperTextHeader(const std::string& name) {
  platform::File file(name, platform::File::Mode::kRead);
  // The count and index offset are returned as stored, without the range checks that
  // ReadEntryIndex makes, so they are no proof that the index can be read.
  if (file.Size() < kHyperTextHeaderSize || !HasSignature(file)) return std::nullopt;
  uint8_t head[kHyperTextHeaderSize];
  file.Seek(0);
  file.ReadExact(head, sizeof head);
  return DecodeHyperTextHeader(head);
}

std::optional<EntryIndex> ReadEntryIndex(const std::string& name, const Report& report) {
  platform::File file(name, platform::File::Mode::kRead);
  if (!HasSignature(file)) {
    report(name + " is not a Hypertext file.");
    return std::nullopt;
  }
  auto index = ReadIndexAt(file, 0, file.Size(), nullptr);
  if (!index) report(Damaged(name));
  return index;
}

std::optional<EntryIndex> ReadHyperTextBlock(platform::File& file, int64_t block_offset, int64_t block_end,
                                             std::string* error) {
  // A block end given by the caller may lie beyond the file; cutting it to the file size lets the
  // range checks catch an index that is not all there.
  block_end = std::min(block_end, file.Size());
  return ReadIndexAt(file, block_offset, block_end, error);
}

int ReadEntryText(platform::File& db, const EntryIndex& index, int entry, EntryLines& lines) {
  // Cleared before the entry number is checked, so a number out of range returns 0 and leaves no
  // lines of an earlier entry behind.
  std::memset(lines.Slot(1), 0, static_cast<size_t>(kEntrySlots) * kSlotSize);
  if (entry < 1 || entry > static_cast<int>(index.records.size())) return 0;
  const EntryRecord& r = index.records[static_cast<size_t>(entry - 1)];
  // Keeps the read inside `block` even for a record that was not checked by ReadIndexAt, as a
  // 16-bit length can reach 65535.
  const size_t length = std::min<size_t>(r.length, kMaxEntryBlock);
  uint8_t block[kMaxEntryBlock];
  db.Seek(index.base + r.offset);
  db.ReadExact(block, length);
  return ExpandLines(block, length, index.header.table, lines, kEntrySlots);
}

std::string WorkFileText(const std::string& name, const EntryIndex& index, int leave_out) {
  platform::File db(name, platform::File::Mode::kRead);
  auto lines = std::make_unique<EntryLines>();
  std::string text;
  for (int k = 1; k <= static_cast<int>(index.records.size()); ++k) {
    if (k == leave_out) continue;
    const EntryRecord& r = index.records[static_cast<size_t>(k - 1)];
    const int decoded = ReadEntryText(db, index, k, *lines);
    AppendLine(text, r.button);
    // A damaged record may claim more lines than its block holds; only decoded lines are written.
    const int last = std::min<int>(r.line_count, decoded);
    for (int n = 1; n <= last; ++n) AppendLine(text, lines->Line(n));
    AppendLine(text, "");
  }
  // Code page 437 text that happens to be valid UTF-8 would be read back as other characters: such a
  // file is written as the UTF-8 of what it holds.
  return IsUtf8Text(text) ? Cp437ToUtf8Text(text) : text;
}

bool ExtractWorkFile(const std::string& name, const Report& report, int leave_out) {
  auto index = ReadEntryIndex(name, report);
  if (!index) return false;
  const std::string text = WorkFileText(name, *index, leave_out);
  platform::ReplacingFile work(platform::ResolveName(WorkFileName(name)));
  work.file().Write(text.data(), text.size());
  work.Commit();
  return true;
}

namespace {

// A work file's lines as its readers count them, each as the bytes it takes with its ending, so that
// an entry can be taken out with every other byte kept; `tail` is where a Ctrl-Z ends the text.
struct RawLine {
  size_t start = 0, end = 0;
};
std::vector<RawLine> RawLines(std::string_view bytes, size_t& tail) {
  tail = bytes.find(static_cast<char>(kCtrlZ));
  if (tail == std::string_view::npos) tail = bytes.size();
  std::vector<RawLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < tail; ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && i + 1 == tail)) {
      lines.push_back({start, i + 1});
      start = i + 1;
    }
  }
  if (start < tail) lines.push_back({start, tail});
  return lines;
}

bool HasByteAbove127(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

}  // namespace

std::string WorkFileEncoding(std::string_view work_bytes, std::string_view entry) {
  // A file read as UTF-8 takes UTF-8; so does one of plain ASCII, where code page 437 bytes could
  // happen to read as UTF-8 and come back as other characters. Any other file is code page 437.
  const bool utf8 = IsUtf8Text(work_bytes) || (!HasByteAbove127(work_bytes) && HasByteAbove127(entry));
  return utf8 ? Cp437ToUtf8Text(entry) : std::string(entry);
}

namespace {

std::string ReadText(const std::string& path) {
  if (!platform::FileExists(path)) return {};
  const std::vector<uint8_t> raw = platform::ReadWholeFile(path);
  return std::string(raw.begin(), raw.end());
}

// The bytes of the work file at `path` without the last entry that `entry` describes; nothing when
// none is so.
std::optional<std::string> WithoutEntry(const std::string& path, const std::string& bytes,
                                        const WorkFileEntryText& entry) {
  size_t tail = 0;
  const std::vector<RawLine> spans = RawLines(bytes, tail);
  // The entries as a build reads them: each from its button word to the line before the next one.
  struct Found {
    int first = 0, last = 0;  // 1-based lines: the button word's and the entry's last
    std::string button;
    std::vector<std::string> lines;  // up to the last text line
  };
  std::vector<Found> entries;
  DocumentReader reader(path);
  std::string line;
  for (int n = 1; reader.Next(line); ++n) {
    if (!line.empty() && line[0] != ' ') {
      entries.push_back({n, n, line.substr(0, kMaxButtonChars), {}});
      continue;
    }
    if (entries.empty()) continue;
    Found& e = entries.back();
    e.last = n;
    if (line.empty() || n - e.first > kMaxStoredLines) continue;
    e.lines.resize(static_cast<size_t>(n - e.first - 1));  // the blank lines before it
    e.lines.push_back(line);
  }
  for (size_t i = entries.size(); i-- > 0;) {
    const Found& e = entries[i];
    if (e.button != entry.button || e.lines != entry.lines || static_cast<size_t>(e.last) > spans.size()) continue;
    const size_t from = spans[static_cast<size_t>(e.first - 1)].start;
    const size_t to = spans[static_cast<size_t>(e.last - 1)].end;
    return bytes.substr(0, from) + bytes.substr(to);
  }
  return std::nullopt;
}

void Replace(const std::string& path, std::string_view head, std::string_view rest = {}) {
  platform::ReplacingFile out(path);
  out.file().Write(head.data(), head.size());
  out.file().Write(rest.data(), rest.size());
  out.Commit();
}

}  // namespace

void AppendWorkFileEntry(const std::string& work, const std::string& entry, const WorkFileEntryText* replaced) {
  const std::string path = platform::ResolveName(work);
  std::string bytes = ReadText(path);
  if (replaced) {
    if (std::optional<std::string> kept = WithoutEntry(path, bytes, *replaced)) bytes = std::move(*kept);
  }
  size_t tail = 0;
  RawLines(bytes, tail);
  // The entry goes before a Ctrl-Z, where the readers still see it, and never onto a last line that
  // has no ending.
  std::string head = bytes.substr(0, tail);
  if (!head.empty() && head.back() != '\n' && head.back() != '\r') head += "\r\n";
  head += WorkFileEncoding(head, entry);
  Replace(path, head, std::string_view(bytes).substr(tail));
}

bool RemoveWorkFileEntry(const std::string& work, const WorkFileEntryText& entry) {
  const std::string path = platform::ResolveName(work);
  if (!platform::FileExists(path)) return false;
  const std::optional<std::string> kept = WithoutEntry(path, ReadText(path), entry);
  if (!kept) return false;
  Replace(path, *kept);
  return true;
}

int WorkFileEntryCount(const std::string& work) {
  const std::string path = platform::ResolveName(work);
  if (!platform::FileExists(path)) return 0;
  DocumentReader reader(path);
  std::string line;
  int count = 0;
  while (reader.Next(line))
    if (!line.empty() && line[0] != ' ') ++count;
  return count;
}

WorkFileEntryText EntryAsStored(const std::string& name, const EntryIndex& index, int entry) {
  WorkFileEntryText text;
  if (entry < 1 || entry > static_cast<int>(index.records.size())) return text;
  const EntryRecord& r = index.records[static_cast<size_t>(entry - 1)];
  platform::File db(name, platform::File::Mode::kRead);
  auto lines = std::make_unique<EntryLines>();
  const int decoded = ReadEntryText(db, index, entry, *lines);
  text.button = r.button;
  for (int n = 1; n <= std::min<int>(r.line_count, decoded); ++n) text.lines.emplace_back(lines->Line(n));
  return text;
}

BuildResult BuildDatabase(const std::string& work_name, uint8_t text_color, uint8_t background_color,
                          const Report& report) {
  // ResolveName picks an existing database whose name differs only in case. The line numbers are
  // dropped because Report carries only the message.
  return BuildDatabase(work_name, platform::ResolveName(DatabaseName(work_name)), text_color, background_color,
                       [&report](int, const std::string& message) { report(message); });
}

BuildResult BuildDatabase(const std::string& work_name, const std::string& database_name, uint8_t text_color,
                          uint8_t background_color, const LineReport& report) {
  HyperTextHeader header;
  header.text_color = text_color;
  header.background_color = background_color;
  header.table = BuildCodeTable(work_name);

  platform::ReplacingFile out(database_name);
  platform::File& db = out.file();
  db.Write(EncodeHyperTextHeader(header));

  std::vector<EntryRecord> records;
  std::vector<std::string> stored;  // the entry being collected
  bool collecting = false;
  auto coded = std::make_unique<LineBuffer>();
  std::vector<uint8_t> block;
  auto finish = [&]() {
    coded->Clear();
    for (size_t i = 0; i < stored.size(); ++i) coded->SetLine(static_cast<int>(i + 1), stored[i] + kLineEnd);
    // Lines of at most 71 characters, at most 17 of them: the block always fits.
    CompressLines(*coded, static_cast<int>(stored.size()), header.table, block);
    db.Write(block);
    EntryRecord& r = records.back();
    r.length = static_cast<uint16_t>(db.Tell() - r.offset);
  };

  // Read as a document is, so that a UTF-8 work file gives the characters its author sees.
  DocumentReader reader(work_name);
  std::string line;
  int line_number = 1;
  for (; reader.Next(line); ++line_number) {
    const bool starts_entry = !line.empty() && line[0] != ' ';
    const bool text_line = !line.empty() && line[0] == ' ';
    std::string refusal;
    if (const size_t mark = line.find(kLineEnd); mark != std::string::npos)
      refusal = LineSplitMessage(work_name, line_number, static_cast<int>(mark) + 1);
    else if (line.size() > static_cast<size_t>(kMaxWorkLine))
      refusal = "Line is more that 70 characters.";
    else if (starts_entry && records.size() == static_cast<size_t>(kMaxHyperTextEntries))
      refusal = "Hypertext has over 1500 entries.";
    else if (text_line && collecting && stored.size() >= static_cast<size_t>(kMaxEntryTextLines))
      refusal = "Entry has more than 16 lines.";
    if (!refusal.empty()) {
      report(line_number, refusal);
      return BuildResult::kRefused;
    }
    if (line.empty()) {
      // Blank lines after the sixteenth carry nothing: the entry shows no line past its last text line.
      if (collecting && stored.size() < static_cast<size_t>(kMaxStoredLines)) stored.emplace_back();
    } else if (text_line) {
      if (!collecting) continue;
      stored.push_back(line);
      EntryRecord& r = records.back();
      r.line_count = static_cast<uint8_t>(stored.size());
      r.width = std::max(r.width, static_cast<uint8_t>(line.size() + 1));
    } else {
      if (collecting) finish();
      EntryRecord r;
      r.offset = static_cast<int32_t>(db.Tell());
      r.button = line.substr(0, kMaxButtonChars);
      records.push_back(std::move(r));
      stored.clear();
      collecting = true;
    }
  }
  if (reader.failure()) {
    report(reader.failure()->line, Utf8ConversionMessage(work_name, *reader.failure()));
    return BuildResult::kRefused;
  }
  if (!collecting) return BuildResult::kNoEntries;
  finish();
  header.entry_count = static_cast<int16_t>(records.size());
  header.index_offset = static_cast<int32_t>(db.Tell());
  for (const auto& r : records) db.Write(EncodeEntryRecord(r));
  db.Seek(0);
  db.Write(EncodeHyperTextHeader(header));
  out.Commit();
  return BuildResult::kBuilt;
}

bool CopyFileRange(platform::File& source, platform::File& destination, int64_t start, int64_t length) {
  std::vector<uint8_t> buffer(kCopyBufferBytes);
  source.Seek(start);
  while (length > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buffer.size())));
    const size_t got = source.Read(buffer.data(), want);
    destination.Write(buffer.data(), got);
    // A short read means the source has ended. What was read is already written, and a `length` of
    // 0 returns true without reading.
    if (got < want) return false;
    length -= static_cast<int64_t>(got);
  }
  return true;
}

bool DeleteEntry(const std::string& name, const EntryIndex& index, int entry, const Report& report) {
  const auto& records = index.records;
  const int n = static_cast<int>(records.size());
  if (entry < 1 || entry > n) return false;
  // The blocks must lie back to back from the header to the index, or cutting one out would shift the
  // wrong bytes.
  int64_t expected = kHyperTextHeaderSize;
  for (const auto& r : records) {
    if (r.offset != expected) {
      report(Damaged(name));
      return false;
    }
    expected += r.length;
  }
  if (expected != index.header.index_offset) {
    report(Damaged(name));
    return false;
  }
  if (n == 1) {
    platform::RemoveFile(platform::ResolveName(name));
    return true;
  }

  // The copy is made beside the database under a name nothing else holds (made exclusively, so never
  // through a link planted there) and is never put in place: however the delete ends, a failure, an
  // ending signal or an exit, it goes.
  platform::ReplacingFile copy_holder(platform::ResolveName(name));
  platform::File& copy = copy_holder.file();
  {
    platform::File source(name, platform::File::Mode::kRead);
    CopyFileRange(source, copy, 0, source.Size());
  }
  platform::ReplacingFile out(platform::ResolveName(name));
  platform::File& db = out.file();
  HyperTextHeader header = index.header;
  db.Write(EncodeHyperTextHeader(header));

  const EntryRecord& removed = records[static_cast<size_t>(entry - 1)];
  const int64_t removed_end = removed.offset + static_cast<int64_t>(removed.length);
  bool complete = CopyFileRange(copy, db, kHyperTextHeaderSize, removed.offset - kHyperTextHeaderSize);
  complete = complete && CopyFileRange(copy, db, removed_end, index.header.index_offset - removed_end);
  if (!complete) {
    report(Damaged(name));
    return false;
  }

  header.entry_count = static_cast<int16_t>(n - 1);
  header.index_offset = static_cast<int32_t>(db.Tell());
  for (int k = 1; k <= n; ++k) {
    if (k == entry) continue;
    EntryRecord r = records[static_cast<size_t>(k - 1)];
    if (k > entry) r.offset -= removed.length;
    db.Write(EncodeEntryRecord(r));
  }
  db.Seek(0);
  db.Write(EncodeHyperTextHeader(header));
  out.Commit();
  return true;
}

int FindButton(const std::vector<EntryRecord>& records, std::string_view word) {
  // Searching from the end makes the last of several equal buttons win. The decrement inside the
  // test lets the unsigned index stop after 0 without wrapping.
  for (size_t i = records.size(); i-- > 0;) {
    if (platform::EqualIgnoringAsciiCase(records[i].button, word)) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace scv::core
