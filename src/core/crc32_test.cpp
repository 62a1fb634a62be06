#include "core/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace scv::core {

// How the tests name each way.
void PrintTo(Crc32Way way, std::ostream* out) {
  switch (way) {
    case Crc32Way::kTable: *out << "Table"; break;
    case Crc32Way::kFold128: *out << "Fold128"; break;
    case Crc32Way::kFold256: *out << "Fold256"; break;
  }
}

namespace {

// Random bytes, the same on every run; a few more than asked, so that a start may be moved along.
const std::vector<uint8_t>& Bytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out((5 << 20) + 64);
    std::mt19937 random(20240101);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
  }();
  return bytes;
}

uint32_t Zlib(uint32_t crc, const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32_z(crc, p, n));
}

class Crc32WayTest : public ::testing::TestWithParam<Crc32Way> {
 protected:
  void SetUp() override {
    if (!Crc32Runs(GetParam())) GTEST_SKIP() << "this processor cannot take that way";
  }
  uint32_t Ours(uint32_t crc, const uint8_t* p, size_t n) const { return Crc32By(GetParam(), crc, p, n); }
};

// Every short length from several starts, so that each way's head, its blocks abreast and the bytes
// after them meet every remainder; from a running value too, as the pieces of a file are taken.
TEST_P(Crc32WayTest, EveryShortLengthAtSeveralAlignmentsMatchesZlib) {
  const uint8_t* base = Bytes().data();
  for (const size_t start : {0, 1, 7, 16, 33})
    for (const uint32_t before : {0u, 0x9E3779B9u})
      for (size_t n = 0; n <= 4096; ++n)
        ASSERT_EQ(Ours(before, base + start, n), Zlib(before, base + start, n))
            << "length " << n << ", start " << start << ", value before " << before;
}

// Large lengths, some a byte either side of a whole number of the widest step (256 bytes).
TEST_P(Crc32WayTest, LargeLengthsMatchZlib) {
  const uint8_t* base = Bytes().data();
  for (const size_t n : {(1u << 20) - 1, 1u << 20, (1u << 20) + 1, (1u << 20) + 143, (3u << 20) + 77, 5u << 20})
    EXPECT_EQ(Ours(0, base + 3, n), Zlib(0, base + 3, n)) << "length " << n;
}

// A file's value taken in uneven pieces, small and large, is the value of the whole.
TEST_P(Crc32WayTest, UnevenPiecesGiveTheValueOfTheWhole) {
  const std::vector<uint8_t>& bytes = Bytes();
  std::mt19937 random(7);
  uint32_t crc = 0;
  size_t at = 0;
  for (int i = 0; at < bytes.size(); ++i) {
    const size_t most = i % 4 == 0 ? 300000 : 700;
    const size_t n = std::min(bytes.size() - at, static_cast<size_t>(random() % most));
    crc = Ours(crc, bytes.data() + at, n);
    at += n;
  }
  EXPECT_EQ(crc, Zlib(0, bytes.data(), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Ways, Crc32WayTest,
                         ::testing::Values(Crc32Way::kTable, Crc32Way::kFold128, Crc32Way::kFold256),
                         [](const ::testing::TestParamInfo<Crc32Way>& info) {
                           return ::testing::PrintToString(info.param);
                         });

// The way chosen for this processor, and the value every CRC-32 of this kind gives "123456789".
TEST(Crc32Test, ChosenWayGivesTheStandardCheckValue) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  const std::vector<uint8_t>& bytes = Bytes();
  EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), Zlib(0, bytes.data(), bytes.size()));
}

// The ways are found by trying their instructions: every one the system says this processor has runs.
// (The other way round need not hold: a virtual machine may hide what its processor runs.)
TEST(Crc32Test, EveryWayTheProcessorHasIsFound) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
  }
  auto has = [&line](const char* flag) {
    return (line + " ").find(std::string(" ") + flag + " ") != std::string::npos;
  };
  ASSERT_TRUE(has("sse2")) << line;
  EXPECT_TRUE(Crc32Runs(Crc32Way::kTable));
  EXPECT_TRUE(!has("pclmulqdq") || Crc32Runs(Crc32Way::kFold128));
  EXPECT_TRUE(!(has("vpclmulqdq") && has("avx2")) || Crc32Runs(Crc32Way::kFold256));
}

}  // namespace
}  // namespace scv::core
