// A 4-byte constant that the build writes into a finished program file: the sealing tool (tools/seal)
// finds the marker in the file and stores the value in the 4 bytes after it, little-endian. `volatile`
// keeps the compiler from folding the placeholder 0 into the code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace scv::platform {

inline constexpr int kSealMarkerSize = 12;

struct SealedValue {
  char marker[kSealMarkerSize];
  uint32_t value;
};

// The markers. Each occurs exactly once in the image that carries it.
inline constexpr char kSealOwnImageLength[kSealMarkerSize] = {'#', 'S', 'C', 'V', 'S', 'E',
                                                              'A', 'L', 'O', 'W', 'N', '#'};
inline constexpr char kSealPlainStart[kSealMarkerSize] = {'#', 'S', 'C', 'V', 'S', 'E', 'A', 'L', 'P', 'S', 'T', '#'};
inline constexpr char kSealPlainLength[kSealMarkerSize] = {'#', 'S', 'C', 'V', 'S', 'E', 'A', 'L', 'P', 'L', 'N', '#'};

inline uint32_t SealedRead(const volatile SealedValue& slot) {
  return slot.value;
}

// For the build's tools, which seal program files and read them back: where the 4-byte value of the
// slot headed by `marker` lies in a program file's bytes; nothing unless the marker occurs exactly
// once with its four bytes behind it. (A program that calls this carries the marker itself, so no
// sealed program does.)
inline std::optional<size_t> FindSealedSlot(std::span<const uint8_t> file, const char (&marker)[kSealMarkerSize]) {
  const size_t n = kSealMarkerSize;
  std::optional<size_t> found;
  for (size_t i = 0; i + n + 4 <= file.size(); ++i) {
    if (std::memcmp(file.data() + i, marker, n) != 0) continue;
    if (found) return std::nullopt;
    found = i + n;
  }
  return found;
}

}  // namespace scv::platform
