// Program files for the self-verification tests: bytes with a good integrity trailer and a damaged copy,
// and sealed images such as the viewers carry.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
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

// A program image as the sealing tool leaves it: an ELF start and its slots (marker kinds such as "OWN#")
// holding their values.
inline std::vector<uint8_t> SealedImage(size_t size, const std::vector<std::pair<std::string, uint32_t>>& slots) {
  std::vector<uint8_t> image(size, 0x90);
  image[0] = 0x7f, image[1] = 'E', image[2] = 'L', image[3] = 'F';
  size_t at = 40;
  for (const auto& [kind, value] : slots) {
    const std::string marker = "#SCVSEAL" + kind;
    std::copy(marker.begin(), marker.end(), image.begin() + static_cast<long>(at));
    for (int i = 0; i < 4; ++i) image[at + 12 + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    at += 24;
  }
  return image;
}
// A viewer image as the sealing tool leaves it: an ELF start and, in its slot, its own length.
inline std::vector<uint8_t> SealedViewerImage(uint32_t size) {
  return SealedImage(size, {{"OWN#", size}});
}

inline std::vector<uint8_t> DamagedBytes() {
  std::vector<uint8_t> bytes = SealedBytes();
  bytes[1234] ^= 0x01;
  return bytes;
}

}  // namespace scv::testkit
