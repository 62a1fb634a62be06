// Reading DOS text files a line at a time, the way the programs always have: CR LF or a bare LF ends a
// line, a last line without an ending still counts, and Ctrl-Z ends the file. Only the first `keep`
// characters of a line are kept; the rest of a longer line is skipped unread. A document is read through
// DocumentReader, which also takes a UTF-8 file as the code page 437 text it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/utf8_text.h"
#include "platform/files.h"

namespace scv::core {

inline constexpr uint8_t kCtrlZ = 26;
// How much of a line the line-oriented readers ever look at.
inline constexpr size_t kReadLineChars = 255;

class TextLineReader {
 public:
  // Opens the file for reading; a missing or unreadable file raises IoError. With `lone_cr_ends_line`
  // a CR that no LF follows ends its line too, for lists written where a CR alone ends lines.
  explicit TextLineReader(const std::string& path, bool lone_cr_ends_line = false);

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
  bool lone_cr_ends_line_;
};

// True when the file, up to its Ctrl-Z, its end or its first megabyte, is UTF-8 holding characters above
// 127 (IsUtf8Text).
bool IsUtf8TextFile(const std::string& path);

// A document's lines in code page 437. A file that is UTF-8 with characters above 127 is converted line
// by line (Utf8ToCp437) and its tabs are expanded to the next multiple of 8, so that the line limits hold
// for what the reader will see; any other file is taken byte for byte, as it always was.
class DocumentReader {
 public:
  // Opens the file and tells its encoding (one look through it); a missing file raises IoError.
  // `lone_cr_ends_line` as for TextLineReader.
  explicit DocumentReader(const std::string& path, bool lone_cr_ends_line = false);

  // The next line, at most `keep` characters after conversion. False at the end of the file, and at a
  // line holding a character that code page 437 cannot show; then failure() says where it stands.
  bool Next(std::string& line, size_t keep = kReadLineChars);
  bool utf8() const { return utf8_; }
  // The conversion that stopped, its line counted in the whole file; nothing while all went well.
  const std::optional<Utf8Conversion>& failure() const { return failure_; }

 private:
  bool utf8_;
  TextLineReader lines_;
  std::string raw_;
  int line_number_ = 0;
  std::optional<Utf8Conversion> failure_;
};

}  // namespace scv::core
