/*
 * Converts text between UTF-8 and code page 437 bytes. Going in, each decoded character is tried
 * as ASCII, then as a code page 437 glyph, then in a table of near equivalents, and the first one
 * with no form stops the run with its position. Going out, a table of 256 ready-made strings is
 * indexed by byte. Callers test with IsUtf8Text first, since the inward conversion expects valid
 * UTF-8.
 */
#include "core/utf8_text.h"

#include <array>

#include "platform/cp437.h"

namespace scv::core {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Decodes the character at bytes[i]; returns its length, 0 when the bytes there are not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeOne(std::string_view bytes, size_t i, char32_t& cp) {
  const platform::Utf8Char ch = platform::DecodeUtf8(bytes.substr(i));
  cp = ch.code_point;
  return ch.length;
}

// An empty text means the character is dropped, which differs from having no entry at all.
struct NearEquivalentText {
  char32_t code_point;
  const char* text;
};

// What an author means by the typographic characters that code page 437 lacks.
constexpr NearEquivalentText kNearEquivalents[] = {
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201A, "'"},
    {0x201B, "'"},
    {0x2032, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, "\""},
    {0x201F, "\""},
    {0x2033, "\""},
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2015, "-"},
    {0x2212, "-"},
    {0x2026, "..."},
    {0x2002, " "},
    {0x2003, " "},
    {0x2009, " "},
    {0x200A, " "},
    {0x202F, " "},
    {0x2039, "<"},
    {0x203A, ">"},
    {0x00AD, "-"},
    {0x2122, "TM"},
    {0x00A9, "(C)"},
    {0x00AE, "(R)"},
    {0x20AC, "EUR"},
    {0x00D7, "x"},
    // More typographic spaces, and the invisible characters, which go.
    {0x2004, " "},
    {0x2005, " "},
    {0x2006, " "},
    {0x2007, " "},
    {0x2008, " "},
    {0x205F, " "},
    {0x3000, " "},
    {0x200B, ""},
    {0x200C, ""},
    {0x200D, ""},
    {0x2060, ""},
    {0xFEFF, ""},
};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run. An empty string is
// still a non-null pointer, so Utf8ToCp437 carries on and appends nothing.
const char* NearEquivalent(char32_t code_point) {
  for (const NearEquivalentText& n : kNearEquivalents)
    if (n.code_point == code_point) return n.text;
  return nullptr;
}

bool IsUtf8Text(std::string_view bytes) {
  bool high = false;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const size_t len = DecodeOne(bytes, i, cp);
    if (len == 0) return false;
    high = true;
    i += len;
  }
  return high;
}

Utf8Conversion Utf8ToCp437(std::string_view bytes, std::optional<unsigned char> refuse) {
  Utf8Conversion out;
  if (bytes.starts_with(kByteOrderMark)) {
    // Stripped before counting starts, so the mark takes up no column. The same character further
    // in goes through the table instead: it adds no text but does advance the column.
    out.byte_order_mark = true;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  out.text.reserve(bytes.size());
  int line = 1, column = 1;
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp;
    size_t len = DecodeOne(bytes, i, cp);
    if (len == 0) {  // not UTF-8 after all: keep the byte as it is
      len = 1;
      cp = static_cast<unsigned char>(bytes[i]);
      out.text += bytes[i];
    } else if (cp < 0x80) {
      out.text += static_cast<char>(cp);
    } else if (auto byte = platform::UnicodeToCp437(cp); byte && byte != refuse) {
      out.text += static_cast<char>(*byte);
    } else if (byte) {
      // Here the glyph's byte equals `refuse`. With 234 refused, an omega stops the conversion
      // although it has a form. ASCII characters were taken earlier and are never compared with
      // `refuse`.
      out.ok = false;
      out.refused_byte = true;
      out.line = line;
      out.column = column;
      out.code_point = cp;
      return out;
    } else if (const char* near = NearEquivalent(cp)) {
      out.text += near;
    } else {
      out.ok = false;
      out.line = line;
      out.column = column;
      out.code_point = cp;
      return out;
    }
    // Columns count input characters, not output bytes: an ellipsis adds three bytes to the text
    // but one column.
    if (cp == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    i += len;
  }
  return out;
}

std::string Utf8ConversionMessage(const std::string& name, const Utf8Conversion& conversion) {
  return name + ", line " + std::to_string(conversion.line) + ", column " + std::to_string(conversion.column) +
         (conversion.refused_byte ? ": a character that cannot stand inside a document line"
                                  : ": a character the PC character set lacks");
}

int Utf8Length(unsigned char byte) {
  if (KeptAsByteInUtf8(byte)) return 1;
  const char32_t cp = platform::Cp437ToUnicode(byte);
  // Byte 0x82 is U+00E9 and takes two bytes; 0xC9 is U+2554 and takes three. This must agree with
  // the strings Cp437ToUtf8Text builds.
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

std::string Cp437ToUtf8Text(std::string_view bytes) {
  // Built once, on the first call, and shared by later ones.
  static const std::array<std::string, 256> kGlyphs = [] {
    std::array<std::string, 256> glyphs;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      glyphs[static_cast<size_t>(b)] = KeptAsByteInUtf8(byte) ? std::string(1, static_cast<char>(byte))
                                                              : platform::EncodeUtf8(platform::Cp437ToUnicode(byte));
    }
    return glyphs;
  }();
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  // Without the cast, bytes above 127 would give a negative index where char is signed.
  for (char c : bytes) out += kGlyphs[static_cast<unsigned char>(c)];
  return out;
}

}  // namespace scv::core
