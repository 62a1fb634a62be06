// The file check against the viewer's own readers: the input, sealed with a good integrity value (a
// damage the check has to find by the layout alone), is either refused with a reason or, when it passes
// as an executable text file, read by the viewer's bounded readers without a refusal.
// Input: one flag byte (bit 0: seal the rest; otherwise checked as it is), then the file.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "fuzz_support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scv;
  using namespace scv::core;
  if (size < 1) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] & 1) {
    const auto crc = static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    const auto trailer = MakeTrailer(crc);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  }
  const FileVerdict v = VerifyBytes(bytes);
  if (!v.problem.empty() || v.kind != FileKind::kExecutableText) {
    if (v.problem.empty() && v.kind == FileKind::kUnknown) fuzz::Broken("an unknown file passed");
    return 0;
  }
  fuzz::ScratchFile scratch;
  scratch.Set(bytes);
  platform::File file(scratch.path(), platform::File::Mode::kRead);
  std::string error;
  const std::optional<ExeTextShape> shape = IdentifyExeText(file, &error);
  if (!shape) fuzz::Broken("a file that passed is not identified");
  const std::optional<ExeTextContents> contents = ReadExeText(file, shape->own_image_length, shape->hypertext, &error);
  if (!contents) {
    std::fprintf(stderr, "%s\n", error.c_str());
    fuzz::Broken("the viewer refuses a file that passed the check");
  }
  auto lines = std::make_unique<LineBuffer>();
  for (const DocEntry& doc : contents->docs) {
    const std::optional<std::vector<uint8_t>> stream = ReadDocumentStream(file, doc);
    if (!stream) fuzz::Broken("a document of a file that passed lies outside it");
    ExpandLines(stream->data(), stream->size(), doc.table, *lines);
  }
  if (shape->hypertext && !ReadHyperTextBlock(file, contents->hypertext_offset,
                                              static_cast<int64_t>(bytes.size()) - kTrailerSize, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    fuzz::Broken("the viewer refuses the HyperText block of a file that passed the check");
  }
  if (!CheckIntegrity(file)) fuzz::Broken("a file that passed fails the integrity check");
  return 0;
}
