#include "platform/ascii.h"

#include <gtest/gtest.h>

#include "platform/little_endian.h"

namespace scv::platform {
namespace {

TEST(Ascii, OnlyAToZFold) {
  EXPECT_EQ(AsciiUpper("az AZ 09 `{@[ \x81\xE1"), "AZ AZ 09 `{@[ \x81\xE1");  // ü and ß stay as they are
  EXPECT_TRUE(EqualIgnoringAsciiCase("Guide.EXE", "gUIDE.exe"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("guide", "guides"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("\x81", "\x9A"));  // ü and Ü are different bytes
}

TEST(LittleEndian, LeastSignificantByteFirst) {
  uint8_t b[6] = {};
  PutU16(b, 0x1234);
  PutU32(b + 2, 0x89ABCDEF);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  EXPECT_EQ(b[2], 0xEF);
  EXPECT_EQ(b[5], 0x89);
  EXPECT_EQ(GetU16(b), 0x1234);
  EXPECT_EQ(GetU32(b + 2), 0x89ABCDEFu);
}

}  // namespace
}  // namespace scv::platform
