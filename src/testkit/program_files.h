// Program files for the self-verification tests: bytes with a good integrity trailer and a damaged copy.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/exe_layout.h"

namespace scv::testkit {

// Appends the integrity trailer of the bytes so far.
inline void AppendTrailer(std::vector<uint8_t>& bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
  auto trailer = core::MakeTrailer(static_cast<uint32_t>(crc));
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
}

// Some program-like bytes followed by their own integrity trailer.
inline std::vector<uint8_t> SealedBytes() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<uint8_t>((i * 37 + 11) & 0xFF));
  AppendTrailer(bytes);
  return bytes;
}

inline std::vector<uint8_t> DamagedBytes() {
  std::vector<uint8_t> bytes = SealedBytes();
  bytes[1234] ^= 0x01;
  return bytes;
}

}  // namespace scv::testkit
