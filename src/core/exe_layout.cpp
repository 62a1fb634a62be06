#include "core/exe_layout.h"

#include <pthread.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include "core/line_buffer.h"
#include "platform/io_error.h"
#include "platform/little_endian.h"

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

// The CRC-32 of a large file's first bytes, in chunks that helper threads (made at once) and, from
// Finish on, the calling thread take in turn, so that a helper that is slow to start (a thread takes
// tens of microseconds to make and as long again to be given a processor) only does less. Each chunk is
// read through one small buffer on its thread's stack, which stays in the first-level cache (a buffer
// from the heap would make the C library set up a memory arena for each thread first); the chunks' CRCs
// are joined in order at the end.
class ChunkedCrc {
 public:
  ChunkedCrc(const platform::File& file, int64_t length)
      : file_(file), length_(length), chunks_(static_cast<int>((length + kChunk - 1) / kChunk)), crcs_(chunks_) {
    int processors = 1;
    cpu_set_t cpus;
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) processors = CPU_COUNT(&cpus);
    const int helpers = std::clamp(std::min(processors - 1, chunks_ - 1), 0, kMaxHelpers);
    // Made here one after another: a helper that makes helpers itself comes to its own work later, and
    // they later still.
    pthread_attr_t attr;
    const bool have_attr = ::pthread_attr_init(&attr) == 0;
    if (have_attr) ::pthread_attr_setstacksize(&attr, kBuffer + (64 << 10));
    for (int i = 0; i <= helpers; ++i) workers_[i].crc = this;
    for (int i = 1; i <= helpers; ++i) {
      Worker& w = workers_[i];
      w.started = ::pthread_create(&w.thread, have_attr ? &attr : nullptr, Helper, &w) == 0;
    }
    if (have_attr) ::pthread_attr_destroy(&attr);
  }
  // Not finished: the helpers stop after the chunk in hand.
  ~ChunkedCrc() {
    next_ = chunks_;
    Join();
  }
  ChunkedCrc(const ChunkedCrc&) = delete;
  ChunkedCrc& operator=(const ChunkedCrc&) = delete;

  // The CRC, the calling thread taking chunks too; a read that failed is raised.
  uint32_t Finish() {
    Work(workers_[0].failure);
    Join();
    for (const Worker& w : workers_)
      if (w.failure) platform::Raise(*w.failure);
    uLong crc = crcs_[0];
    const uLong op = crc32_combine_gen(static_cast<z_off_t>(kChunk));
    for (int i = 1; i < chunks_; ++i) {
      crc = i < chunks_ - 1
                ? crc32_combine_op(crc, crcs_[static_cast<size_t>(i)], op)
                : crc32_combine(crc, crcs_[static_cast<size_t>(i)], static_cast<z_off_t>(ChunkEnd(i) - i * kChunk));
    }
    return static_cast<uint32_t>(crc);
  }

 private:
  static constexpr int64_t kChunk = 256 << 10;
  static constexpr size_t kBuffer = 16 << 10;
  static constexpr int kMaxHelpers = 7;

  int64_t ChunkEnd(int i) const { return std::min(length_, (i + 1) * kChunk); }

  static void* Helper(void* worker) {
    Worker& w = *static_cast<Worker*>(worker);
    w.crc->Work(w.failure);
    return nullptr;
  }

  void Join() {
    for (Worker& w : workers_) {
      if (w.started) ::pthread_join(w.thread, nullptr);
      w.started = false;
    }
  }

  // Takes chunks until none is left, or a read fails (which ends the others' turns too).
  void Work(std::optional<platform::IoError>& failure) {
    alignas(64) uint8_t buffer[kBuffer];
    for (int i = next_.fetch_add(1); i < chunks_; i = next_.fetch_add(1)) {
      uLong crc = crc32(0L, Z_NULL, 0);
      for (int64_t at = i * kChunk, end = ChunkEnd(i); at < end;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(end - at, static_cast<int64_t>(kBuffer)));
        failure = file_.TryReadExactAt(buffer, want, at);
        if (failure) {
          next_ = chunks_;
          return;
        }
        crc = crc32_z(crc, buffer, want);
        at += static_cast<int64_t>(want);
      }
      crcs_[static_cast<size_t>(i)] = crc;
    }
  }

  // [0] is the calling thread.
  struct Worker {
    ChunkedCrc* crc = nullptr;
    pthread_t thread{};
    bool started = false;
    std::optional<platform::IoError> failure;
  };

  const platform::File& file_;
  const int64_t length_;
  const int chunks_;
  std::vector<uLong> crcs_;
  std::atomic<int> next_{0};
  Worker workers_[kMaxHelpers + 1];
};

