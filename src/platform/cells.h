// The 80 x 25 text screen as PC text memory holds it: a character byte (code page 437) and an
// attribute byte (foreground in the low nibble, background 0-7 above it) for every cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace scv::platform {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;

// The sixteen text colours; backgrounds use 0 to 7 only.
enum Color : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

constexpr uint8_t Attr(int fg, int bg) {
  return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4));
}
constexpr int Foreground(uint8_t attr) {
  return attr & 15;
}
constexpr int Background(uint8_t attr) {
  return (attr >> 4) & 7;
}

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = Attr(kLightGray, kBlack);
  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellBuffer {
 public:
  // Columns 1-80, rows 1-25, as the screens name them.
  Cell& at(int col, int row) { return cells_[Index(col, row)]; }
  const Cell& at(int col, int row) const { return cells_[Index(col, row)]; }
  static bool Contains(int col, int row) { return col >= 1 && col <= kCols && row >= 1 && row <= kRows; }

  CellBuffer() { Fill(Cell{}); }

  void Fill(Cell cell);

  // The characters of `len` cells from (col, row), as bytes; stops at the end of the row.
  std::string Text(int col, int row, int len) const;
  std::string RowText(int row) const { return Text(1, row, kCols); }

  // The 4000-byte dump of PC text memory: character, attribute, cell after cell.
  std::array<uint8_t, kCols * kRows * 2> ToBytes() const;
  void FromBytes(const uint8_t* bytes);  // reads 4000 bytes

  friend bool operator==(const CellBuffer&, const CellBuffer&) = default;

 private:
  static int Index(int col, int row) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kCols * kRows> cells_;
};

}  // namespace scv::platform
