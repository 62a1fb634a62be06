#include "core/nibble_codec.h"

#include <emmintrin.h>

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

namespace {

// The stream is expanded a chunk at a time into a flat run of characters, end marks included, without
// a test per byte; the marks are then found 32 characters at a time and each line is copied into its
// slot whole. Expanding straight into the slots needs a test per byte for a line's end (or a full
// slot), and the one that comes true, about once a line, was mispredicted nearly every time.
constexpr size_t kChunkBytes = 256;
// Before the chunk's characters: the line the last chunk left open (at most a slot's worth, as the
// rest would be dropped); after them: zeros, so that finding marks and copying a slot's worth never
// read what this chunk did not write.
constexpr size_t kLead = 96;
static_assert(kLead >= kMaxSlotChars && kLead % 32 == 0);
constexpr size_t kFlatBytes = kLead + 2 * kChunkBytes + kLead;
// Bytes expanded a turn of the loop: eight spare most of the loop's own steps; in a build for size (the
// viewer's images, which must stay small) one, as eight written out cost some 300 bytes there.
#ifdef __OPTIMIZE_SIZE__
constexpr ptrdiff_t kBytesPerTurn = 1;
#else
constexpr ptrdiff_t kBytesPerTurn = 8;
#endif

// A slot's worth of characters, in sixteen-byte moves (the last overlapping the one before): the viewer
// is built for size, where a copy of a size known in advance would otherwise be a string instruction
// slow to start.
[[gnu::always_inline]] inline void CopySlotsWorth(uint8_t* to, const uint8_t* from) {
  static_assert(kMaxSlotChars > 64 && kMaxSlotChars <= 80 + 16);
  const __m128i* const src = reinterpret_cast<const __m128i*>(from);
  __m128i* const dst = reinterpret_cast<__m128i*>(to);
  _mm_storeu_si128(dst, _mm_loadu_si128(src));
  _mm_storeu_si128(dst + 1, _mm_loadu_si128(src + 1));
  _mm_storeu_si128(dst + 2, _mm_loadu_si128(src + 2));
  _mm_storeu_si128(dst + 3, _mm_loadu_si128(src + 3));
  _mm_storeu_si128(dst + 4, _mm_loadu_si128(src + 4));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kMaxSlotChars - 16),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + kMaxSlotChars - 16)));
}

// kLead bytes, written out for the same reason.
[[gnu::always_inline]] inline void StoreLead(uint8_t* to, __m128i a, __m128i b, __m128i c, __m128i d, __m128i e,
                                             __m128i f) {
  static_assert(kLead == 6 * 16);
  __m128i* const dst = reinterpret_cast<__m128i*>(to);
  _mm_storeu_si128(dst, a);
  _mm_storeu_si128(dst + 1, b);
  _mm_storeu_si128(dst + 2, c);
  _mm_storeu_si128(dst + 3, d);
  _mm_storeu_si128(dst + 4, e);
  _mm_storeu_si128(dst + 5, f);
}

}  // namespace

LineExpander::LineExpander(const uint8_t* data, size_t length, const CodeTable& table, LineBuffer& out, int max_lines)
    : next_(data), end_(data + length), out_(out), max_lines_(std::clamp(max_lines, 0, kMaxLines)) {
  static_assert(kBetween % 64 == 0 && kHighHeld % 64 == 32 && kEscaped % 64 >= 48 && kHighHeld >= kBetween + 256 &&
                kEscaped >= kHighHeld + 256);
  // Built a row of sixteen at a time (one high nibble), as whole words: this runs before every
  // document's first screen.
  constexpr uint32_t kOne = 1u << 16, kTwo = 2u << 16;  // the count of characters
  uint32_t low[16];                                     // what the low nibble adds: its character, and the count
  for (uint32_t lo = 0; lo < kEscapeNibble; ++lo) low[lo] = uint32_t{table[lo]} << 8 | kTwo;
  low[kEscapeNibble] = kOne;
  for (uint32_t hi = 0; hi < kEscapeNibble; ++hi) {
    for (uint32_t lo = 0; lo < 16; ++lo) step_[kBetween + hi * 16 + lo] = low[lo] | table[hi];
  }
  // A high escape: nothing yet, its low nibble held as the escaped character's high half.
  for (uint32_t lo = 0; lo < 16; ++lo) step_[kBetween + 0xF0 + lo] = lo << 4 << 24;
  for (uint32_t hi = 0; hi < 16; ++hi) {
    for (uint32_t lo = 0; lo < 16; ++lo) step_[kHighHeld + hi * 16 + lo] = low[lo] | hi;
  }
  for (uint32_t b = 0; b < 256; ++b) step_[kEscaped + b] = b | kOne;
  // From state 0 a high escape holds its low nibble and a low one escapes the next byte; from the
  // held state only a low escape counts; from an escaped character, always back to 0.
  next_state_.fill(0);
  for (uint32_t hi = 0; hi < kEscapeNibble; ++hi)
    next_state_[hi * 16 + kEscapeNibble] = kEscaped | uint64_t{kEscaped} << 32;
  for (uint32_t lo = 0; lo < kEscapeNibble; ++lo) next_state_[0xF0 + lo] = kHighHeld;
  next_state_[0xFF] = kHighHeld | uint64_t{kEscaped} << 32;
}

