// Text files written by Linux tools come in UTF-8; the programs hold text as code page 437 bytes. These
// turn one into the other: a file is taken as UTF-8 when it is valid UTF-8 and holds a byte above 127
// (anything else is read as code page 437, as it always was).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scv::core {

// Valid UTF-8 holding at least one byte above 127. A leading byte-order mark counts.
bool IsUtf8Text(std::string_view bytes);

struct Utf8Conversion {
  std::string text;  // code page 437 bytes
  bool ok = true;
  bool byte_order_mark = false;  // the input began with one; it is not part of text
  // Where conversion stopped when !ok: the 1-based line and column (in characters) of the first
  // character that code page 437 has no form for, and that character.
  int line = 0, column = 0;
  char32_t code_point = 0;
  // Stopped at a character that does have a form, but one the caller refused (see Utf8ToCp437).
  bool refused_byte = false;
};

// UTF-8 to code page 437: characters below 128 stay as they are, any other becomes the byte whose glyph
// it is (the glyphs of 1-31 and 127 included: a bullet becomes 7), or an obvious near equivalent
// (curly quotes, dashes, an ellipsis, typographic spaces; invisible characters such as zero-width spaces
// go); a character with neither stops the conversion.
// The input must be valid UTF-8 (IsUtf8Text). A character whose form is `refuse` (a byte the caller
// cannot hold as text) also stops the conversion.
Utf8Conversion Utf8ToCp437(std::string_view bytes, std::optional<unsigned char> refuse = std::nullopt);

// What an author means by a typographic character that code page 437 lacks ("'" for a curly quote, ""
// for a zero-width space), as Utf8ToCp437 puts it; nullptr for a character with no near equivalent.
const char* NearEquivalent(char32_t code_point);

// The message for a conversion that stopped: names the file, the line and the column.
std::string Utf8ConversionMessage(const std::string& name, const Utf8Conversion& conversion);

// True for the bytes that stay themselves when code page 437 text is written back as UTF-8: the null
// byte, tab, form feed and carriage return, which are layout rather than glyphs, and everything below 128
// that is not a control code. Every other byte is written as its glyph.
constexpr bool KeptAsByteInUtf8(unsigned char byte) {
  return (byte >= 32 && byte < 127) || byte == 0 || byte == 9 || byte == 10 || byte == 12 || byte == 13;
}

// Code page 437 text written as UTF-8, the way back from Utf8ToCp437.
std::string Cp437ToUtf8Text(std::string_view bytes);
// How many bytes Cp437ToUtf8Text makes of one byte.
int Utf8Length(unsigned char byte);

}  // namespace scv::core
