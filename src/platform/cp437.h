// The PC text-mode character set: every byte 0-255 has a glyph, the control codes and 127 included.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scv::platform {

// The glyph of each byte. Byte 0 has none (U+0000): it shows as a blank. Every glyph lies in the Basic
// Multilingual Plane: 16 bits a glyph keep the table at half the size in every viewer image.
extern const std::array<char16_t, 256> kCp437ToUnicode;

inline char32_t Cp437ToUnicode(uint8_t byte) {
  return kCp437ToUnicode[byte];
}

// The byte whose glyph is `code_point`; nothing for a character the set does not have.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// UTF-8 of one code point (nothing for a value beyond Unicode or a surrogate).
std::string EncodeUtf8(char32_t code_point);

// The character that `bytes` start with and how many bytes it takes. Length 0 when they do not start
// with well-formed UTF-8: a stray continuation byte, a sequence cut short, an overlong form, a surrogate,
// a value beyond Unicode, or no bytes at all.
struct Utf8Char {
  char32_t code_point = 0;
  size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view bytes);
// UTF-8 of the glyphs of a line of bytes, byte 0 as a blank: what the screen shows.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace scv::platform
