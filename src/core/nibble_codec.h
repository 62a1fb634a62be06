// The system's own compression of text: the 15 most frequent characters cost one nibble, all others
// three (15, high nibble, low nibble). "~" never enters a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/line_buffer.h"

namespace scv::core {

using CodeTable = std::array<uint8_t, 15>;

// The largest compressed stream the programs keep for one document.
inline constexpr size_t kMaxStreamBytes = 50000;

// Counts the characters of a text file as DocumentReader reads it (each line's first 255 characters and
// one end mark per line, at least one line) and ranks them.
CodeTable BuildCodeTable(const std::string& path);
// The same ranking over counts already made (256 counters).
CodeTable RankCodeTable(std::array<uint32_t, 256> counts);

// Encodes lines 1..count (each ending in kLineEndMark) into a fresh stream. Nothing when the stream
// would exceed max_bytes; out then holds no valid stream.
std::optional<size_t> CompressLines(const LineBuffer& lines, int count, const CodeTable& table,
                                    std::vector<uint8_t>& out, size_t max_bytes = kMaxStreamBytes);

// Decodes a stream into lines without their end marks; returns the line count. Never stores past
// slot max_lines (790 for documents, 19 for HyperText entries): further lines are dropped.
int ExpandLines(const uint8_t* data, size_t length, const CodeTable& table, LineBuffer& out, int max_lines = kMaxLines);

// The line count ExpandLines would give, found without storing anything.
int CountLines(const uint8_t* data, size_t length, const CodeTable& table, int max_lines = kMaxLines);

// ExpandLines a part at a time (the lines of the first screen first, the rest later), with the same
// result in the end. The stream and the buffer must outlive it.
class LineExpander {
 public:
  LineExpander(const uint8_t* data, size_t length, const CodeTable& table, LineBuffer& out, int max_lines = kMaxLines);
  // Expands on until at least `lines` lines are stored or the stream is used up; returns the lines stored
  // (those of the rest of a chunk of the stream too: it works a chunk at a time).
  int ExpandTo(int lines);
  int ExpandAll() { return ExpandTo(kMaxLines + 1); }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  LineBuffer& out_;
  int max_lines_;
  int count_ = 0;
  // The line not yet ended: its first characters (at most a slot's worth) stand at the end of tail_.
  int tail_len_ = 0;
  uint8_t tail_[kMaxSlotChars] = {};
  // Three states: between characters; the next byte's high nibble ends an escaped character whose
  // high half is held_; the next byte is an escaped character. Each is held as where its steps begin
  // in step_, and these places are chosen so that, taken modulo 64, they are also the bit at which a
  // byte's next_state_ holds the state that follows it: the chain from one byte to the next is then
  // one shift. From an escaped character the next state is always the first, 0: its field is the empty
  // top of the word, and the other field lies 32 bits above the first, so that the low 32 bits of the
  // shifted word are the state, with nothing to clear.
  static constexpr uint32_t kBetween = 0, kHighHeld = 256 + 32, kEscaped = 512 + 48;
  uint32_t state_ = kBetween;
  uint32_t held_ = 0;
  // What a byte gives in a state, as a word: its characters (the first in bits 0-7, the second in
  // 8-15), how many (bits 16-23), and the high half of an escaped character it leaves held for the
  // next byte (bits 24-31).
  std::array<uint32_t, kEscaped + 256> step_;  // per state, then per byte
  std::array<uint64_t, 256> next_state_;       // per byte, a field per state
};

}  // namespace scv::core
