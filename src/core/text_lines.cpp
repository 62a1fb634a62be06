#include "core/text_lines.h"

#include <cstring>

namespace scv::core {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

TextLineReader::TextLineReader(const std::string& path) : file_(path, platform::File::Mode::kRead), buffer_(kChunk) {}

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
    if (line.size() < keep) line.push_back('\r');
  }
}

}  // namespace scv::core
