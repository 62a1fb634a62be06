#include "platform/cells.h"

#include <algorithm>
#include <cstring>

namespace scv::platform {

// By copies that double: built for size, a fill cell by cell stores a byte at a time.
void CellBuffer::Fill(Cell cell) {
  cells_[0] = cell;
  for (size_t n = 1; n < cells_.size(); n *= 2)
    std::memcpy(&cells_[n], &cells_[0], std::min(n, cells_.size() - n) * sizeof(Cell));
}

std::string CellBuffer::Text(int col, int row, int len) const {
  std::string out;
  // From column 78 with len 10, this yields three characters.
  for (int c = col; c < col + len && c <= kCols; ++c) out.push_back(static_cast<char>(at(c, row).ch));
  return out;
}

std::array<uint8_t, kCols * kRows * 2> CellBuffer::ToBytes() const {
  std::array<uint8_t, kCols * kRows * 2> out{};
  for (size_t i = 0; i < cells_.size(); ++i) {
    out[2 * i] = cells_[i].ch;
    out[2 * i + 1] = cells_[i].attr;
  }
  return out;
}

void CellBuffer::FromBytes(const uint8_t* bytes) {
  for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = Cell{bytes[2 * i], bytes[2 * i + 1]};
}

}  // namespace scv::platform
