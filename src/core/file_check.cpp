#include "core/file_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "platform/sealed_value.h"

namespace scv::core {

namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint8_t kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
constexpr uint32_t kNoSlot = 0xffffffffu;
// The slot search reads a file a window at a time.
constexpr size_t kSearchWindow = 1 << 20;

// The bytes being checked, in memory or in a file. A file is read a piece at a time, where the check
// needs it: nothing holds more of it than one document's stream, one entry's text, the index, the
// document table or a window of the slot search, whatever the file's size. Bytes past the end read as 0.
class Source {
 public:
  explicit Source(Bytes bytes) : bytes_(bytes), size_(bytes.size()) {}
  explicit Source(platform::File& file) : file_(&file), size_(static_cast<size_t>(file.Size())) {}

  size_t size() const { return size_; }
  platform::File* file() const { return file_; }

  void ReadInto(size_t at, uint8_t* out, size_t n) const {
    const size_t inside = at < size_ ? std::min(n, size_ - at) : 0;
    std::fill(out + inside, out + n, uint8_t{0});
    if (inside == 0) return;
    if (file_ == nullptr) {
      std::memcpy(out, bytes_.data() + at, inside);
    } else if (std::optional<platform::IoError> failure =
                   file_->TryReadExactAt(out, inside, static_cast<int64_t>(at))) {
      platform::Raise(*failure);
    }
  }
  std::vector<uint8_t> Read(size_t at, size_t n) const {
    std::vector<uint8_t> bytes(n);
    ReadInto(at, bytes.data(), n);
    return bytes;
  }
  uint8_t U8(size_t at) const {
    uint8_t b = 0;
    ReadInto(at, &b, 1);
    return b;
  }
  uint16_t U16(size_t at) const {
    uint8_t b[2];
    ReadInto(at, b, 2);
    return platform::GetU16(b);
  }
  uint32_t U32(size_t at) const {
    uint8_t b[4];
    ReadInto(at, b, 4);
    return platform::GetU32(b);
  }
  bool StartsWith(size_t at, const uint8_t* what, size_t n) const {
    if (at + n > size_) return false;
    const std::vector<uint8_t> b = Read(at, n);
    return std::memcmp(b.data(), what, n) == 0;
  }

