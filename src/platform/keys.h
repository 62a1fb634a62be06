// Key codes as every screen sees them. Characters 0-127 come as themselves; extended keys as their PC
// scan code + 128; mouse movement and buttons as 128-133. A typed character above 127 (its code page
// 437 byte) would collide with those codes, so it comes as kHighChar + byte: use IsCharKey/CharOf.
#pragma once

#include "platform/ascii.h"

namespace scv::platform {

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyDelChar = 127;  // what many terminals send for Backspace

inline constexpr int kMouseUp = 128;
inline constexpr int kMouseDown = 129;
inline constexpr int kMouseLeft = 130;
inline constexpr int kMouseRight = 131;
inline constexpr int kMouseRightButton = 132;  // acts as Esc
inline constexpr int kMouseLeftButton = 133;   // acts as Enter

inline constexpr int kKeyShiftTab = 143;
inline constexpr int kKeyF1 = 187;
inline constexpr int kKeyF2 = 188;
inline constexpr int kKeyF3 = 189;
inline constexpr int kKeyF4 = 190;
inline constexpr int kKeyF5 = 191;
inline constexpr int kKeyF6 = 192;
inline constexpr int kKeyF7 = 193;
inline constexpr int kKeyF8 = 194;
inline constexpr int kKeyF9 = 195;
inline constexpr int kKeyF10 = 196;
inline constexpr int kKeyHome = 199;
inline constexpr int kKeyUp = 200;
inline constexpr int kKeyPgUp = 201;
inline constexpr int kKeyLeft = 203;
inline constexpr int kKeyRight = 205;
inline constexpr int kKeyEnd = 207;
inline constexpr int kKeyDown = 208;
inline constexpr int kKeyPgDn = 209;
inline constexpr int kKeyIns = 210;
inline constexpr int kKeyDel = 211;
inline constexpr int kKeyCtrlLeft = 243;
inline constexpr int kKeyCtrlRight = 244;
inline constexpr int kKeyCtrlEnd = 245;
inline constexpr int kKeyCtrlPgDn = 246;
inline constexpr int kKeyCtrlHome = 247;
inline constexpr int kKeyCtrlPgUp = 260;
inline constexpr int kKeyCtrlUp = 269;
inline constexpr int kKeyCtrlDown = 273;

// Alt + a letter: the letter's scan code + 128 (Alt-P 153, Alt-D 160); 0 for anything else.
constexpr int AltKey(char letter) {
  constexpr const char* kRow1 = "QWERTYUIOP";  // scan codes 16-25
  constexpr const char* kRow2 = "ASDFGHJKL";   // 30-38
  constexpr const char* kRow3 = "ZXCVBNM";     // 44-50
  const char up = AsciiUpper(letter);
  for (int i = 0; kRow1[i]; ++i)
    if (kRow1[i] == up) return 128 + 16 + i;
  for (int i = 0; kRow2[i]; ++i)
    if (kRow2[i] == up) return 128 + 30 + i;
  for (int i = 0; kRow3[i]; ++i)
    if (kRow3[i] == up) return 128 + 44 + i;
  return 0;
}

inline constexpr int kHighChar = 0x1000;

// The terminal's bracketed paste: the keys between these two are text pasted, not typed.
inline constexpr int kKeyPasteBegin = 0x2000;
inline constexpr int kKeyPasteEnd = 0x2001;

// A character typed or pasted that is not one of the set's above 127 (a curly quote, a CJK character,
// the glyph of a control code such as the bullet): kKeyUnicode + its code point. Only the editor takes
// these; every other screen ignores them.
inline constexpr int kKeyUnicode = 0x200000;
constexpr bool IsUnicodeKey(int key) {
  return key >= kKeyUnicode + 0x80 && key < kKeyUnicode + 0x110000;
}

constexpr int HighCharKey(unsigned char byte) {
  return byte < 128 ? byte : kHighChar + byte;
}

// A key that stands for a printable character: 32-126, or a code page 437 byte above 127.
constexpr bool IsCharKey(int key) {
  return (key >= 32 && key <= 126) || (key >= kHighChar + 128 && key <= kHighChar + 255);
}
// The character byte of a key that IsCharKey accepts.
constexpr unsigned char CharOf(int key) {
  return static_cast<unsigned char>(key >= kHighChar ? key - kHighChar : key);
}
constexpr bool IsMouseMove(int key) {
  return key >= kMouseUp && key <= kMouseRight;
}

}  // namespace scv::platform