namespace {

// From this length on, a file's CRC is worked out in chunks on several processors; below it a helper
// thread costs more than it saves.
constexpr int64_t kLargeFile = 1 << 20;

// CRC-32 of the first `length` bytes of an open file, at memory speed: a small file mapped (one call,
// no copy), a large one read in chunks side by side on several processors. Mapping does not pay for a
// large file: its page faults cost as much as a copy, and the pages would count towards the memory the
// program takes.
uint32_t CrcOfPrefix(platform::File& f, int64_t length) {
  if (length < kLargeFile) {
    platform::FileView view(f, 0, static_cast<size_t>(length));
    if (view.data() != nullptr || length == 0)
      return static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), view.data(), view.size()));
  }
  return ChunkedCrc(f, length).Finish();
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
  b[63] = entry.text_color;
  b[64] = entry.background_color;
  b[65] = entry.bar_text_color;
  b[66] = entry.bar_background_color;
  return b;
}

DocEntry DecodeDocEntry(const uint8_t* b) {
  DocEntry e;
  e.menu_pick = GetString(b, kPickWidth);
  std::copy(b + 41, b + 56, e.table.begin());
  e.offset = GetU32(b + 56);
  e.length = GetU16(b + 60);
  e.print_flag = b[62];
  e.text_color = b[63];
  e.background_color = b[64];
  e.bar_text_color = b[65];
  e.bar_background_color = b[66];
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

std::optional<std::vector<DocEntry>> WriteExeTextFile(const std::string& out_path, const ExeTextInput& input,
                                                      const Report& report) {
  const int n = static_cast<int>(input.documents.size());
  if (n < 1 || n > kMaxDocuments) {
    report("An executable text file holds 1 to 250 documents.");
    return std::nullopt;
  }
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

  // The new file takes the old one's place only at Commit: a refusal or an I/O error part way leaves
  // whatever was there before.
  platform::ReplacingFile out(out_path, 0755);
  platform::File& f = out.file();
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
  out.Commit();
  return entries;
}

std::optional<ExeTextContents> ReadExeText(platform::File& file, uint32_t own_image_length, bool hypertext_variant,
                                           std::string* error) {
  const int64_t size = file.Size();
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
  file.Seek(pos);
  file.ReadExact(head, static_cast<size_t>(fixed));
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
    file.ReadExact(b, sizeof b);
    c.docs.push_back(DecodeDocEntry(b));
    pos += kDocEntrySize;
  } else {
    if (pos + 4 + kMenuHeaderSize > content_end) {
      Fail(error, "the menu header lies past the end of the file");
      return std::nullopt;
    }
    uint8_t b[4 + kMenuHeaderSize];
    file.ReadExact(b, sizeof b);
    c.doc_table_offset = GetU32(b);
    c.menu = DecodeMenuHeader(b + 4);
    pos += static_cast<int64_t>(sizeof b);
    const int64_t table_bytes = static_cast<int64_t>(c.doc_count) * kDocEntrySize;
    if (c.doc_table_offset < pos || c.doc_table_offset + table_bytes > content_end) {
      Fail(error, "the document table lies outside the file");
      return std::nullopt;
    }
    std::vector<uint8_t> table(static_cast<size_t>(table_bytes));
    file.Seek(c.doc_table_offset);
    file.ReadExact(table.data(), table.size());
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

std::optional<std::vector<uint8_t>> ReadDocumentStream(platform::File& file, const DocEntry& entry) {
  const int64_t content_end = file.Size() - kTrailerSize;
  if (entry.length > kMaxStreamBytes || static_cast<int64_t>(entry.offset) + entry.length > content_end)
    return std::nullopt;
  std::vector<uint8_t> stream(entry.length);
  file.Seek(entry.offset);
  file.ReadExact(stream.data(), stream.size());
  return stream;
}

bool CheckIntegrity(platform::File& file) {
  const int64_t size = file.Size();
  const std::optional<uint32_t> stored = StoredCrc(file, size);
  return stored && CrcOfPrefix(file, size - kTrailerSize) == *stored;
}

bool CheckIntegrity(const std::string& path) {
  platform::File file(path, platform::File::Mode::kRead);
  return CheckIntegrity(file);
}

IntegrityCheck::IntegrityCheck(std::string path) : path_(std::move(path)) {
  std::optional<platform::IoError> failure;
  file_ = platform::File(path_, platform::File::Mode::kRead, failure);
  if (failure) return;
  const std::optional<int64_t> size = file_.TrySize();
  if (size && *size - kTrailerSize >= kLargeFile) {
    size_ = *size;
    crc_ = std::make_unique<ChunkedCrc>(file_, size_ - kTrailerSize);
  }
}

IntegrityCheck::~IntegrityCheck() = default;

bool IntegrityCheck::Passed() {
  if (!file_.is_open()) return CheckIntegrity(path_);  // raises what opening it raises
  const int64_t size = file_.Size();
  const std::optional<uint32_t> stored = StoredCrc(file_, size);
  if (!stored) return false;
  if (crc_ && size == size_) return crc_->Finish() == *stored;
  crc_.reset();  // the file grew or shrank meanwhile
  return CrcOfPrefix(file_, size - kTrailerSize) == *stored;
}

platform::File IntegrityCheck::TakeFile() {
  crc_.reset();
  return std::move(file_);
}

}  // namespace scv::core
