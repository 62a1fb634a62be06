#include "core/text_lines.h"

#include <cstring>

#include "core/line_buffer.h"

namespace scv::core {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

TextLineReader::TextLineReader(const std::string& path, bool lone_cr_ends_line)
    : file_(path, platform::File::Mode::kRead), buffer_(kChunk), lone_cr_ends_line_(lone_cr_ends_line) {}

bool TextLineReader::Fill() {
  if (at_end_) return false;
  end_ = file_.Read(buffer_.data(), buffer_.size());
  pos_ = 0;
  if (end_ == 0) at_end_ = true;
  return end_ > 0;
}

int TextLineReader::Peek() {
  if (pos_ == end_ && !Fill()) return -1;
  uint8_t c = buffer_[pos_];
  if (c == kCtrlZ) {
    at_end_ = true;
    pos_ = end_ = 0;
    return -1;
  }
  return c;
}

bool TextLineReader::Next(std::string& line, size_t keep) {
  line.clear();
  if (Peek() < 0) return false;
  for (;;) {
    if (pos_ == end_ && !Fill()) return true;
    // Take the run of ordinary characters in the buffer at once.
    const uint8_t* start = buffer_.data() + pos_;
    size_t avail = end_ - pos_, run = 0;
    while (run < avail && start[run] != '\n' && start[run] != '\r' && start[run] != kCtrlZ) ++run;
    if (line.size() < keep) line.append(reinterpret_cast<const char*>(start), std::min(run, keep - line.size()));
    pos_ += run;
    if (run == avail) continue;
    uint8_t c = buffer_[pos_];
    if (c == kCtrlZ) {
      at_end_ = true;
      pos_ = end_ = 0;
      return true;
    }
    ++pos_;
    if (c == '\n') return true;
    // A CR ends the line when a LF, the end of the file or Ctrl-Z follows; a lone CR inside a line is
    // an ordinary character and stays.
    int next = Peek();
    if (next < 0) return true;
    if (next == '\n') {
      ++pos_;
      return true;
    }
    if (lone_cr_ends_line_) return true;
    if (line.size() < keep) line.push_back('\r');
  }
}

bool IsUtf8TextFile(const std::string& path) {
  // 790 lines of 80 characters of four bytes each take less than this: what lies beyond it cannot make a
  // document that fits the limits, and a huge file is not read through twice.
  constexpr size_t kLookBytes = 1 << 20;
  platform::File file(path, platform::File::Mode::kRead);
  std::string head(kLookBytes, '\0');
  head.resize(file.Read(head.data(), head.size()));
  if (const size_t ctrl_z = head.find(static_cast<char>(kCtrlZ)); ctrl_z != std::string::npos) head.resize(ctrl_z);
  return IsUtf8Text(head);
}

namespace {

constexpr size_t kTabStop = 8;

std::string ExpandTabs(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t')
      out.append(kTabStop - out.size() % kTabStop, ' ');
    else
      out += c;
  }
  return out;
}

}  // namespace

DocumentReader::DocumentReader(const std::string& path, bool lone_cr_ends_line)
    : utf8_(IsUtf8TextFile(path)), lines_(path, lone_cr_ends_line) {}

bool DocumentReader::Next(std::string& line, size_t keep) {
  if (failure_) return false;
  if (!utf8_) return lines_.Next(line, keep);
  // A character takes at most four bytes (and a byte-order mark three more): this many hold the first
  // `keep` characters whatever they are. A line cut short may end in part of one, and a character past
  // `keep`, shown or not, is skipped with the rest of the line.
  if (!lines_.Next(raw_, keep * 4 + 3)) return false;
  ++line_number_;
  // In code page 437 the glyph of byte 234 is an omega, but a document holds that byte as its line-end
  // mark: an omega typed in a UTF-8 file would split its line in two, so it is refused instead.
  Utf8Conversion converted = Utf8ToCp437(raw_, kLineEndMark);
  if (!converted.ok && static_cast<size_t>(converted.column) <= keep) {
    converted.line = line_number_;
    failure_ = std::move(converted);
    return false;
  }
  line = ExpandTabs(converted.text);
  if (line.size() > keep) line.resize(keep);
  return true;
}

}  // namespace scv::core
