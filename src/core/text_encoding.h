// Text in the two encodings a document meets: code page 437, the documents' own, and UTF-8, which every
// Linux editor writes. The document loader converts a UTF-8 file as it reads it; the editor converts one
// for editing and back when it saves, so that a file keeps the encoding it came in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace scv::core {

// True when `bytes` are well-formed UTF-8 and hold at least one character above 127: only such a text
// is converted. Anything else (plain ASCII, or bytes that are not UTF-8) is code page 437 as it stands.
bool IsUtf8Text(std::string_view bytes);

// The same test over a text that arrives in pieces (a file read in chunks): feed the pieces in order,
// then ask. A character may be split between two pieces.
class Utf8Detector {
 public:
  void Feed(std::string_view bytes);
  // False as soon as the bytes cannot be UTF-8: feeding more changes nothing then.
  bool still_possible() const { return valid_; }
  bool IsUtf8Text() const { return valid_ && pending_.empty() && non_ascii_; }

 private:
  std::string pending_;  // the first bytes of a character that the last piece cut short
  bool valid_ = true;
  bool non_ascii_ = false;
};

enum class Tabs { kKeep, kExpand };

struct Cp437Text {
  std::string text;    // the converted text, up to the first character that has no code page 437 form
  int bad_line = 0;    // that character's line (1-based); 0 when everything was converted
  int bad_column = 0;  // and its column in the converted line (1-based, tabs expanded as asked)
  bool complete() const { return bad_line == 0; }
};

// UTF-8 to code page 437. ASCII stays as it is; every other character becomes the byte whose glyph it
// is, or else its near equivalent: curly quotes and primes the straight quotes, dashes, hyphens and the
// minus sign "-", the typographic spaces a blank, the ellipsis "...", single angle quotes "<" and ">";
// invisible characters (a byte-order mark, zero-width spaces and joiners, the soft hyphen) go. The
// no-break space has a glyph of its own (255). With Tabs::kExpand a tab becomes blanks up to the next
// column after a multiple of 8. Lines end at LF, which stays; columns count from each line's start.
// Conversion stops at the first character that has neither a glyph nor an equivalent, or at a byte that
// is not UTF-8, and tells where it stood.
//
// The glyphs of the control codes map to them too (a smiling face to 1, an arrow to 26): a caller that
// keeps lines apart by LF, CR or Ctrl-Z splits the text into lines before converting a line at a time.
Cp437Text Utf8ToCp437(std::string_view utf8, Tabs tabs);

// The way back, code page 437 to UTF-8 (platform/cp437.h): bytes 0-127 as they are, 128-255 as the
// characters of their glyphs. Utf8ToCp437(Cp437TextToUtf8(t), Tabs::kKeep) gives t back.
using platform::Cp437TextToUtf8;

}  // namespace scv::core
