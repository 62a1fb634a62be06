// The viewer's reading of an executable text file: the bounded reader either refuses with a reason or
// promises streams that lie inside the file; each is expanded, and the integrity value is checked.
// Input: one flag byte (bit 0: HyperText variant), two bytes of OwnImageLength, then the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/exe_layout.h"
#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "fuzz_support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scv;
  using namespace scv::core;
  if (size < 3) return 0;
  fuzz::ScratchFile scratch;
  const bool hypertext = data[0] & 1;
  const uint32_t image_length = static_cast<uint32_t>(data[1] | data[2] << 8);
  scratch.Set({data + 3, size - 3});
  platform::File file(scratch.path(), platform::File::Mode::kRead);
  std::string error;
  auto contents = ReadExeText(file, image_length, hypertext, &error);
  if (contents) {
    auto lines = std::make_unique<LineBuffer>();
    for (const auto& doc : contents->docs) {
      auto stream = ReadDocumentStream(file, doc);
      if (!stream) fuzz::Broken("a promised stream lies outside the file");
      ExpandLines(stream->data(), stream->size(), doc.table, *lines);
    }
  } else if (error.empty()) {
    fuzz::Broken("refused without a reason");
  }
  CheckIntegrity(file);
  return 0;
}
