/*
 * Pins down what counts as UTF-8, how characters turn into code page 437 bytes, where a conversion
 * stops, and that the way back loses nothing.
 */
#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace scv::core {
namespace {

TEST(Utf8TextTest, WhatCountsAsUtf8) {
  struct Case {
    const char* bytes;
    bool utf8;
  };
  // The malformed cases each break a different rule, and the last but one ends before its third
  // byte.
  const Case cases[] = {
      {"plain ASCII", false},
      {"Caf\xC3\xA9", true},
      {"\xEF\xBB\xBFplain", true},
      {"Caf\x82 in code page 437", false},
      {"\xC0\xAF overlong", false},
      {"\xED\xA0\x80 surrogate", false},
      {"\xF4\x90\x80\x80 past U+10FFFF", false},
      {"cut \xE2\x80", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8Text(c.bytes), c.utf8) << c.bytes;
}

TEST(Utf8TextTest, ToCodePage437WithNearEquivalents) {
  // The byte-order mark is a literal of its own because a hex escape takes every hex digit that
  // follows: joined to "Caf", the last escape would swallow those letters.
  const Utf8Conversion c = Utf8ToCp437(
      "\xEF\xBB\xBF"
      "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\xA2 ok\xE2\x80\xA6\t\xC2\xA0");
  ASSERT_TRUE(c.ok);
  EXPECT_TRUE(c.byte_order_mark);
  EXPECT_EQ(c.text, "Caf\x82 \"quoted\" - \x07 ok...\t\xFF");
}

TEST(Utf8TextTest, TypographicSpacesAndInvisibleCharacters) {
  // The zero-width characters vanish, while the soft hyphen becomes a visible one.
  const Utf8Conversion c = Utf8ToCp437("a\u2009b\u3000c \u200Bso\u00ADft\uFEFF \u201Eit\u2019s\u201C");
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.text, "a b c so-ft \"it's\"");
}

TEST(Utf8TextTest, ACharacterWithoutAFormStopsWithItsPlace) {
  const Utf8Conversion c = Utf8ToCp437("first\nab\xC3\xA9\xE4\xB8\xAD rest");
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.line, 2);
  // The accented letter takes two bytes but one column, so the character after a, b and it stands
  // in column 4; counting bytes would give 5.
  EXPECT_EQ(c.column, 4);
  EXPECT_EQ(c.code_point, U'\x4E2D');
  EXPECT_EQ(Utf8ConversionMessage("notes.txt", c),
            "notes.txt, line 2, column 4: a character the PC character set lacks");
}

TEST(Utf8TextTest, EveryByteComesBackTheSame) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp437ToUtf8Text(all);
  EXPECT_TRUE(IsUtf8Text(utf8));
  const Utf8Conversion back = Utf8ToCp437(utf8);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.text, all);
  // The lengths summed over all 256 bytes must equal the size of the text written from them, which
  // ties Utf8Length to Cp437ToUtf8Text.
  size_t total = 0;
  for (int b = 0; b < 256; ++b) total += static_cast<size_t>(Utf8Length(static_cast<unsigned char>(b)));
  EXPECT_EQ(total, utf8.size());
  // Layout stays bytes; glyphs of control codes are written as glyphs.
  EXPECT_EQ(Cp437ToUtf8Text("\t\f\r\n"), "\t\f\r\n");
  EXPECT_EQ(Cp437ToUtf8Text("\x07\x15"), "\xE2\x80\xA2\xC2\xA7");
}

}  // namespace
}  // namespace scv::core
