#include "core/nibble_codec.h"

#include <algorithm>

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
  out.clear();
  const auto map = CodeMap(table);
  count = std::clamp(count, 0, kMaxLines);
  // Every character costs at most three nibbles: reserving that bound up front (capped at max_bytes)
  // keeps the inner loop free of reallocation.
  size_t worst = 0;
  for (int n = 1; n <= count; ++n) worst += lines.Slot(n)[0];
  out.resize(std::min(max_bytes, (worst * 3 + 1) / 2));
  uint8_t* dst = out.data();
  size_t used = 0;
  bool waiting = false;
  uint8_t high = 0;
  auto put = [&](uint8_t nibble) -> bool {
    if (!waiting) {
      high = nibble;
      waiting = true;
      return true;
    }
    if (used == out.size()) return false;
    dst[used++] = static_cast<uint8_t>(high << 4 | nibble);
    waiting = false;
    return true;
  };
  for (int n = 1; n <= count; ++n) {
    const uint8_t* slot = lines.Slot(n);
    for (int i = 1; i <= slot[0]; ++i) {
      uint8_t c = slot[i];
      uint8_t code = map[c];
      bool ok = code != kEscapeNibble
                    ? put(code)
                    : put(kEscapeNibble) && put(static_cast<uint8_t>(c >> 4)) && put(static_cast<uint8_t>(c & 15));
      if (!ok) {
        out.clear();
        return std::nullopt;
      }
    }
  }
  if (waiting && !put(kEscapeNibble)) {
    out.clear();
    return std::nullopt;
  }
  out.resize(used);
  return used;
}

int ExpandLines(const uint8_t* data, size_t length, const CodeTable& table, LineBuffer& out, int max_lines) {
  max_lines = std::clamp(max_lines, 0, kMaxLines);
  int count = 0;
  // The line being built is written straight into its slot; once max_lines lines are stored, further
  // characters go to a scratch line that is never kept.
  uint8_t scratch[kSlotSize];
  uint8_t* line = max_lines > 0 ? out.Slot(1) : scratch;
  int len = 0;
  bool escape = false, held = false;
  uint8_t high = 0;
  auto emit = [&](uint8_t c) {
    if (c == kLineEndMark) {
      line[0] = static_cast<uint8_t>(len);
      len = 0;
      if (count < max_lines) ++count;
      line = count < max_lines ? out.Slot(count + 1) : scratch;
      return;
    }
    if (len < kMaxSlotChars) line[1 + len++] = c;
  };
  auto nibble = [&](uint8_t x) {
    if (escape) {
      if (!held) {
        high = x;
        held = true;
      } else {
        emit(static_cast<uint8_t>(high << 4 | x));
        held = false;
        escape = false;
      }
    } else if (x == kEscapeNibble) {
      escape = true;
    } else {
      emit(table[x]);
    }
  };
  for (size_t i = 0; i < length; ++i) {
    nibble(static_cast<uint8_t>(data[i] >> 4));
    nibble(static_cast<uint8_t>(data[i] & 15));
  }
  return count;
}

}  // namespace scv::core
