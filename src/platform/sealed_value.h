// A 4-byte constant that the build writes into a finished program file: the sealing tool (tools/seal)
// finds the marker in the file and stores the value in the 4 bytes after it, little-endian. `volatile`
// keeps the compiler from folding the placeholder 0 into the code.
#pragma once

#include <cstdint>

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

}  // namespace scv::platform
