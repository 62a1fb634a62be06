#include "core/exe_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "core/crc32.h"
#include "core/line_buffer.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"
#include "platform/replacing_file.h"

namespace scv::core {

namespace {

using platform::GetU16;
using platform::GetU32;
using platform::PutU16;
using platform::PutU32;

constexpr int kPickWidth = 41;
constexpr int kTitleWidth = 61;
constexpr size_t kCopyChunk = 128 * 1024;

void PutString(uint8_t* at, int width, const std::string& text) {
  size_t len = std::min<size_t>(text.size(), static_cast<size_t>(width - 1));
  std::memset(at, 0, static_cast<size_t>(width));
  at[0] = static_cast<uint8_t>(len);
  std::memcpy(at + 1, text.data(), len);
}

std::string GetString(const uint8_t* at, int width) {
  size_t len = std::min<size_t>(at[0], static_cast<size_t>(width - 1));
  return std::string(reinterpret_cast<const char*>(at + 1), len);
}

void WriteU32(platform::File& f, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  f.Write(b, 4);
}

uint32_t Position(platform::File& f) {
  return static_cast<uint32_t>(f.Tell());
}

}  // namespace

namespace {

// The CRC-32 of the first `length` bytes of an open file, at memory speed on one processor: a small file
// mapped (one call, no copy), a large one read through a buffer that stays in the processor's cache.
// Mapping does not pay for a large file: where the page cache holds it page by page (as a download or
// a pipe writes it), setting up its pages costs more than copying them, set up by the mapping call or
// not; it gains only where the file lies in larger runs; and its pages would count towards the memory
// the program takes. Nor do more threads: reading one file on two of them was slower here than on one.
constexpr int64_t kLargeFile = 1 << 20;

uint32_t CrcOfPrefix(platform::File& f, int64_t length) {
  if (length < kLargeFile) {
    platform::FileView view(f, 0, static_cast<size_t>(length));
    if (view.data() != nullptr || length == 0) return Crc32(0, view.data(), view.size());
  }
  constexpr size_t kBuffer = 64 << 10;
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBuffer]);
  uint32_t crc = 0;
  for (int64_t at = 0; at < length;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(length - at, static_cast<int64_t>(kBuffer)));
    if (const std::optional<platform::IoError> failure = f.TryReadExactAt(buffer.get(), want, at))
      platform::Raise(*failure);
    crc = Crc32(crc, buffer.get(), want);
    at += static_cast<int64_t>(want);
  }
  return crc;
}

// The CRC-32 that a file of `size` bytes keeps in its trailer; nothing where it has none.
std::optional<uint32_t> StoredCrc(platform::File& file, int64_t size) {
  if (size < kTrailerSize) return std::nullopt;
  uint8_t t[kTrailerSize];
  file.Seek(size - kTrailerSize);
  file.ReadExact(t, sizeof t);
  if (t[0] != kTrailerMarker) return std::nullopt;
  return GetU32(t + 1);
}

// The reason a file was refused, for those who asked for it; composed only then.
void Fail(std::string* error, const char* why, int number = -1, const char* after = "") {
  if (error == nullptr) return;
  *error = why;
  if (number >= 0) *error += std::to_string(number) + after;
}

}  // namespace

std::array<uint8_t, kDocEntrySize> EncodeDocEntry(const DocEntry& entry) {
  std::array<uint8_t, kDocEntrySize> b{};
  PutString(b.data(), kPickWidth, entry.menu_pick);
  std::copy(entry.table.begin(), entry.table.end(), b.begin() + 41);
  PutU32(b.data() + 56, entry.offset);
  PutU16(b.data() + 60, entry.length);
  b[62] = entry.print_flag;
  b[63] = entry.colors.text;
  b[64] = entry.colors.background;
  b[65] = entry.colors.bar_text;
  b[66] = entry.colors.bar_background;
  return b;
}

DocEntry DecodeDocEntry(const uint8_t* b) {
  DocEntry e;
  e.menu_pick = GetString(b, kPickWidth);
  std::copy(b + 41, b + 56, e.table.begin());
  e.offset = GetU32(b + 56);
  e.length = GetU16(b + 60);
  e.print_flag = b[62];
  e.colors.text = b[63];
  e.colors.background = b[64];
  e.colors.bar_text = b[65];
  e.colors.bar_background = b[66];
  return e;
}

