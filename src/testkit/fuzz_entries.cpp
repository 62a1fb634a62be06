/*
 * Feeds raw bytes to the text, database and key decoding code and traps when a result breaks a
 * promise, so a wrong answer ends the process just as a crash does. The leading bytes of an input
 * choose the settings and the rest is the payload; inputs too short for those leading bytes return
 * at once. The readers that need a file get the payload through a ScratchFile, which has to be
 * filled before its path is opened and has to outlive the reading.
 */
#include "testkit/fuzz_entries.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "platform/io_error.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"

namespace scv::testkit {

using namespace core;

ScratchFile::ScratchFile() {
  fd_ = ::memfd_create("scv-scratch", MFD_CLOEXEC);
  if (fd_ < 0) platform::RaiseErrno(errno, platform::IoDirection::kWrite, "memfd_create");
  // The path leads to the memory file through this process's descriptor table, so it is good only
  // while fd_ stays open.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ScratchFile::Set(std::span<const uint8_t> bytes) {
  // Emptying first keeps the tail of a longer earlier input from surviving behind a shorter one.
  if (::ftruncate(fd_, 0) != 0) platform::RaiseErrno(errno, platform::IoDirection::kWrite, "truncate " + path_);
  size_t done = 0;
  while (done < bytes.size()) {
    // pwrite may take fewer bytes than asked, hence the loop; its explicit offset leaves the
    // descriptor's own position alone.
    ssize_t w = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (w < 0) platform::RaiseErrno(errno, platform::IoDirection::kWrite, "write " + path_);
    done += static_cast<size_t>(w);
  }
}

void FuzzExpandLines(const uint8_t* data, size_t size) {
  if (size < 16) return;
  CodeTable table;
  std::copy(data, data + 15, table.begin());
  static const int kLimits[] = {kMaxLines, 19, 1, 0};
  // A byte of 6 gives 6 % 4 = 2 and so a limit of one line; the small limits, zero included,
  // exercise the stop at a full buffer.
  const int max_lines = kLimits[data[15] % 4];
  auto lines = std::make_unique<LineBuffer>();
  const int count = ExpandLines(data + 16, size - 16, table, *lines, max_lines);
  if (count < 0 || count > max_lines) __builtin_trap();
  for (int n = 1; n <= count; ++n) {
    if (lines->Line(n).size() > static_cast<size_t>(kMaxSlotChars)) __builtin_trap();
  }
}

void FuzzExeTextReader(const uint8_t* data, size_t size) {
  if (size < 3) return;
  ScratchFile scratch;
  const bool hypertext = data[0] & 1;
  // Low byte first: 0x34 then 0x12 gives 0x1234.
  const uint32_t image_length = static_cast<uint32_t>(data[1] | data[2] << 8);
  scratch.Set({data + 3, size - 3});
  platform::File file(scratch.path(), platform::File::Mode::kRead);
  std::string error;
  auto contents = ReadExeText(file, image_length, hypertext, &error);
  if (contents) {
    auto lines = std::make_unique<LineBuffer>();
    for (const auto& doc : contents->docs) {
      auto stream = ReadDocumentStream(file, doc);
      if (!stream) __builtin_trap();  // ReadExeText promised every stream lies inside the file
      ExpandLines(stream->data(), stream->size(), doc.table, *lines);
    }
  } else if (error.empty()) {
    // A refusal has to come with a message.
    __builtin_trap();
  }
  CheckIntegrity(file);
}

void FuzzHyperTextReader(const uint8_t* data, size_t size) {
  if (size < 2) return;
  ScratchFile scratch;
  const bool as_block = data[0] & 1;
  const int64_t block_offset = as_block ? data[1] : 0;
  scratch.Set({data + 2, size - 2});
  std::optional<EntryIndex> index;
  if (as_block) {
    platform::File file(scratch.path(), platform::File::Mode::kRead);
    std::string error;
    // The last argument is the file size less 5, which is negative when the payload is shorter
    // than five bytes.
    index = ReadHyperTextBlock(file, block_offset, file.Size() - 5, &error);
    if (!index && error.empty()) __builtin_trap();
  } else {
    index = ReadEntryIndex(scratch.path(), [](const std::string&) {});
  }
  if (!index) return;
  platform::File file(scratch.path(), platform::File::Mode::kRead);
  auto lines = std::make_unique<EntryLines>();
  // Entries count from 1, and one buffer serves them all, so each text is read over what the one
  // before left.
  for (int k = 1; k <= static_cast<int>(index->records.size()); ++k) {
    const int decoded = ReadEntryText(file, *index, k, *lines);
    if (decoded < 0 || decoded > kEntrySlots) __builtin_trap();
  }
  FindButton(index->records, "WORD");
}

void FuzzKeyDecoder(const uint8_t* data, size_t size) {
  if (size < 1) return;
  // A control byte of 0x83 gives pieces of 3 + 1 = 4 bytes and turns timeouts on; the added one
  // keeps the loop from standing still.
  const size_t piece = (data[0] & 0x0F) + 1;
  const bool time_out = data[0] & 0x80;
  platform::KeyDecoder decoder;
  for (size_t at = 1; at < size; at += piece) {
    decoder.Feed(data + at, std::min(piece, size - at));
    if (time_out && decoder.Waiting()) {
      decoder.Timeout();
      if (decoder.Waiting()) __builtin_trap();  // a timeout decides whatever was waiting
    }
    while (std::optional<int> key = decoder.Next()) {
      // Codes from 0 to 511 pass, and besides them just kHighChar plus 128 to 255.
      const bool typed_high = *key >= platform::kHighChar + 128 && *key <= platform::kHighChar + 255;
      if (!typed_high && (*key < 0 || *key >= 512)) __builtin_trap();
    }
  }
}

}  // namespace scv::testkit
