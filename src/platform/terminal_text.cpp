#include "platform/terminal_text.h"

namespace scv::platform {

namespace {

void Hex(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 15];
}

bool IsC1(unsigned char c) {
  return c >= 0x80 && c <= 0x9F;
}

// The length of the well-formed UTF-8 sequence of two or more bytes at `at`, or 0.
size_t Utf8SequenceAt(std::string_view bytes, size_t at) {
  const auto c = static_cast<unsigned char>(bytes[at]);
  const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || at + n > bytes.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string EscapedForTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (const size_t n = Utf8SequenceAt(bytes, i)) {
      // A UTF-8 character is itself, but for the C1 controls' own form (U+0080 to U+009F).
      if (c == 0xC2 && IsC1(static_cast<unsigned char>(bytes[i + 1]))) {
        Hex(out, c);
        Hex(out, static_cast<unsigned char>(bytes[i + 1]));
      } else {
        out.append(bytes.substr(i, n));
      }
      i += n - 1;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F || IsC1(c)) {
      Hex(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace scv::platform