std::array<uint8_t, kMenuHeaderSize> EncodeMenuHeader(const MenuHeader& h) {
  std::array<uint8_t, kMenuHeaderSize> b{};
  PutString(b.data(), kTitleWidth, h.title);
  b[61] = h.title_color;
  b[62] = h.title_background;
  b[63] = h.fill_color;
  b[64] = h.fill_background;
  b[65] = h.fill_char;
  return b;
}

MenuHeader DecodeMenuHeader(const uint8_t* b) {
  MenuHeader h;
  h.title = GetString(b, kTitleWidth);
  h.title_color = b[61];
  h.title_background = b[62];
  h.fill_color = b[63];
  h.fill_background = b[64];
  h.fill_char = b[65];
  return h;
}

std::array<uint8_t, kTrailerSize> MakeTrailer(uint32_t crc) {
  std::array<uint8_t, kTrailerSize> t{};
  t[0] = kTrailerMarker;
  PutU32(t.data() + 1, crc);
  return t;
}

std::string TooLargeMessage(const std::string& text_name) {
  return text_name + " is too large to compress.";
}

namespace {

bool DocumentCountFits(const ExeTextInput& input, const Report& report) {
  const size_t n = input.documents.size();
  if (n >= 1 && n <= static_cast<size_t>(kMaxDocuments)) return true;
  report("An executable text file holds 1 to 250 documents.");
  return false;
}

}  // namespace

std::optional<std::vector<DocEntry>> WriteExeTextFile(const std::string& out_path, const ExeTextInput& input,
                                                      const Report& report) {
  if (!DocumentCountFits(input, report)) return std::nullopt;
  // The new file takes the old one's place only at Commit: a refusal or an I/O error part way leaves
  // whatever was there before.
  platform::ReplacingFile out(out_path, 0755);
  std::optional<std::vector<DocEntry>> entries = WriteExeTextFile(out.file(), input, report);
  if (entries) out.Commit();
  return entries;
}

std::optional<std::vector<DocEntry>> WriteExeTextFile(platform::File& f, const ExeTextInput& input,
                                                      const Report& report) {
  if (!DocumentCountFits(input, report)) return std::nullopt;
  const int n = static_cast<int>(input.documents.size());
  const bool with_hypertext = !input.hypertext_path.empty();

  std::vector<DocEntry> entries;
  entries.reserve(static_cast<size_t>(n));
  for (const auto& doc : input.documents) {
    DocEntry e = doc.entry;
    if (n == 1) e.menu_pick.clear();
    e.offset = 0;
    e.length = 0;
    e.table = BuildCodeTable(doc.text_path);
    entries.push_back(std::move(e));
  }

  f.Write(input.viewer_image);
  const uint8_t count = static_cast<uint8_t>(n);
  f.Write(&count, 1);
  uint32_t hypertext_slot = 0;
  if (with_hypertext) {
    hypertext_slot = Position(f);
    WriteU32(f, 0);
  }
  uint32_t entry_slot = 0, table_slot = 0;
  if (n == 1) {
    entry_slot = Position(f);
    f.Write(EncodeDocEntry(entries[0]));
  } else {
    table_slot = Position(f);
    WriteU32(f, 0);
    f.Write(EncodeMenuHeader(input.menu));
  }

  auto lines = std::make_unique<LineBuffer>();
  std::vector<uint8_t> stream;
  for (int i = 0; i < n; ++i) {
    if (input.progress) input.progress(i, n);
    const std::string& text = input.documents[static_cast<size_t>(i)].text_path;
    entries[static_cast<size_t>(i)].offset = Position(f);
    bool refused = false;
    int line_count = LoadTextFile(text, *lines, [&](const std::string& message) {
      report(message);
      refused = true;
    });
    // The list compilers do not hold their texts against the limits beforehand; a longer text is
    // refused rather than silently cut at line 790, and so is one that cannot be shown.
    if (refused) return std::nullopt;
    auto bytes = CompressLines(*lines, line_count, entries[static_cast<size_t>(i)].table, stream);
    if (!bytes) {
      report(TooLargeMessage(text));
      return std::nullopt;
    }
    f.Write(stream);
    entries[static_cast<size_t>(i)].length = static_cast<uint16_t>(*bytes);
  }
  if (input.progress) input.progress(n, n);

  uint32_t hypertext_offset = 0;
  if (n == 1) {
    hypertext_offset = Position(f);
    f.Seek(entry_slot);
    f.Write(EncodeDocEntry(entries[0]));
  } else {
    const uint32_t table_offset = Position(f);
    for (const auto& e : entries) f.Write(EncodeDocEntry(e));
    hypertext_offset = Position(f);
    f.Seek(table_slot);
    WriteU32(f, table_offset);
  }
  if (with_hypertext) {
    f.Seek(hypertext_slot);
    WriteU32(f, hypertext_offset);
  }

  f.Seek(hypertext_offset);
  if (with_hypertext) {
    platform::File db(input.hypertext_path, platform::File::Mode::kRead);
    std::vector<uint8_t> chunk(kCopyChunk);
    while (size_t got = db.Read(chunk.data(), chunk.size())) f.Write(chunk.data(), got);
  }

  const int64_t content = f.Tell();
  const uint32_t crc = CrcOfPrefix(f, content);
  f.Seek(content);
  f.Write(MakeTrailer(crc));
  return entries;
}

