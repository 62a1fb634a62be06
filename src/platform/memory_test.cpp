/*
 * Checks the parser and the choice of the smallest figure on made-up input, then the whole path
 * once on the running system. The middle test keeps changing one MemoryFacts, so every step builds
 * on the facts set before it.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <limits>

namespace scv::platform {
namespace {

TEST(Memory, MemAvailableIsReadInBytes) {
  EXPECT_EQ(ParseMemAvailable("MemTotal:  100 kB\nMemFree:  5 kB\nMemAvailable:    2048 kB\n"), 2048u * 1024);
  EXPECT_FALSE(ParseMemAvailable("MemTotal: 100 kB\n").has_value());
  // A label without digits must give nothing; 0 would mean that no memory is left.
  EXPECT_FALSE(ParseMemAvailable("MemAvailable: kB\n").has_value());
  EXPECT_FALSE(ParseMemAvailable("").has_value());
}

TEST(Memory, TheSmallestOfWhatIsLeftCounts) {
  MemoryFacts facts;
  EXPECT_EQ(LargestFreeBlockOf(facts), static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
  facts.available = 1'000'000;
  EXPECT_EQ(LargestFreeBlockOf(facts), 1'000'000u);
  facts.as_limit = 900'000;
  facts.address_space_used = 850'000;
  // 900,000 - 850,000 leaves less than the 1,000,000 available, so the address-space limit
  // decides.
  EXPECT_EQ(LargestFreeBlockOf(facts), 50'000u);
  facts.data_limit = 100'000;
  facts.data_used = 70'000;
  EXPECT_EQ(LargestFreeBlockOf(facts), 30'000u);
  // A process already past a limit has nothing left, not a wrapped-around figure.
  facts.data_used = 200'000;
  EXPECT_EQ(LargestFreeBlockOf(facts), 0u);
}

TEST(Memory, TheLiveFigureIsPlausible) {
  uint64_t free_bytes = LargestFreeBlock();
  EXPECT_GT(free_bytes, 60'000u);
  EXPECT_LE(free_bytes, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
}

}  // namespace
}  // namespace scv::platform
