#include "core/nibble_codec.h"

#include <algorithm>
#include <cstring>

#include "core/text_lines.h"

namespace scv::core {

namespace {

constexpr uint8_t kEscapeNibble = 15;
constexpr uint8_t kTilde = 126;

// For each character, its one-nibble code (the first position holding it), or kEscapeNibble.
std::array<uint8_t, 256> CodeMap(const CodeTable& table) {
  std::array<uint8_t, 256> map;
  map.fill(kEscapeNibble);
  for (int k = static_cast<int>(table.size()) - 1; k >= 0; --k) map[table[k]] = static_cast<uint8_t>(k);
  return map;
}

}  // namespace

CodeTable RankCodeTable(std::array<uint32_t, 256> counts) {
  counts[kTilde] = 0;
  CodeTable table{};
  for (auto& position : table) {
    int candidate = 0;
    for (int c = 1; c < 256; ++c) {
      if (counts[c] > counts[candidate]) candidate = c;
    }
    position = static_cast<uint8_t>(candidate);
    counts[candidate] = 0;
  }
  return table;
}

CodeTable BuildCodeTable(const std::string& path) {
  std::array<uint32_t, 256> counts{};
  DocumentReader reader(path);
  std::string line;
  // An empty file still counts as one line: it contributes one end mark.
  bool any = false;
  while (reader.Next(line)) {
    any = true;
    for (unsigned char c : line) ++counts[c];
    ++counts[kLineEndMark];
  }
  if (!any) ++counts[kLineEndMark];
  return RankCodeTable(counts);
}

std::optional<size_t> CompressLines(const LineBuffer& lines, int count, const CodeTable& table,
                                    std::vector<uint8_t>& out, size_t max_bytes) {
  count = std::clamp(count, 0, kMaxLines);
  // Per character: its nibbles (one, or 15, high, low) in the low bits, and how many bits they take.
  const auto map = CodeMap(table);
  std::array<uint32_t, 256> code;
  for (uint32_t c = 0; c < 256; ++c)
    code[c] = map[c] != kEscapeNibble ? map[c] | 4u << 16 : (kEscapeNibble << 8 | c) | 12u << 16;
  // Every character costs at most three nibbles; the bound (capped at max_bytes) and room for the last
  // line and an eight-byte store beyond it keep the inner loop free of reallocation and checks.
  size_t worst = 0;
  for (int n = 1; n <= count; ++n) worst += lines.Slot(n)[0];
  const size_t limit = std::min(max_bytes, (worst * 3 + 1) / 2);
  const size_t room = limit + (kMaxSlotChars * 3 + 1) / 2 + 8;
  if (out.size() < room) out.resize(room);
  uint8_t* const start = out.data();
  uint8_t* dst = start;
  // The nibbles not yet stored, from the top bit down: `bits` of them are valid.
  uint64_t acc = 0;
  uint32_t bits = 0;
  auto put = [&](uint32_t c) {
    const uint32_t e = code[c], width = e >> 16;
    acc |= static_cast<uint64_t>(e & 0xFFF) << (64 - bits - width);
    bits += width;
  };
  // Stores the whole bytes (eight bytes written, the rest rewritten next time).
  auto flush = [&] {
    const uint64_t be = __builtin_bswap64(acc);
    std::memcpy(dst, &be, 8);
    const uint32_t whole = bits >> 3;
    dst += whole;
    acc = whole == 8 ? 0 : acc << (whole * 8);
    bits -= whole * 8;
  };
  for (int n = 1; n <= count; ++n) {
    const uint8_t* slot = lines.Slot(n);
    const int len = slot[0];
    int i = 1;
    // Four characters at most take 48 bits: with what is pending, they fit before one flush.
    for (; i + 3 <= len; i += 4) {
      put(slot[i]);
      put(slot[i + 1]);
      put(slot[i + 2]);
      put(slot[i + 3]);
      flush();
    }
    for (; i <= len; ++i) put(slot[i]);
    flush();
    if (static_cast<size_t>(dst - start) > limit) {
      out.clear();
      return std::nullopt;
    }
  }
  if (bits != 0) {  // a half byte waits: the fill nibble completes it
    acc |= static_cast<uint64_t>(kEscapeNibble) << (60 - bits);
    bits += 4;
    flush();
  }
  const size_t used = static_cast<size_t>(dst - start);
  if (used > limit) {
    out.clear();
    return std::nullopt;
  }
  out.resize(used);
  return used;
}

LineExpander::LineExpander(const uint8_t* data, size_t length, const CodeTable& table, LineBuffer& out, int max_lines)
    : next_(data), end_(data + length), out_(out), max_lines_(std::clamp(max_lines, 0, kMaxLines)) {
  line_ = max_lines_ > 0 ? out_.Slot(1) : scratch_;
  static_assert(kBetween % 64 != kHighHeld % 64 && kHighHeld % 64 != kEscaped % 64 && kEscaped % 64 <= 48 &&
                kHighHeld >= kBetween + 256 && kEscaped >= kHighHeld + 256);
  auto step = [](uint32_t first, uint32_t second, uint32_t count, uint32_t held = 0) {
    const bool end = (count >= 1 && first == kLineEndMark) || (count >= 2 && second == kLineEndMark);
    return Step{static_cast<uint16_t>(first | second << 8), static_cast<uint8_t>(count | (end ? kMaybeEnd : 0)),
                static_cast<uint8_t>(held)};
  };
  for (uint32_t b = 0; b < 256; ++b) {
    const uint32_t hi = b >> 4, lo = b & 15;
    const bool low_escapes = lo == kEscapeNibble;
    const uint32_t low_char = low_escapes ? 0 : table[lo];
    step_[kBetween + b] = hi == kEscapeNibble ? step(0, 0, 0, lo << 4) : step(table[hi], low_char, low_escapes ? 1 : 2);
    step_[kHighHeld + b] = step(hi, low_char, low_escapes ? 1 : 2);
    if (hi == (kLineEndMark & 15)) step_[kHighHeld + b].count |= kMaybeEnd;
    step_[kEscaped + b] = step(b, 0, 1);
    // From state 0 a high escape holds its low nibble (1) and a low one escapes the next byte (2);
    // from 1 only a low escape counts; from 2 the byte was the character.
    const uint64_t from_between = hi == kEscapeNibble ? kHighHeld : low_escapes ? kEscaped : kBetween;
    const uint64_t from_held = low_escapes ? kEscaped : kBetween;
    next_state_[b] =
        from_between << (kBetween % 64) | from_held << (kHighHeld % 64) | uint64_t{kBetween} << (kEscaped % 64);
  }
}

// The line being built is written straight into its slot; once max_lines lines are stored, further
// characters go to a scratch line that is never kept.
void LineExpander::NextLine() {
  line_[0] = static_cast<uint8_t>(len_);
  len_ = 0;
  if (count_ < max_lines_) ++count_;
  line_ = count_ < max_lines_ ? out_.Slot(count_ + 1) : scratch_;
}

inline void LineExpander::Emit(uint8_t c) {
  if (c == kLineEndMark) {
    NextLine();
  } else if (len_ < kMaxSlotChars) {
    line_[1 + len_++] = c;
  }
}

int LineExpander::ExpandTo(int lines) {
  const Step* const steps = step_.data();
  const uint64_t* const next_state = next_state_.data();
  const uint8_t* const end = end_;
  // Counted up to 0 from below, so that one instruction both steps and tests.
  ptrdiff_t i = next_ - end;
  size_t state = state_;
  uint32_t held = held_;
  uint8_t* chars_at = line_ + 1;
  size_t len = static_cast<size_t>(len_);
  while (i < 0) {
    const size_t b = end[i++];
    const Step& e = steps[state + b];
    state = static_cast<uint16_t>(next_state[b] >> (state % 64));
    const uint32_t chars = e.chars | held;
    held = e.held;
    // A possible end mark makes the count at least kMaybeEnd, so one test covers it and a line near
    // full: the two bytes stored must stay inside the slot, also for a byte that gives no character.
    const size_t grown = len + e.count;
    if (grown < kMaxSlotChars - 1) [[likely]] {
      const uint16_t two = static_cast<uint16_t>(chars);
      std::memcpy(chars_at + len, &two, 2);
      len = grown;
      continue;
    }
    // A line may end, or this one is full: character by character.
    len_ = static_cast<int>(len);
    const uint32_t n = e.count & ~kMaybeEnd;
    if (n >= 1) Emit(static_cast<uint8_t>(chars));
    if (n >= 2) Emit(static_cast<uint8_t>(chars >> 8));
    chars_at = line_ + 1;
    len = static_cast<size_t>(len_);
    if (count_ >= lines) break;
  }
  next_ = end + i;
  state_ = static_cast<uint32_t>(state);
  held_ = held;
  line_ = chars_at - 1;
  len_ = static_cast<int>(len);
  return count_;
}

int ExpandLines(const uint8_t* data, size_t length, const CodeTable& table, LineBuffer& out, int max_lines) {
  return LineExpander(data, length, table, out, max_lines).ExpandAll();
}

namespace {

// The end marks of a stream, nibble by nibble as ExpandLines meets them.
int CountMarksOneByOne(const uint8_t* data, size_t length, const CodeTable& table) {
  const uint8_t* p = data;
  const uint8_t* end = data + length;
  int count = 0;
  auto coded = [&table](uint32_t x) { return x != kEscapeNibble && table[x] == kLineEndMark; };
  while (p < end) {
    const uint8_t b = *p++;
    if (b >> 4 == kEscapeNibble) {  // 15 h, l x: the character h l, then x
      if (p == end) break;
      const uint8_t next = *p++;
      count += ((b & 15) << 4 | next >> 4) == kLineEndMark;
      if ((next & 15) != kEscapeNibble) {
        count += coded(next & 15);
        continue;
      }
    } else {
      count += coded(b >> 4);
      if ((b & 15) != kEscapeNibble) {
        count += coded(b & 15);
        continue;
      }
    }
    // An escape began in a low half: the next byte is the character.
    if (p == end) break;
    count += *p++ == kLineEndMark;
  }
  return count;
}

}  // namespace

int CountLines(const uint8_t* data, size_t length, const CodeTable& table, int max_lines) {
  max_lines = std::clamp(max_lines, 0, kMaxLines);
  // The end mark is coded as one nibble where the table holds it, and escaped (15, 14, 10) where it
  // does not (the usual case in documents of long lines); either way the marks are counted eight bytes
  // at a time. A table holding it twice (a damaged stream) is counted one by one.
  int mark = -1;
  for (int x = 0; x < kEscapeNibble; ++x) {
    if (table[x] != kLineEndMark) continue;
    if (mark >= 0) return std::min(CountMarksOneByOne(data, length, table), max_lines);
    mark = x;
  }

  constexpr uint64_t kOnes = 0x1111111111111111;  // one bit per nibble
  constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0F;
  constexpr uint64_t kMarkHigh = kLineEndMark >> 4, kMarkLow = kLineEndMark & 15;
  static_assert(kMarkHigh != kEscapeNibble && kMarkHigh > 1 && kMarkLow > 1);
  // Nibble j of a word (in stream order) is held at bits 4j..4j+3; these give one bit per nibble.
  auto equal = [](uint64_t v, uint64_t nibble) {
    const uint64_t x = v ^ (nibble * kOnes);
    return ~(x | x >> 1 | x >> 2 | x >> 3) & kOnes;
  };
  // One bit per nibble, at most sixteen: summed a byte at a time.
  auto sum = [](uint64_t bits) {
    return static_cast<int>(((bits + (bits >> 4)) & kLowNibbles) * 0x0101010101010101 >> 56);
  };
  const uint64_t pad = mark == 0 ? 1 : 0;  // neither the mark, an escape, nor a half of the mark
  uint64_t payload_in = 0;                 // nibbles of this word that end an escape begun before it
  // An escape at the end of the last word whose character may be the mark: its halves still to come
  // (from nibble 0 of this word), or only its low half.
  bool pending_both = false, pending_low = false;
  int count = 0;
  for (size_t at = 0; at < length; at += 8) {
    uint64_t w;
    if (length - at >= 8) {
      std::memcpy(&w, data + at, 8);
    } else {
      w = pad * 0x1111111111111111;
      for (size_t k = 0; at + k < length; ++k) {
        w &= ~(uint64_t{0xFF} << (8 * k));
        w |= static_cast<uint64_t>(data[at + k]) << (8 * k);
      }
    }
    // Bytes hold the earlier nibble high: swapped, the nibbles lie in stream order.
    const uint64_t v = (w >> 4 & kLowNibbles) | (w & kLowNibbles) << 4;
    const uint64_t escapes = v & v >> 1 & v >> 2 & v >> 3 & kOnes;
    // Most words hold no escape and end none: only their coded marks count.
    if ((escapes | payload_in) == 0) {
      if (mark >= 0) count += sum(equal(v, static_cast<uint64_t>(mark)));
      continue;
    }
    uint64_t starts = escapes & ~payload_in;
    if (starts & (starts << 4 | starts << 8)) {  // an escape nibble inside an escape: one at a time
      uint64_t left = starts;
      starts = 0;
      while (left) {
        const uint64_t bit = left & -left;
        starts |= bit;
        left &= ~((bit << 9) - 1);
      }
    }
    const uint64_t highs = equal(v, kMarkHigh), lows = equal(v, kMarkLow);
    // Escaped marks: those whose halves lie in this word, and the one begun in the last.
    const uint64_t escaped = starts & highs >> 4 & lows >> 8;
    count += (pending_both && (highs & 1) && (lows >> 4 & 1)) + (pending_low && (lows & 1));
    pending_both = (starts >> 60 & 1) != 0;
    pending_low = (starts >> 56 & 1) && (highs >> 60 & 1);
    const uint64_t payload = starts << 4 | starts << 8 | payload_in;
    // Coded marks and escaped ones.
    count += sum((mark >= 0 ? equal(v, static_cast<uint64_t>(mark)) & ~payload : 0) | escaped);
    payload_in = (starts >> 60 & 1) * 0x11 | (starts >> 56 & 1);
  }
  return std::min(count, max_lines);
}

}  // namespace scv::core