namespace {

// The header read by read_at(from, pos, out, n), which is only asked for bytes inside the file's `size`
// (one body for both sources: the viewer images hold it once).
using ReadAt = void (*)(void* from, int64_t pos, uint8_t* out, size_t n);

std::optional<ExeTextContents> ReadExeTextBy(int64_t size, ReadAt read_at, void* from, uint32_t own_image_length,
                                             bool hypertext_variant, std::string* error) {
  if (size < kTrailerSize) {
    Fail(error, "the file is too short to hold documents");
    return std::nullopt;
  }
  // Everything the header describes lies between the header and the trailer.
  const int64_t content_end = size - kTrailerSize;
  int64_t pos = own_image_length;
  const int64_t fixed = 1 + (hypertext_variant ? 4 : 0);
  if (pos + fixed > content_end) {
    Fail(error, "no documents follow the viewer");
    return std::nullopt;
  }
  uint8_t head[5];
  read_at(from, pos, head, static_cast<size_t>(fixed));
  pos += fixed;

  ExeTextContents c;
  c.doc_count = head[0];
  if (c.doc_count < 1 || c.doc_count > kMaxDocuments) {
    Fail(error, "the document count ", c.doc_count, " is outside 1 to 250");
    return std::nullopt;
  }
  if (hypertext_variant) {
    c.has_hypertext = true;
    c.hypertext_offset = GetU32(head + 1);
  }

  if (c.doc_count == 1) {
    if (pos + kDocEntrySize > content_end) {
      Fail(error, "the document's description lies past the end of the file");
      return std::nullopt;
    }
    uint8_t b[kDocEntrySize];
    read_at(from, pos, b, sizeof b);
    c.docs.push_back(DecodeDocEntry(b));
    pos += kDocEntrySize;
  } else {
    if (pos + 4 + kMenuHeaderSize > content_end) {
      Fail(error, "the menu header lies past the end of the file");
      return std::nullopt;
    }
    uint8_t b[4 + kMenuHeaderSize];
    read_at(from, pos, b, sizeof b);
    c.doc_table_offset = GetU32(b);
    c.menu = DecodeMenuHeader(b + 4);
    pos += static_cast<int64_t>(sizeof b);
    const int64_t table_bytes = static_cast<int64_t>(c.doc_count) * kDocEntrySize;
    if (c.doc_table_offset < pos || c.doc_table_offset + table_bytes > content_end) {
      Fail(error, "the document table lies outside the file");
      return std::nullopt;
    }
    std::vector<uint8_t> table(static_cast<size_t>(table_bytes));
    read_at(from, c.doc_table_offset, table.data(), table.size());
    for (int i = 0; i < c.doc_count; ++i) c.docs.push_back(DecodeDocEntry(table.data() + i * kDocEntrySize));
  }

  for (size_t i = 0; i < c.docs.size(); ++i) {
    const DocEntry& e = c.docs[i];
    if (e.offset < pos || e.length > kMaxStreamBytes || static_cast<int64_t>(e.offset) + e.length > content_end) {
      Fail(error, "document ", static_cast<int>(i + 1), " lies outside the file");
      return std::nullopt;
    }
  }
  if (c.has_hypertext && (c.hypertext_offset < pos || c.hypertext_offset > content_end)) {
    Fail(error, "the HyperText block lies outside the file");
    return std::nullopt;
  }
  return c;
}

}  // namespace

