/*
 * Pins the glyph table at chosen bytes, takes all 256 bytes to their glyphs and back, then checks
 * the UTF-8 made from them.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace scv::platform {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct {
    uint8_t byte;
    char32_t glyph;
  } const cases[] = {{1, U'☺'},   {3, U'♥'},   {8, U'◘'},   {10, U'◙'},  {26, U'→'},      {27, U'←'},  {31, U'▼'},
                     {'A', U'A'}, {127, U'⌂'}, {128, U'Ç'}, {176, U'░'}, {196, U'─'},     {201, U'╔'}, {219, U'█'},
                     {225, U'ß'}, {249, U'∙'}, {250, U'·'}, {254, U'■'}, {255, U'\u00A0'}};
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(b));
    // Two bytes sharing a glyph would leave the way back ambiguous.
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of " << b << " is not unique";
    auto back = UnicodeToCp437(glyph);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  // Byte 10 shows as ◙, so the newline character itself is no glyph.
  EXPECT_FALSE(UnicodeToCp437(U'\n').has_value());
}

TEST(Cp437, Utf8OfALine) {
  // The explicit length 6 keeps the final zero byte, which becomes the trailing blank.
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\x01 A\xc9\xcd\x00", 6)), "☺ A╔═ ");
  EXPECT_EQ(EncodeUtf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(EncodeUtf8(0xD800), "");
}

}  // namespace
}  // namespace scv::platform
