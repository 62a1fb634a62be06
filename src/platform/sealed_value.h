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

// Whether the 12 bytes at `at` are the marker whose last four characters are `kind` ("OWN#", "PST#",
// "PLN#"). A program that looks for slots must not carry a marker whole: the sealing tool wants each
// marker exactly once in the image it seals, and that is the slot. So the marker is matched in two
// pieces, each a separate literal.
inline bool IsSealMarker(const uint8_t* at, const char (&kind)[5]) {
  return std::memcmp(at, "#SCVSEAL", 8) == 0 && std::memcmp(at + 8, kind, 4) == 0;
}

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
