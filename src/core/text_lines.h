// Reading DOS text files a line at a time, the way the programs always have: CR LF or a bare LF ends a
// line, a last line without an ending still counts, and Ctrl-Z ends the file. Only the first `keep`
// characters of a line are kept; the rest of a longer line is skipped unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace scv::core {

inline constexpr uint8_t kCtrlZ = 26;
// How much of a line the line-oriented readers ever look at.
inline constexpr size_t kReadLineChars = 255;

class TextLineReader {
 public:
  // Opens the file for reading; a missing or unreadable file raises IoError.
  explicit TextLineReader(const std::string& path);

  // The next line into `line` (without its ending, at most `keep` characters). False at the end of the
  // file; a file that ends with a line ending has no empty line after it.
  bool Next(std::string& line, size_t keep = kReadLineChars);

 private:
  bool Fill();  // false when nothing more is left to read
  int Peek();   // -1 at the end (a Ctrl-Z is the end)

  platform::File file_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool at_end_ = false;
};

}  // namespace scv::core
