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

}  // namespace scv::core
