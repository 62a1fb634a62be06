// libFuzzer target; the work is in the entry point so that the unit tests can replay the corpus.
#include <cstddef>
#include <cstdint>

#include "core/hypertext_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scv::core::FuzzHyperTextReader(data, size);
  return 0;
}
