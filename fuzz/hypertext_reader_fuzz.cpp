// The readers of a HyperText database, as a .HYP file and as the block inside an executable text file:
// an index read is one whose every entry decodes into the slots there are; a refusal says why.
// Input: one flag byte (bit 0: read as a block, at the offset in the next byte), then the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/hypertext_database.h"
#include "fuzz_support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scv;
  using namespace scv::core;
  if (size < 2) return 0;
  fuzz::ScratchFile scratch;
  const bool as_block = data[0] & 1;
  const int64_t block_offset = as_block ? data[1] : 0;
  scratch.Set({data + 2, size - 2});
  std::optional<EntryIndex> index;
  if (as_block) {
    platform::File file(scratch.path(), platform::File::Mode::kRead);
    std::string error;
    index = ReadHyperTextBlock(file, block_offset, file.Size() - 5, &error);
    if (!index && error.empty()) fuzz::Broken("refused without a reason");
  } else {
    index = ReadEntryIndex(scratch.path(), [](const std::string&) {});
  }
  if (!index) return 0;
  platform::File file(scratch.path(), platform::File::Mode::kRead);
  auto lines = std::make_unique<EntryLines>();
  for (int k = 1; k <= static_cast<int>(index->records.size()); ++k) {
    const int decoded = ReadEntryText(file, *index, k, *lines);
    if (decoded < 0 || decoded > kEntrySlots) fuzz::Broken("entry decoded into more slots than there are");
  }
  FindButton(index->records, "WORD");
  return 0;
}
