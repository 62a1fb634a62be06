// The text being edited, as one run of bytes with a gap at the place of the last change, so that typing
// and deleting move only the bytes between two changes. Positions count bytes from the start of the
// text; lines end with '\n'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scv::editor {

class GapText {
 public:
  // Room for `capacity` bytes, taken at once (bad_alloc when the heap has not got it).
  explicit GapText(size_t capacity);

  size_t size() const { return buf_.size() - (gap_end_ - gap_begin_); }
  size_t capacity() const { return buf_.size(); }
  char operator[](size_t pos) const {
    return static_cast<char>(pos < gap_begin_ ? buf_[pos] : buf_[pos + (gap_end_ - gap_begin_)]);
  }

  // Both need room (capacity) and pos within the text.
  void Insert(size_t pos, std::string_view bytes);
  void Erase(size_t pos, size_t count);
  void Assign(std::string_view bytes);

  std::string Substr(size_t pos, size_t count) const;
  std::string Str() const { return Substr(0, size()); }

  // The text from pos to the end, or from the start to pos, as one view: the gap is moved to pos. The
  // view lasts until the next change or the next move of the gap.
  std::string_view After(size_t pos);
  std::string_view Before(size_t pos);

  // Where the line holding pos starts, and where it ends (the position of its '\n', or size()).
  size_t LineStart(size_t pos) const;
  size_t LineEnd(size_t pos) const;
  // How many '\n' lie before pos.
  size_t CountLineEnds(size_t pos) const { return CountLineEnds(0, pos); }
  size_t CountLineEnds(size_t from, size_t to) const;
  // The start of the line `lines` lines after (or before, when negative) the line that starts at start;
  // stops at the first or the last line.
  size_t MoveLines(size_t start, long lines) const;

 private:
  void MoveGap(size_t pos);
  // The bytes of [from, to) as at most two views, on either side of the gap.
  template <typename F>
  void ForSpans(size_t from, size_t to, F&& f) const;

  std::vector<uint8_t> buf_;
  size_t gap_begin_ = 0, gap_end_ = 0;
};

}  // namespace scv::editor
