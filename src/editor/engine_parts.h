// What the engine's source files share: the keys' small tests and the message's ending. Only the
// engine's own files include it.
#pragma once

#include <string_view>

#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor::engine_parts {

namespace k = platform;

constexpr int Ctrl(char letter) {
  return letter - 'A' + 1;
}

// The letter or digit of a command's second key: the letter in either case or with Ctrl held.
inline int CommandLetter(int key) {
  if (key >= 1 && key <= 26) return 'A' + key - 1;
  if (key < 0 || key > 127) return 0;
  const char c = platform::AsciiUpper(static_cast<char>(key));
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
}

inline bool IsEscape(int key) {
  return key == k::kKeyEsc || key == k::kMouseRightButton;
}

inline bool IsBackspace(int key) {
  return key == k::kKeyBackspace || key == k::kKeyDelChar;
}

inline constexpr std::string_view kPressEsc = ". Press <ESC>";

}  // namespace scv::editor::engine_parts