 private:
  Bytes bytes_;
  platform::File* file_ = nullptr;
  size_t size_ = 0;
};

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The first slot marked `marker` in [from, to) whose value passes `fits` (given the slot's position and
// value); kNoSlot when there is none.
template <typename Fits>
uint32_t FindSlot(const Source& b, const char (&kind)[5], size_t from, size_t to, Fits fits) {
  const size_t n = platform::kSealMarkerSize;
  to = std::min(to, b.size());
  std::vector<uint8_t> window;
  for (size_t base = from; base + n + 4 <= to;) {
    const size_t length = std::min(kSearchWindow, to - base);
    window.resize(length);
    b.ReadInto(base, window.data(), length);
    const uint8_t* const start = window.data();
    const uint8_t* const last = start + length - (n + 4);  // the last place a whole slot begins
    for (const uint8_t* at = start; at <= last; ++at) {
      at = static_cast<const uint8_t*>(std::memchr(at, '#', static_cast<size_t>(last - at) + 1));
      if (at == nullptr) break;
      if (!platform::IsSealMarker(at, kind)) continue;
      const uint32_t value = platform::GetU32(at + n);
      if (fits(base + static_cast<size_t>(at - start), value)) return value;
    }
    if (base + length >= to) break;
    base += length - (n + 4) + 1;  // the next window begins with the first slot not yet looked at whole
  }
  return kNoSlot;
}

// A viewer's own length, from its OwnImageLength slot inside [from, limit): the image runs from `from`
// for that many bytes, which must hold the slot itself and begin as a program does.
uint32_t ViewerLength(const Source& b, size_t from, size_t limit) {
  if (!b.StartsWith(from, kElfMagic, 4)) return kNoSlot;
  return FindSlot(b, "OWN#", from, limit, [&](size_t at, uint32_t value) {
    return at + platform::kSealMarkerSize + 4 <= from + value && value <= limit - from;
  });
}

// Decodes a stream into `lines` and returns the line count, or -1 when coding those lines again does not
// give back the same bytes: the coding has exactly one form for every text, so such a stream is damaged
// (characters after the last line end, more lines than the buffer holds, a line cut short).
int DecodeFaithfully(Bytes stream, const CodeTable& table, int max_lines, LineBuffer& lines) {
  const int count = ExpandLines(stream.data(), stream.size(), table, lines, max_lines);
  auto recoded = std::make_unique<LineBuffer>();
  for (int i = 1; i <= count; ++i) {
    std::string line(lines.Line(i));
    if (line.size() >= static_cast<size_t>(kMaxSlotChars)) return -1;
    line.push_back(static_cast<char>(kLineEndMark));
    recoded->SetLine(i, line);
  }
  std::vector<uint8_t> again;
  const auto length = CompressLines(*recoded, count, table, again, kMaxStreamBytes);
  const bool same = length && again.size() == stream.size() && std::equal(again.begin(), again.end(), stream.begin());
  return same ? count : -1;
}

// A database lying in bytes[base, end): its header, its entry texts back to back from byte 27, its
// index from the end of the last text to `end`, and every entry decoding to the lines it was built from.
std::string DatabaseProblem(const Source& b, size_t base, size_t end, size_t* entries) {
  if (end < base + kHyperTextHeaderSize)
    return "it is too short for a HyperText database (" + Count(end - base, "byte", "bytes") + ")";
  if (!b.StartsWith(base, kHyperTextSignature.data(), kHyperTextSignature.size()))
    return "it does not start with the signature of a HyperText database";
  const HyperTextHeader h = DecodeHyperTextHeader(b.Read(base, kHyperTextHeaderSize).data());
  if (h.entry_count < 1 || h.entry_count > kMaxHyperTextEntries)
    return "it claims " + std::to_string(h.entry_count) + " entries, outside 1 to 1500";
  if (h.index_offset < kHyperTextHeaderSize) return "its index offset lies inside its header";
  const size_t count = static_cast<size_t>(h.entry_count);
  const size_t needed = static_cast<size_t>(h.index_offset) + count * kEntryRecordSize;
  const size_t size = end - base;
  if (needed > size)
    return "it is truncated: its index runs to byte " + std::to_string(needed) + ", but the database has " +
           Count(size, "byte", "bytes");
  if (needed < size) return Count(size - needed, "byte follows", "bytes follow") + " its index";

  const std::vector<uint8_t> index = b.Read(base + static_cast<size_t>(h.index_offset), count * kEntryRecordSize);
  auto lines = std::make_unique<EntryLines>();
  int64_t expected = kHyperTextHeaderSize;
  for (size_t k = 1; k <= count; ++k) {
    const EntryRecord r = DecodeEntryRecord(index.data() + (k - 1) * kEntryRecordSize);
    const std::string entry = "entry " + std::to_string(k);
    if (r.button.empty() || r.button[0] == ' ') return entry + " has no button word";
    if (r.offset != expected)
      return entry + " (" + r.button + ") does not start where the entry before it ends (byte " +
             std::to_string(r.offset) + ", not " + std::to_string(expected) + ")";
    if (r.length > kMaxEntryBlock) return entry + " (" + r.button + ") is coded in more than 2000 bytes";
    expected += r.length;
    if (expected > h.index_offset) return entry + " (" + r.button + ") runs into the index";
    const std::vector<uint8_t> block = b.Read(base + static_cast<size_t>(r.offset), r.length);
    const int decoded = DecodeFaithfully(block, h.table, kEntrySlots, *lines);
    if (decoded < 0) return entry + " (" + r.button + ") does not decode to the lines it was coded from";
    // Stored lines are text lines (a space, then up to 70 characters) or blank lines; the record keeps
    // the number of the last text line and the longest one's length plus 1.
    int last_text = 0;
    int width = 0;
    for (int n = 1; n <= decoded; ++n) {
      const std::string_view line = lines->Line(n);
      if (line.empty()) continue;
      if (line[0] != ' ' || line.size() > static_cast<size_t>(kMaxWorkLine))
        return entry + " (" + r.button + ") holds a line that is neither text nor blank";
      last_text = n;
      width = std::max(width, static_cast<int>(line.size()) + 1);
    }
    if (r.line_count != last_text || r.width != width)
      return entry + " (" + r.button + ")'s line count or width does not match its lines";
  }
  if (expected != h.index_offset) return "the entry texts do not end where the index begins";
  if (entries) *entries = count;
  return {};
}

FileVerdict Database(const Source& b) {
  FileVerdict v{FileKind::kHyperTextDatabase, {}, {}};
  size_t entries = 0;
  v.problem = DatabaseProblem(b, 0, b.size(), &entries);
  v.summary = "HyperText database, " + Count(entries, "entry", "entries");
  return v;
}

// Where the layout says the contents end (the trailer's place), from the header alone; nothing, with
// the reason, when the header itself is cut short.
std::optional<size_t> DeclaredEnd(const Source& b, const ExeTextShape& shape, std::string* why) {
  const size_t s = shape.own_image_length;
  const size_t count = b.U8(s);
  const size_t at = s + 1 + (shape.hypertext ? 4 : 0);
  if (shape.hypertext) {
    const size_t block = b.U32(s + 1);
    if (block + kHyperTextHeaderSize > b.size()) {
      *why = "it is truncated: its HyperText block starts at byte " + std::to_string(block) +
             ", but the file has only " + Count(b.size(), "byte", "bytes");
      return std::nullopt;
    }
    const HyperTextHeader h = DecodeHyperTextHeader(b.Read(block, kHyperTextHeaderSize).data());
    const int64_t extent =
        static_cast<int64_t>(h.index_offset) + static_cast<int64_t>(h.entry_count) * kEntryRecordSize;
    return block + static_cast<size_t>(std::max<int64_t>(extent, kHyperTextHeaderSize));
  }
  if (count == 1) return static_cast<size_t>(b.U32(at + 56)) + b.U16(at + 60);
  return static_cast<size_t>(b.U32(at)) + count * kDocEntrySize;
}

std::optional<ExeTextShape> Identify(const Source& b, std::string* error);

// The integrity value, by the executable text file's own check over the file's bytes.
bool IntegrityHolds(const Source& b) {
  return b.file() != nullptr && CheckIntegrity(*b.file());
}

FileVerdict ExecutableText(const Source& b) {
  FileVerdict v{FileKind::kExecutableText, {}, {}};
  const std::optional<ExeTextShape> shape = Identify(b, &v.problem);
  if (!shape) return v;
  const size_t s = shape->own_image_length;
  const size_t n = b.U8(s);

  std::string why;
  const std::optional<size_t> end = DeclaredEnd(b, *shape, &why);
  if (!end) {
    v.problem = why;
    return v;
  }
  const size_t size_needed = *end + kTrailerSize;
  if (size_needed > b.size()) {
    v.problem = "it is truncated: its layout runs to byte " + std::to_string(size_needed) + ", but the file has only " +
                Count(b.size(), "byte", "bytes");
    return v;
  }
  if (size_needed < b.size()) {
    v.problem = Count(b.size() - size_needed, "byte follows", "bytes follow") + " its integrity trailer";
    return v;
  }
  const size_t content = b.size() - kTrailerSize;
  if (!IntegrityHolds(b)) {
    v.problem = "its integrity value does not match its contents: the file was changed after it was written";
    return v;
  }

  // The documents' streams lie back to back from the end of the header; the document table follows the
  // last of them, and the HyperText block follows the table (or the single document).
  size_t pos = s + 1 + (shape->hypertext ? 4 : 0) + (n == 1 ? kDocEntrySize : 4 + kMenuHeaderSize);
  std::vector<DocEntry> docs;
  if (n == 1) {
    docs.push_back(DecodeDocEntry(b.Read(s + 1 + (shape->hypertext ? 4 : 0), kDocEntrySize).data()));
  } else {
    const size_t table = b.U32(s + 1 + (shape->hypertext ? 4 : 0));
    if (table < pos || table + n * kDocEntrySize > content) {
      v.problem = "its document table lies outside the file";
      return v;
    }
    const std::vector<uint8_t> entries = b.Read(table, n * kDocEntrySize);
    for (size_t i = 0; i < n; ++i) docs.push_back(DecodeDocEntry(entries.data() + i * kDocEntrySize));
  }
  auto lines = std::make_unique<LineBuffer>();
  for (size_t i = 0; i < n; ++i) {
    const DocEntry& d = docs[i];
    const std::string doc = "document " + std::to_string(i + 1);
    if (d.offset != pos) {
      v.problem = doc + " does not start where the layout puts it (byte " + std::to_string(d.offset) + ", not " +
                  std::to_string(pos) + ")";
      return v;
    }
    if (d.length > kMaxStreamBytes || pos + d.length > content) {
      v.problem = doc + " runs past the end of the documents";
      return v;
    }
    if (DecodeFaithfully(b.Read(pos, d.length), d.table, kMaxLines, *lines) < 0) {
      v.problem = doc + " does not decode to the text it was coded from";
      return v;
    }
    pos += d.length;
  }
  if (n >= 2) {
    if (b.U32(s + 1 + (shape->hypertext ? 4 : 0)) != pos) {
      v.problem = "its document table does not follow the last document";
      return v;
    }
    pos += n * kDocEntrySize;
  }
  v.summary = std::string("executable text file, ") + (shape->hypertext ? "HyperTextViewer" : "PlainViewer") + ", " +
              Count(n, "document", "documents");
  if (shape->hypertext) {
    if (b.U32(s + 1) != pos) {
      v.problem = "its HyperText block does not follow the documents";
      return v;
    }
    size_t entries = 0;
    const std::string problem = DatabaseProblem(b, pos, content, &entries);
    if (!problem.empty()) {
      v.problem = "its HyperText block: " + problem;
      return v;
    }
    v.summary += ", " + Count(entries, "HyperText entry", "HyperText entries");
  }
  return v;
}

// scv's own file: its program image, the PlainViewer from the sealed start for the sealed length, the
// HyperTextViewer up to the trailer.
std::optional<FileVerdict> Program(const Source& b) {
  if (b.size() < kTrailerSize || !b.StartsWith(0, kElfMagic, 4)) return std::nullopt;
  const size_t content = b.size() - kTrailerSize;
  const uint32_t start = FindSlot(b, "PST#", 0, content, [&](size_t at, uint32_t value) {
    return at + platform::kSealMarkerSize + 4 <= value && value < content && b.StartsWith(value, kElfMagic, 4);
  });
  if (start == kNoSlot) return std::nullopt;
  FileVerdict v{FileKind::kProgram, {}, "program file carrying both viewer images"};
  const uint32_t length = FindSlot(b, "PLN#", 0, start, [](size_t, uint32_t) { return true; });
  if (length == kNoSlot || start + static_cast<size_t>(length) >= content) {
    v.problem = "its PlainViewer's sealed length does not fit the file";
    return v;
  }
  if (!IntegrityHolds(b)) {
    v.problem = "its integrity value does not match its contents: the file was changed after it was built";
    return v;
  }
  if (ViewerLength(b, start, start + length) != length) {
    v.problem = "its PlainViewer image is not a sealed viewer of that length";
    return v;
  }
  if (ViewerLength(b, start + length, content) != content - start - length) {
    v.problem = "its HyperTextViewer image is not a sealed viewer reaching to the trailer";
    return v;
  }
  return v;
}

std::optional<ExeTextShape> Identify(const Source& b, std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<ExeTextShape> {
    if (error) *error = why;
    return std::nullopt;
  };
  const uint32_t s = ViewerLength(b, 0, SIZE_MAX);
  if (s == kNoSlot) return fail("it holds no viewer of this system");
  if (s > b.size()) return fail("it is truncated inside its viewer, which is " + Count(s, "byte", "bytes") + " long");
  if (s + 1 + kTrailerSize > b.size()) return fail("no documents follow its viewer");
  const size_t n = b.U8(s);
  if (n < 1 || n > static_cast<size_t>(kMaxDocuments))
    return fail("its document count " + std::to_string(n) + " is outside 1 to 250");
  // The HyperTextViewer's header is 4 bytes longer; each variant's fixed part must be in the file.
  auto has = [&](size_t bytes) { return s + bytes <= b.size(); };
  if (n == 1) {
    if (has(1 + kDocEntrySize) && b.U32(s + 1 + 56) == s + 1 + kDocEntrySize) return ExeTextShape{s, false};
    if (has(5 + kDocEntrySize) && b.U32(s + 5 + 56) == s + 5 + kDocEntrySize) return ExeTextShape{s, true};
    return fail("its document does not start where either viewer looks for it");
  }
  // With a menu, the HyperTextViewer's block offset is the document table's end.
  if (has(9 + kMenuHeaderSize) && b.U32(s + 1) == b.U32(s + 5) + n * kDocEntrySize) return ExeTextShape{s, true};
  if (has(5 + kMenuHeaderSize)) return ExeTextShape{s, false};
  return fail("its menu header is cut short");
}

FileVerdict Verify(const Source& b) {
  if (b.StartsWith(0, kHyperTextSignature.data(), kHyperTextSignature.size())) return Database(b);
  if (std::optional<FileVerdict> program = Program(b)) return *program;
  if (ViewerLength(b, 0, SIZE_MAX) != kNoSlot) return ExecutableText(b);
  return {
      FileKind::kUnknown, "it is not an executable text file, a HyperText database or a program of this system", {}};
}

}  // namespace

std::optional<ExeTextShape> IdentifyExeText(Bytes b, std::string* error) {
  return Identify(Source(b), error);
}

std::optional<ExeTextShape> IdentifyExeText(platform::File& file, std::string* error) {
  return Identify(Source(file), error);
}

FileVerdict VerifyBytes(Bytes b) {
  // Checked as a file, by the same reads and the same integrity check as one on disk.
  platform::MemoryFile memory;
  memory.Set(b);
  platform::File file(memory.path(), platform::File::Mode::kRead);
  return Verify(Source(file));
}

FileVerdict VerifyFile(const std::string& path) {
  platform::File file(path, platform::File::Mode::kRead);
  const Source bytes(file);
  FileVerdict v = Verify(bytes);
  // A database is known by its signature; a file named as one without it has lost it.
  const std::string_view extension = path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : "";
  if (v.kind == FileKind::kUnknown && platform::EqualIgnoringAsciiCase(extension, ".HYP")) {
    v.kind = FileKind::kHyperTextDatabase;
    v.problem = DatabaseProblem(bytes, 0, bytes.size(), nullptr);
  }
  return v;
}

}  // namespace scv::core
