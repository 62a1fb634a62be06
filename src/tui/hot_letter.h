// Hot letters of the menus and lists: a pick's hot letter is its first capital A-Z, and a letter key in
// either case chooses the pick whose hot letter it is.
#pragma once

#include <string_view>

#include "platform/ascii.h"

namespace scv::tui {

// Where the first capital A-Z of `text` stands; -1 when it has none.
constexpr int HotLetterIndex(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') return static_cast<int>(i);
  return -1;
}

// The first capital A-Z of `text`; 0 when it has none.
constexpr char HotLetter(std::string_view text) {
  const int at = HotLetterIndex(text);
  return at < 0 ? 0 : text[static_cast<size_t>(at)];
}

// The hot letter a key chooses: the capital of a letter a-z or A-Z; 0 for every other key.
constexpr char HotLetterOfKey(int key) {
  const char upper = key >= 0 && key < 128 ? platform::AsciiUpper(static_cast<char>(key)) : 0;
  return upper >= 'A' && upper <= 'Z' ? upper : 0;
}

}  // namespace scv::tui
