#include "core/text_encoding.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"

namespace scv::core {
namespace {

constexpr int kTabStop = 8;

// How many bytes a character starting with `lead` takes; 0 for a byte that starts none.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// What a character without a glyph of its own is written as; nothing when it has no near equivalent.
// An empty text: the character is invisible and goes.
std::optional<std::string_view> NearEquivalent(char32_t cp) {
  switch (cp) {
    case 0x2018:  // left and right single quotation marks, the low and reversed ones, primes
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x2035: return "'";
    case 0x201C:  // the double ones
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
    case 0x2036: return "\"";
    case 0x2010:  // hyphens, the figure, en, em and horizontal-bar dashes, the minus sign
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212: return "-";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x2026: return "...";
    case 0x202F:  // narrow no-break, medium mathematical and ideographic spaces
    case 0x205F:
    case 0x3000: return " ";
    case 0x00AD:  // soft hyphen, zero-width space, joiners, word joiner, byte-order mark
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x2060:
    case 0xFEFF: return "";
    default: break;
  }
  if (cp >= 0x2000 && cp <= 0x200A) return " ";  // the en quad to the hair space
  return std::nullopt;
}

}  // namespace

void Utf8Detector::Feed(std::string_view bytes) {
  if (!valid_) return;
  if (!pending_.empty()) {
    // The character the last piece cut short, completed from the start of this one.
    const size_t length = Utf8Length(static_cast<uint8_t>(pending_[0]));
    const size_t take = std::min(length - pending_.size(), bytes.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() < length) return;
    if (platform::DecodeUtf8(pending_).length != length) {
      valid_ = false;
      return;
    }
    non_ascii_ = true;
    pending_.clear();
  }
  while (!bytes.empty()) {
    const auto lead = static_cast<uint8_t>(bytes[0]);
    if (lead < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    const size_t length = Utf8Length(lead);
    if (length == 0) {
      valid_ = false;
      return;
    }
    if (bytes.size() < length) {
      pending_ = std::string(bytes);
      return;
    }
    if (platform::DecodeUtf8(bytes.substr(0, length)).length != length) {
      valid_ = false;
      return;
    }
    non_ascii_ = true;
    bytes.remove_prefix(length);
  }
}

bool IsUtf8Text(std::string_view bytes) {
  Utf8Detector detector;
  detector.Feed(bytes);
  return detector.IsUtf8Text();
}

Cp437Text Utf8ToCp437(std::string_view utf8, Tabs tabs) {
  Cp437Text out;
  out.text.reserve(utf8.size());
  int line = 1;
  size_t line_start = 0;  // where the current line begins in out.text
  while (!utf8.empty()) {
    const platform::Utf8Char ch = platform::DecodeUtf8(utf8);
    const size_t column = out.text.size() - line_start;
    if (ch.length == 0) {
      out.bad_line = line;
      out.bad_column = static_cast<int>(column) + 1;
      return out;
    }
    utf8.remove_prefix(ch.length);
    const char32_t cp = ch.code_point;
    if (cp == '\n') {
      out.text += '\n';
      ++line;
      line_start = out.text.size();
    } else if (cp == '\t' && tabs == Tabs::kExpand) {
      out.text.append(kTabStop - column % kTabStop, ' ');
    } else if (cp < 0x80) {
      out.text += static_cast<char>(cp);
    } else if (std::optional<uint8_t> byte = platform::UnicodeToCp437(cp)) {
      out.text += static_cast<char>(*byte);
    } else if (std::optional<std::string_view> near = NearEquivalent(cp)) {
      out.text += *near;
    } else {
      out.bad_line = line;
      out.bad_column = static_cast<int>(column) + 1;
      return out;
    }
  }
  return out;
}

}  // namespace scv::core