int LineExpander::ExpandTo(int lines) {
  if (count_ >= std::min(lines, max_lines_) || next_ == end_) return count_;
  alignas(16) uint8_t flat[kFlatBytes];
  // Places in flat of the chunk's end marks.
  uint16_t marks[2 * kChunkBytes];
  static_assert(kFlatBytes <= 0xFFFF);
  std::memcpy(flat + kLead - kMaxSlotChars, tail_, kMaxSlotChars);
  size_t line_start = kLead - static_cast<size_t>(tail_len_);
  const uint32_t* const steps = step_.data();
  const uint64_t* const next_state = next_state_.data();
  // Only the low 32 bits are the state; the shift reads only its low 6.
  uint64_t state = state_;
  uint32_t held = held_;
  const __m128i mark = _mm_set1_epi8(static_cast<char>(kLineEndMark));
  const __m128i zero = _mm_setzero_si128();
  do {
    const uint8_t* const stop = next_ + std::min<size_t>(kChunkBytes, static_cast<size_t>(end_ - next_));
    uint8_t* dst = flat + kLead;
    const uint8_t* p = next_;
    auto expand_byte = [&](ptrdiff_t k) __attribute__((always_inline)) {
      const uint32_t b = p[k];
      // Read a byte at a time, a step's parts cost no shifts (the order is the machine's, little-endian).
      const uint8_t* const e = reinterpret_cast<const uint8_t*>(steps + static_cast<uint32_t>(state + b));
      state = next_state[b] >> (state % 64);
      uint16_t two;
      std::memcpy(&two, e, 2);
      two = static_cast<uint16_t>(two | held);
      std::memcpy(dst, &two, 2);
      dst += e[2];
      held = e[3];
    };
    if constexpr (kBytesPerTurn > 1) {
      for (; stop - p >= kBytesPerTurn; p += kBytesPerTurn) {
#pragma GCC unroll 8
        for (ptrdiff_t k = 0; k < kBytesPerTurn; ++k) expand_byte(k);
      }
    }
    for (; p != stop; ++p) expand_byte(0);
    next_ = stop;
    const size_t used = static_cast<size_t>(dst - flat);
    StoreLead(flat + used, zero, zero, zero, zero, zero, zero);

    // The marks' places, 32 characters at a time, one by one within them (measured faster than taking
    // the first two without a branch, or eight at a time through a table).
    size_t found = 0;
    for (size_t at = kLead; at < used; at += 32) {
      const __m128i* const group = reinterpret_cast<const __m128i*>(flat + at);
      uint32_t is_mark = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(group), mark))) |
                         static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(group + 1), mark)))
                             << 16;
      for (; is_mark != 0; is_mark &= is_mark - 1)
        marks[found++] = static_cast<uint16_t>(at + static_cast<size_t>(__builtin_ctz(is_mark)));
    }

    // A line over a slot keeps the slot's worth; the copy of a whole slot's worth stays inside it.
    const size_t take = std::min(found, static_cast<size_t>(max_lines_ - count_));
    uint8_t* slot = out_.Slot(count_ + 1);
    for (size_t k = 0; k < take; ++k, slot += kSlotSize) {
      const size_t line_end = marks[k];
      CopySlotsWorth(slot + 1, flat + line_start);
      slot[0] = static_cast<uint8_t>(std::min<size_t>(line_end - line_start, kMaxSlotChars));
      line_start = line_end + 1;
    }
    count_ += static_cast<int>(take);
    if (count_ == max_lines_) {  // the rest of the stream is never stored
      next_ = end_;
      break;
    }

    // The open line moves before the next chunk: its first slot's worth of characters, ending at kLead.
    const size_t open = std::min<size_t>(used - line_start, kMaxSlotChars);
    const uint8_t* from = flat + line_start + open - kLead;
    {  // loaded whole before any store, as the two places may overlap
      const __m128i* const src = reinterpret_cast<const __m128i*>(from);
      StoreLead(flat, _mm_loadu_si128(src), _mm_loadu_si128(src + 1), _mm_loadu_si128(src + 2),
                _mm_loadu_si128(src + 3), _mm_loadu_si128(src + 4), _mm_loadu_si128(src + 5));
    }
    line_start = kLead - open;
  } while (next_ != end_ && count_ < lines);
  std::memcpy(tail_, flat + kLead - kMaxSlotChars, kMaxSlotChars);
  tail_len_ = static_cast<int>(kLead - line_start);
  state_ = static_cast<uint32_t>(state);
  held_ = held;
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
