#include "core/text_lines.h"

#include <cstring>

#include "core/text_encoding.h"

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

bool IsUtf8TextFile(const std::string& path) {
  platform::File file(path, platform::File::Mode::kRead);
  std::vector<uint8_t> chunk(kChunk);
  Utf8Detector detector;
  // 790 lines of 80 characters of four bytes each take less than this: what lies beyond it cannot make a
  // document that fits the limits, and a huge file is not read through twice.
  constexpr size_t kLookBytes = 1 << 20;
  for (size_t looked = 0; detector.still_possible() && looked < kLookBytes; looked += kChunk) {
    const size_t got = file.Read(chunk.data(), chunk.size());
    if (got == 0) break;
    const std::string_view piece(reinterpret_cast<const char*>(chunk.data()), got);
    const size_t ctrl_z = piece.find(static_cast<char>(kCtrlZ));
    detector.Feed(piece.substr(0, ctrl_z));
    if (ctrl_z != std::string_view::npos) break;
  }
  return detector.IsUtf8Text();
}

DocumentReader::DocumentReader(const std::string& path) : utf8_(IsUtf8TextFile(path)), lines_(path) {}

bool DocumentReader::Next(std::string& line, size_t keep) {
  if (bad_line_ != 0) return false;
  if (!utf8_) return lines_.Next(line, keep);
  // A character takes at most four bytes: this many hold the first `keep` characters whatever they are.
  const size_t raw_keep = keep * 4 + 3;
  if (!lines_.Next(raw_, raw_keep)) return false;
  ++line_number_;
  // A line cut short may end in part of a character; what lies past `keep` is skipped in any case.
  Cp437Text converted = Utf8ToCp437(raw_, Tabs::kExpand);
  if (!converted.complete() && static_cast<size_t>(converted.bad_column) <= keep) {
    bad_line_ = line_number_;
    bad_column_ = converted.bad_column;
    return false;
  }
  line = std::move(converted.text);
  if (line.size() > keep) line.resize(keep);
  return true;
}

}  // namespace scv::core
