/*
 * Keeps the text in one buffer of fixed size as two runs, before gap_begin_ and from gap_end_ on,
 * with free space between them. Insert and Erase bring the gap to their position and then shift
 * only its edges. The const readers leave the gap alone and add its width to positions at or past
 * gap_begin_.
 */
#include "editor/gap_text.h"

#include <algorithm>
#include <cstring>

namespace scv::editor {

GapText::GapText(size_t capacity) : buf_(capacity), gap_begin_(0), gap_end_(capacity) {}

void GapText::MoveGap(size_t pos) {
  if (pos < gap_begin_) {
    const size_t n = gap_begin_ - pos;
    // With capacity 10, six bytes and the gap at 6 to 10, pos 2 sends bytes 2 to 5 to 6 to 9 and
    // leaves the gap at 2 to 6. Source and target overlap when n exceeds the gap's width, hence
    // memmove.
    std::memmove(buf_.data() + gap_end_ - n, buf_.data() + pos, n);
    gap_begin_ -= n;
    gap_end_ -= n;
  } else if (pos > gap_begin_) {
    const size_t n = pos - gap_begin_;
    std::memmove(buf_.data() + gap_begin_, buf_.data() + gap_end_, n);
    gap_begin_ += n;
    gap_end_ += n;
  }
}

void GapText::Insert(size_t pos, std::string_view bytes) {
  MoveGap(pos);
  if (bytes.empty()) return;
  std::memcpy(buf_.data() + gap_begin_, bytes.data(), bytes.size());
  gap_begin_ += bytes.size();
}

void GapText::Erase(size_t pos, size_t count) {
  MoveGap(pos);
  // The erased bytes are not touched; the gap widens over them.
  gap_end_ += count;
}

void GapText::Assign(std::string_view bytes) {
  // An empty view may have no data at all, which memcpy must not be given.
  if (!bytes.empty()) std::memcpy(buf_.data(), bytes.data(), bytes.size());
  gap_begin_ = bytes.size();
  gap_end_ = buf_.size();
}

template <typename F>
void GapText::ForSpans(size_t from, size_t to, F&& f) const {
  // With the gap at 3 to 7, [1, 5) gives f two bytes at index 1, then two at index 7 with text
  // position 3.
  if (from < gap_begin_) {
    const size_t end = std::min(to, gap_begin_);
    f(reinterpret_cast<const char*>(buf_.data()) + from, end - from, from);
    from = end;
  }
  if (from < to) {
    const size_t shift = gap_end_ - gap_begin_;
    f(reinterpret_cast<const char*>(buf_.data()) + from + shift, to - from, from);
  }
}

std::string GapText::Substr(size_t pos, size_t count) const {
  std::string out;
  out.reserve(count);
  ForSpans(pos, pos + count, [&](const char* p, size_t n, size_t) { out.append(p, n); });
  return out;
}

std::string_view GapText::After(size_t pos) {
  MoveGap(pos);
  return {reinterpret_cast<const char*>(buf_.data()) + gap_end_, buf_.size() - gap_end_};
}

std::string_view GapText::Before(size_t pos) {
  MoveGap(pos);
  return {reinterpret_cast<const char*>(buf_.data()), gap_begin_};
}

size_t GapText::LineStart(size_t pos) const {
  // Back through the part after the gap, then the part before it.
  const size_t shift = gap_end_ - gap_begin_;
  while (pos > gap_begin_) {
    // Looking at pos - 1 keeps a pos on a '\n' in the line it ends.
    if (buf_[pos - 1 + shift] == '\n') return pos;
    --pos;
  }
  if (pos == 0) return 0;
  const void* hit = memrchr(buf_.data(), '\n', pos);
  return hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - buf_.data()) + 1 : 0;
}

size_t GapText::LineEnd(size_t pos) const {
  size_t found = size();
  bool done = false;
  ForSpans(pos, size(), [&](const char* p, size_t n, size_t start) {
    // ForSpans cannot stop early, so a hit before the gap must not be overwritten by one after it.
    if (done) return;
    if (const void* hit = std::memchr(p, '\n', n)) {
      found = start + static_cast<size_t>(static_cast<const char*>(hit) - p);
      done = true;
    }
  });
  return found;
}

size_t GapText::CountLineEnds(size_t from, size_t to) const {
  size_t count = 0;
  ForSpans(from, to,
           [&](const char* p, size_t n, size_t) { count += static_cast<size_t>(std::count(p, p + n, '\n')); });
  return count;
}

size_t GapText::MoveLines(size_t start, long lines) const {
  for (; lines > 0; --lines) {
    const size_t end = LineEnd(start);
    if (end == size()) break;
    start = end + 1;
  }
  // start - 1 is the '\n' ending the previous line: in "ab\ncd", 3 leads to LineStart(2), which is
  // 0.
  for (; lines < 0 && start > 0; ++lines) start = LineStart(start - 1);
  return start;
}

}  // namespace scv::editor
