// The terminal's bytes, split into reads of any size and with timeouts between them: every key decoded
// is a key code the screens know, and a timeout decides whatever was waiting.
// Input: one control byte (low four bits: the size of each read less one; bit 7: a timeout after each
// read that leaves a sequence waiting), then the bytes a terminal sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_support.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scv;
  if (size < 1) return 0;
  const size_t piece = (data[0] & 0x0F) + 1;
  const bool time_out = data[0] & 0x80;
  platform::KeyDecoder decoder;
  for (size_t at = 1; at < size; at += piece) {
    decoder.Feed(data + at, std::min(piece, size - at));
    if (time_out && decoder.Waiting()) {
      decoder.Timeout();
      if (decoder.Waiting()) fuzz::Broken("a timeout left a sequence waiting");
    }
    while (std::optional<int> key = decoder.Next()) {
      const bool typed_high = *key >= platform::kHighChar + 128 && *key <= platform::kHighChar + 255;
      if (!typed_high && (*key < 0 || *key >= 512)) fuzz::Broken("a key code no screen knows");
    }
  }
  return 0;
}
