// How much memory the program could still take in one piece: the checks before a large job compare it
// with the amounts they need.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace scv::platform {

// The smaller of what the system has available and what the process's address-space and data limits
// still leave it.
uint64_t LargestFreeBlock();

// The parts LargestFreeBlock is made of, for tests.
struct MemoryFacts {
  std::optional<uint64_t> available;   // MemAvailable
  std::optional<uint64_t> as_limit;    // RLIMIT_AS; nothing when unlimited
  std::optional<uint64_t> data_limit;  // RLIMIT_DATA; nothing when unlimited
  uint64_t address_space_used = 0;     // the process's virtual size
  uint64_t data_used = 0;              // its data and stack
};
uint64_t LargestFreeBlockOf(const MemoryFacts& facts);
// The MemAvailable figure of a /proc/meminfo text, in bytes.
std::optional<uint64_t> ParseMemAvailable(std::string_view meminfo);

}  // namespace scv::platform
