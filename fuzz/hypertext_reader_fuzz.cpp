// libFuzzer target; the work is in the entry point so that the unit tests can replay the corpus.
#include <cstddef>
#include <cstdint>

#include "testkit/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scv::testkit::FuzzHyperTextReader(data, size);
  return 0;
}
