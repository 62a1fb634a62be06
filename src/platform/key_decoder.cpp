#include "platform/key_decoder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace scv::platform {
namespace {

constexpr char kEsc = '\x1b';
// An unfinished sequence longer than this is noise, not a key.
constexpr size_t kMaxSequence = 64;
// The screen the pointer moves over.
constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

bool IsParamByte(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediateByte(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinalByte(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

// The numbers of a parameter string such as "1;5"; a missing number is `fallback`.
int Param(std::string_view params, int index, int fallback) {
  int i = 0;
  size_t start = 0;
  for (;;) {
    size_t end = params.find(';', start);
    std::string_view field = params.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (i == index) {
      if (field.empty()) return fallback;
      int value = 0;
      for (char c : field) {
        if (c < '0' || c > '9') return fallback;
        value = value * 10 + (c - '0');
        if (value > 100000) return fallback;
      }
      return value;
    }
    if (end == std::string_view::npos) return fallback;
    start = end + 1;
    ++i;
  }
}

struct Modifiers {
  bool ctrl = false;
  bool alt = false;
};

Modifiers ModifiersOf(int code) {
  // xterm sends 1 + (shift 1, alt 2, ctrl 4).
  Modifiers m;
  if (code < 2) return m;
  int bits = code - 1;
  m.alt = (bits & 2) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

// The Ctrl variant of a movement key; 0 where the PC keyboard has none.
int CtrlVariant(int key) {
  switch (key) {
    case kKeyLeft: return kKeyCtrlLeft;
    case kKeyRight: return kKeyCtrlRight;
    case kKeyUp: return kKeyCtrlUp;
    case kKeyDown: return kKeyCtrlDown;
    case kKeyHome: return kKeyCtrlHome;
    case kKeyEnd: return kKeyCtrlEnd;
    case kKeyPgUp: return kKeyCtrlPgUp;
    case kKeyPgDn: return kKeyCtrlPgDn;
    default: return 0;
  }
}

// A key with its modifiers applied: Shift changes nothing (as on the PC), Ctrl picks the Ctrl variant,
// and a combination the PC keyboard cannot make gives 0 (dropped).
int WithModifiers(int key, int modifier_code) {
  Modifiers m = ModifiersOf(modifier_code);
  if (m.alt) return 0;
  if (m.ctrl) return CtrlVariant(key);
  return key;
}

int FunctionKey(int n) {
  return n >= 1 && n <= 10 ? kKeyF1 + n - 1 : 0;
}

int LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    default: return 0;
  }
}

// UTF-8 sequence length from its lead byte; 0 for a byte that cannot lead one.
int Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  while (!pending_.empty()) {
    if (ParseOne() == Parse::kIncomplete) {
      if (pending_.size() > kMaxSequence) pending_.clear();
      break;
    }
  }
}

std::optional<int> KeyDecoder::Next() {
  if (key_count_ == 0) return std::nullopt;
  const int key = keys_[key_first_];
  key_first_ = (key_first_ + 1) % kMaxKeys;
  --key_count_;
  return key;
}

void KeyDecoder::Timeout() {
  if (pending_.size() == 1 && pending_[0] == kEsc) {
    Emit(kKeyEsc);
  } else if (pending_.size() == 2 && pending_[0] == kEsc) {
    Escape(pending_[1]);
    // Escape leaves a byte it did not take as Alt for ordinary decoding.
    if (key_count_ > 0 && LastKey() == kKeyEsc) {
      Emit(static_cast<unsigned char>(pending_[1]));
    }
  }
  pending_.clear();
}

void KeyDecoder::Clear() {
  pending_.clear();
  key_first_ = key_count_ = 0;
  in_paste_ = false;
}

void KeyDecoder::Escape(char next) {
  int alt = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ? AltKey(next) : 0;
  Emit(alt != 0 ? alt : kKeyEsc);
}

KeyDecoder::Parse KeyDecoder::ParseOne() {
  const unsigned char c = static_cast<unsigned char>(pending_[0]);
  if (c == kEsc) return ParseEscape();
  if (c < 0x80) {
    if (c == 127 || c == 8) {
      Emit(kKeyBackspace);
    } else if (c == '\n' && in_paste_) {
      Emit('\n');  // a pasted CR LF is one line end, which the reader tells from two by this
    } else if (c == '\r' || c == '\n') {
      Emit(kKeyEnter);
    } else {
      Emit(c);
    }
    Consume(1);
    return Parse::kDone;
  }
  return ParseUtf8(c);
}

// Esc and what follows it: a CSI or SS3 sequence, an Alt key, or Esc alone.
KeyDecoder::Parse KeyDecoder::ParseEscape() {
  const auto byte = [this](size_t i) { return static_cast<unsigned char>(pending_[i]); };
  if (pending_.size() < 2) return Parse::kIncomplete;
  unsigned char second = byte(1);
  if (second == '[') return ParseCsi();
  if (second == 'O') {
    if (pending_.size() < 3) return Parse::kIncomplete;
    size_t i = 2;
    while (i < pending_.size() && (std::isdigit(byte(i)) || byte(i) == ';')) ++i;
    if (i == pending_.size()) return Parse::kIncomplete;
    if (IsFinalByte(byte(i))) {
      Ss3Key(std::string_view(pending_.data() + 2, i - 2), static_cast<char>(byte(i)));
      Consume(i + 1);
    } else {
      Consume(i);
    }
    return Parse::kDone;
  }
  if (second == kEsc) {
    Emit(kKeyEsc);
    Consume(1);
    return Parse::kDone;
  }
  Escape(static_cast<char>(second));
  // An Esc that did not make an Alt key leaves its second byte to be read as typed.
  Consume(LastKey() == kKeyEsc ? 1 : 2);
  return Parse::kDone;
}

// ESC [ and what follows it: the mouse in both forms, the Linux console's F1-F5, the other keys.
KeyDecoder::Parse KeyDecoder::ParseCsi() {
  const auto byte = [this](size_t i) { return static_cast<unsigned char>(pending_[i]); };
  if (pending_.size() < 3) return Parse::kIncomplete;
  unsigned char third = byte(2);
  if (third == 'M') {  // X10 mouse: three raw bytes follow
    if (pending_.size() < 6) return Parse::kIncomplete;
    Mouse(byte(3) - 32, byte(4) - 32, byte(5) - 32, true);
    Consume(6);
    return Parse::kDone;
  }
  if (third == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
    if (pending_.size() < 4) return Parse::kIncomplete;
    unsigned char f = byte(3);
    if (f >= 'A' && f <= 'E') Emit(FunctionKey(f - 'A' + 1));
    Consume(4);
    return Parse::kDone;
  }
  size_t i = 2;
  while (i < pending_.size() && IsParamByte(byte(i))) ++i;
  while (i < pending_.size() && IsIntermediateByte(byte(i))) ++i;
  if (i == pending_.size()) return Parse::kIncomplete;
  if (!IsFinalByte(byte(i))) {  // broken off: drop what came so far, decode the rest afresh
    Consume(i);
    return Parse::kDone;
  }
  std::string_view body(pending_.data() + 2, i - 2);
  char final_byte = static_cast<char>(byte(i));
  if (!body.empty() && body[0] == '<') {
    if (final_byte == 'M' || final_byte == 'm') {
      std::string_view params = body.substr(1);
      int b = Param(params, 0, -1), x = Param(params, 1, -1), y = Param(params, 2, -1);
      if (b >= 0 && x >= 1 && y >= 1) Mouse(b, x, y, final_byte == 'M');
    }
  } else if (body.empty() || body[0] < '<') {
    CsiKey(body, final_byte);
  }  // other private forms are answers to queries, not keys
  Consume(i + 1);
  return Parse::kDone;
}

// A typed character beyond ASCII, its UTF-8 sequence starting with `c`.
KeyDecoder::Parse KeyDecoder::ParseUtf8(unsigned char c) {
  const auto byte = [this](size_t i) { return static_cast<unsigned char>(pending_[i]); };
  int len = Utf8Length(c);
  if (len == 0) {
    Consume(1);
    return Parse::kDone;
  }
  char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (int k = 1; k < len; ++k) {
    if (static_cast<size_t>(k) >= pending_.size()) return Parse::kIncomplete;
    unsigned char cont = byte(k);
    if ((cont & 0xC0) != 0x80) {  // a broken sequence: drop its lead, decode the rest afresh
      Consume(1);
      return Parse::kDone;
    }
    cp = (cp << 6) | (cont & 0x3F);
  }
  Consume(static_cast<size_t>(len));
  // Only the set's characters above 127 are typed this way; a glyph of a control code (an arrow, a
  // smiley) must not arrive as that control key.
  if (auto b = UnicodeToCp437(cp); b && *b >= 128)
    Emit(HighCharKey(*b));
  else if (cp >= 0x80)
    Emit(kKeyUnicode + static_cast<int>(cp));
  return Parse::kDone;
}

void KeyDecoder::CsiKey(std::string_view params, char final_byte) {
  int key = 0;
  int modifier = 1;
  if (final_byte == '~') {
    int n = Param(params, 0, 0);
    modifier = Param(params, 1, 1);
    if (n == 200 || n == 201) {  // bracketed paste begins, ends
      in_paste_ = n == 200;
      Emit(n == 200 ? kKeyPasteBegin : kKeyPasteEnd);
      return;
    }
    switch (n) {
      case 1:
      case 7: key = kKeyHome; break;
      case 2: key = kKeyIns; break;
      case 3: key = kKeyDel; break;
      case 4:
      case 8: key = kKeyEnd; break;
      case 5: key = kKeyPgUp; break;
      case 6: key = kKeyPgDn; break;
      case 11:
      case 12:
      case 13:
      case 14:
      case 15: key = FunctionKey(n - 10); break;
      case 17:
      case 18:
      case 19:
      case 20:
      case 21: key = FunctionKey(n - 11); break;
      default: break;
    }
    if (key >= kKeyF1 && key <= kKeyF10 && modifier > 1) key = 0;
    if (key == kKeyIns || key == kKeyDel) {
      if (modifier > 2) key = 0;
    } else if (key != 0 && !(key >= kKeyF1 && key <= kKeyF10)) {
      key = WithModifiers(key, modifier);
    }
  } else if (final_byte == 'Z') {
    key = kKeyShiftTab;
  } else if (final_byte >= 'P' && final_byte <= 'S') {
    modifier = Param(params, 1, 1);
    if (modifier <= 1) key = FunctionKey(final_byte - 'P' + 1);
  } else if (int k = LetterKey(final_byte)) {
    modifier = Param(params, 1, 1);
    key = WithModifiers(k, modifier);
  }
  if (key != 0) Emit(key);
}

void KeyDecoder::Ss3Key(std::string_view params, char final_byte) {
  // Some terminals put the modifier straight after SS3 ("ESC O 5 A").
  int modifier = params.empty() ? 1 : Param(params, params.find(';') == std::string_view::npos ? 0 : 1, 1);
  int key = 0;
  if (int k = LetterKey(final_byte)) {
    key = WithModifiers(k, modifier);
  } else if (final_byte >= 'P' && final_byte <= 'S') {
    if (modifier <= 1) key = FunctionKey(final_byte - 'P' + 1);
  } else if (final_byte >= 'p' && final_byte <= 'y') {  // the keypad in application mode
    key = '0' + (final_byte - 'p');
  } else {
    switch (final_byte) {
      case 'M': key = kKeyEnter; break;
      case 'j': key = '*'; break;
      case 'k': key = '+'; break;
      case 'l': key = ','; break;
      case 'm': key = '-'; break;
      case 'n': key = '.'; break;
      case 'o': key = '/'; break;
      case 'X': key = '='; break;
      default: break;
    }
  }
  if (key != 0) Emit(key);
}

void KeyDecoder::Mouse(int button, int col, int row, bool press) {
  if (col < 1 || row < 1) return;
  col = std::clamp(col - origin_col_, 1, kScreenCols);
  row = std::clamp(row - origin_row_, 1, kScreenRows);
  const bool motion = (button & 32) != 0;
  const bool wheel = (button & 64) != 0;
  // Buttons 8 to 11 (the side buttons of many mice) are no click of ours.
  const bool extra = (button & 128) != 0;
  const int which = button & 3;
  if (motion && !wheel) {
    if (pointer_known_) {
      auto moves = [this](int delta, int less, int more) {
        int n = std::abs(delta);
        if (n > kMaxMovesPerAxis) n = kMaxMovesPerAxis;
        for (int i = 0; i < n; ++i) Emit(delta < 0 ? less : more);
      };
      moves(row - pointer_row_, kMouseUp, kMouseDown);
      moves(col - pointer_col_, kMouseLeft, kMouseRight);
    }
  } else if (wheel && !extra) {
    if (press && which == 0) Emit(kMouseUp);
    if (press && which == 1) Emit(kMouseDown);
  } else if (press && !extra) {
    // X10 reports a release as button 3.
    if (which == 0) Emit(kMouseLeftButton);
    if (which == 2) Emit(kMouseRightButton);
  }
  pointer_known_ = true;
  pointer_col_ = col;
  pointer_row_ = row;
}

}  // namespace scv::platform