std::optional<ExeTextContents> ReadExeText(platform::File& file, uint32_t own_image_length, bool hypertext_variant,
                                           std::string* error) {
  auto read_at = [](void* from, int64_t pos, uint8_t* out, size_t n) {
    auto* f = static_cast<platform::File*>(from);
    f->Seek(pos);
    f->ReadExact(out, n);
  };
  return ReadExeTextBy(file.Size(), read_at, &file, own_image_length, hypertext_variant, error);
}

std::optional<ExeTextContents> ReadExeText(std::span<const uint8_t> whole, uint32_t own_image_length,
                                           bool hypertext_variant, std::string* error) {
  auto read_at = [](void* from, int64_t pos, uint8_t* out, size_t n) {
    std::memcpy(out, static_cast<std::span<const uint8_t>*>(from)->data() + pos, n);
  };
  return ReadExeTextBy(static_cast<int64_t>(whole.size()), read_at, &whole, own_image_length, hypertext_variant, error);
}

namespace {

// Whether a document's stream lies inside a file of `size` bytes, before its trailer.
bool StreamInside(const DocEntry& entry, int64_t size) {
  return entry.length <= kMaxStreamBytes && static_cast<int64_t>(entry.offset) + entry.length <= size - kTrailerSize;
}

// Checks a file; where it is small enough to be mapped whole for the check, the mapping that passed
// goes to `kept` (where asked for).
bool CheckFile(platform::File& file, std::unique_ptr<platform::FileView>* kept) {
  const int64_t size = file.Size();
  if (size >= kTrailerSize && size < kLargeFile) {
    auto view = std::make_unique<platform::FileView>(file, 0, static_cast<size_t>(size));
    if (const uint8_t* bytes = view->data()) {
      const uint8_t* trailer = bytes + size - kTrailerSize;
      const bool passed = trailer[0] == kTrailerMarker &&
                          Crc32(0, bytes, static_cast<size_t>(size - kTrailerSize)) == GetU32(trailer + 1);
      if (passed && kept != nullptr) *kept = std::move(view);
      return passed;
    }
  }
  const std::optional<uint32_t> stored = StoredCrc(file, size);
  return stored && CrcOfPrefix(file, size - kTrailerSize) == *stored;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadDocumentStream(platform::File& file, const DocEntry& entry) {
  if (!StreamInside(entry, file.Size())) return std::nullopt;
  std::vector<uint8_t> stream(entry.length);
  file.Seek(entry.offset);
  file.ReadExact(stream.data(), stream.size());
  return stream;
}

std::optional<std::span<const uint8_t>> DocumentStreamIn(std::span<const uint8_t> whole, const DocEntry& entry) {
  if (!StreamInside(entry, static_cast<int64_t>(whole.size()))) return std::nullopt;
  return whole.subspan(entry.offset, entry.length);
}

bool CheckIntegrity(platform::File& file) {
  return CheckFile(file, nullptr);
}

bool CheckIntegrity(const std::string& path) {
  platform::File file(path, platform::File::Mode::kRead);
  return CheckIntegrity(file);
}

IntegrityCheck::IntegrityCheck(std::string path) : path_(std::move(path)) {
  std::optional<platform::IoError> failure;
  file_ = platform::File(path_, platform::File::Mode::kRead, failure);
}

IntegrityCheck::IntegrityCheck(std::string path, platform::File file)
    : path_(std::move(path)), file_(std::move(file)) {}

bool IntegrityCheck::Passed() {
  if (!file_.is_open()) return CheckIntegrity(path_);  // raises what opening it raises
  return CheckFile(file_, &contents_);
}

platform::File IntegrityCheck::TakeFile() {
  return std::move(file_);
}

std::unique_ptr<platform::FileView> IntegrityCheck::TakeContents() {
  return std::move(contents_);
}

}  // namespace scv::core
