/*
 * Turns bytes and words into capital hex of fixed width, and text into 16-bit integers, where
 * malformed or out-of-range text gives 0, just as "0" does.
 */
#include <limits>

#include "dialogs/dialogs.h"

namespace scv::dialogs {
namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

std::string HexByte(uint8_t value) {
  return {kHexDigits[value >> 4], kHexDigits[value & 15]};
}

std::string HexWord(uint16_t value) {
  return HexByte(static_cast<uint8_t>(value >> 8)) + HexByte(static_cast<uint8_t>(value & 0xFF));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int16_t IntValue(const std::string& text) {
  size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == end) return 0;
  int32_t value = 0;
  for (; i < end; ++i) {
    if (!IsDigit(text[i])) return 0;
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value stays below 327690 and cannot overflow. 32768 itself must
    // pass here, because "-32768" is valid.
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int16_t>::max()) return 0;
  return static_cast<int16_t>(value);
}

}  // namespace scv::dialogs
