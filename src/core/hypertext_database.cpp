#include "core/hypertext_database.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text_lines.h"
#include "platform/ascii.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"

namespace scv::core {

namespace {

constexpr char kLineEnd = static_cast<char>(kLineEndMark);

using platform::GetU16;
using platform::GetU32;
using platform::PutU16;
using platform::PutU32;

// Says why a block was refused: `why`, or `why` + number + `rest`. Kept out of line and in one place,
// because the viewer carries the reader and has no use for the words.
[[gnu::noinline, gnu::cold]] void Fail(std::string* error, const char* why, int number = 0,
                                       const char* rest = nullptr) {
  if (!error) return;
  *error = why;
  if (rest) *error += std::to_string(number) + rest;
}

std::string Damaged(const std::string& name) {
  return name + " is a damaged Hypertext file.";
}

// Reads the header and index of a database lying in [base, end) of the file; every offset and count is
// held against that range before anything is read.
std::optional<EntryIndex> ReadIndexAt(platform::File& file, int64_t base, int64_t end, std::string* error) {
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
  const int64_t index_at = base + index.header.index_offset;
  if (count < 0 || count > kMaxHyperTextEntries) {
    Fail(error, "the entry count ", count, " is outside 0 to 1500");
    return std::nullopt;
  }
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
    if (r.length > kMaxEntryBlock || r.offset < kHyperTextHeaderSize ||
        static_cast<int64_t>(r.offset) + r.length > index.header.index_offset) {
      Fail(error, "entry ", i + 1, " lies outside the database's texts");
      return std::nullopt;
    }
  }
  return index;
}

bool HasSignature(platform::File& file) {
  if (file.Size() < static_cast<int64_t>(kHyperTextSignature.size())) return false;
  uint8_t sig[4];
  file.Seek(0);
  file.ReadExact(sig, sizeof sig);
  return std::equal(kHyperTextSignature.begin(), kHyperTextSignature.end(), sig);
}

std::string WithExtension(const std::string& name, const char* extension) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? name.substr(0, dot) : name) + extension;
}

std::string Directory(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

void WriteLine(platform::File& f, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  f.Write(line.data(), line.size());
}

}  // namespace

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
  block_end = std::min(block_end, file.Size());
  return ReadIndexAt(file, block_offset, block_end, error);
}

int ReadEntryText(platform::File& db, const EntryIndex& index, int entry, EntryLines& lines) {
  std::memset(lines.Slot(1), 0, static_cast<size_t>(kEntrySlots) * kSlotSize);
  if (entry < 1 || entry > static_cast<int>(index.records.size())) return 0;
  const EntryRecord& r = index.records[static_cast<size_t>(entry - 1)];
  const size_t length = std::min<size_t>(r.length, kMaxEntryBlock);
  uint8_t block[kMaxEntryBlock];
  db.Seek(index.base + r.offset);
  db.ReadExact(block, length);
  return ExpandLines(block, length, index.header.table, lines, kEntrySlots);
}

bool ExtractWorkFile(const std::string& name, const Report& report, int leave_out) {
  auto index = ReadEntryIndex(name, report);
  if (!index) return false;
  platform::File db(name, platform::File::Mode::kRead);
  platform::ReplacingFile work(platform::ResolveName(WorkFileName(name)));
  auto lines = std::make_unique<EntryLines>();
  for (int k = 1; k <= static_cast<int>(index->records.size()); ++k) {
    if (k == leave_out) continue;
    const EntryRecord& r = index->records[static_cast<size_t>(k - 1)];
    const int decoded = ReadEntryText(db, *index, k, *lines);
    WriteLine(work.file(), r.button);
    // A damaged record may claim more lines than its block holds; only decoded lines are written.
    const int last = std::min<int>(r.line_count, decoded);
    for (int n = 1; n <= last; ++n) WriteLine(work.file(), lines->Line(n));
    WriteLine(work.file(), "");
  }
  work.Commit();
  return true;
}

BuildResult BuildDatabase(const std::string& work_name, uint8_t text_color, uint8_t background_color,
                          const Report& report) {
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
    // Lines of at most 71 characters, at most 18 of them: the block always fits.
    CompressLines(*coded, static_cast<int>(stored.size()), header.table, block);
    db.Write(block);
    EntryRecord& r = records.back();
    r.length = static_cast<uint16_t>(db.Tell() - r.offset);
  };

  TextLineReader reader(work_name);
  std::string line;
  for (int line_number = 1; reader.Next(line); ++line_number) {
    const bool starts_entry = !line.empty() && line[0] != ' ';
    const char* refusal = nullptr;
    if (line.size() > static_cast<size_t>(kMaxWorkLine))
      refusal = "Line is more that 70 characters.";
    else if (starts_entry && records.size() == static_cast<size_t>(kMaxHyperTextEntries))
      refusal = "Hypertext has over 1500 entries.";
    else if (collecting && stored.size() > static_cast<size_t>(kMaxStoredLines))
      refusal = "Entry has more than 16 lines.";
    // A text line is coded with 234 as its end: one inside it would come back as two lines.
    else if (collecting && line[0] == ' ' && line.find(kLineEnd) != std::string::npos)
      refusal = kLineEndInEntryMessage;
    if (refusal) {
      report(line_number, refusal);
      return BuildResult::kRefused;
    }
    if (line.empty()) {
      if (collecting) stored.emplace_back();
    } else if (line[0] == ' ') {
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

  const std::string copy_name = Directory(name) + kTempCopyName;
  {
    platform::File source(name, platform::File::Mode::kRead);
    platform::File copy(copy_name, platform::File::Mode::kCreate);
    CopyFileRange(source, copy, 0, source.Size());
    copy.Close();
  }
  platform::File copy(copy_name, platform::File::Mode::kRead);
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
    copy = platform::File();
    platform::RemoveFile(copy_name);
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
  copy = platform::File();
  platform::RemoveFile(copy_name);
  return true;
}

int FindButton(const std::vector<EntryRecord>& records, std::string_view word) {
  for (size_t i = records.size(); i-- > 0;) {
    if (platform::EqualIgnoringAsciiCase(records[i].button, word)) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace scv::core
