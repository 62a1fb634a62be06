// ExpandLines on any stream: it never writes past the buffer it is given, never yields more lines than
// asked for or a line longer than a slot holds, and counting it or expanding it a few lines at a time
// gives the same.
// Input: 15 bytes of CodeTable, one byte choosing the line limit (and the steps of the expansion in
// parts), then the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scv::core;
  if (size < 16) return 0;
  CodeTable table;
  std::copy(data, data + 15, table.begin());
  static const int kLimits[] = {kMaxLines, 19, 1, 0};
  const int max_lines = kLimits[data[15] % 4];
  auto lines = std::make_unique<LineBuffer>();
  const int count = ExpandLines(data + 16, size - 16, table, *lines, max_lines);
  if (count < 0 || count > max_lines) scv::fuzz::Broken("line count out of range");
  if (CountLines(data + 16, size - 16, table, max_lines) != count) scv::fuzz::Broken("CountLines differs");
  for (int n = 1; n <= count; ++n)
    if (lines->Line(n).size() > static_cast<size_t>(kMaxSlotChars)) scv::fuzz::Broken("line longer than a slot");

  auto parts = std::make_unique<LineBuffer>();
  LineExpander expander(data + 16, size - 16, table, *parts, max_lines);
  const int step = 1 + data[15] / 4 % 16;
  for (int asked = step; asked <= kMaxLines && expander.ExpandTo(asked) < count; asked += step) {
  }
  if (expander.ExpandAll() != count) scv::fuzz::Broken("expanding in parts gives another line count");
  for (int n = 1; n <= count; ++n)
    if (parts->Line(n) != lines->Line(n)) scv::fuzz::Broken("expanding in parts gives another line");
  return 0;
}
