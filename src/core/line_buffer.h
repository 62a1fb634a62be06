// One document in memory: 790 slots of 82 bytes, slot n holding line n as a length byte and up to 81
// characters. The owner keeps the line count beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/report.h"

namespace scv::core {

inline constexpr int kMaxLines = 790;
inline constexpr int kSlotSize = 82;
inline constexpr int kMaxSlotChars = 81;
inline constexpr int kMaxLineChars = 80;
inline constexpr uint8_t kLineEndMark = 234;

class LineBuffer {
 public:
  // Lines are numbered from 1.
  std::string_view Line(int n) const {
    const uint8_t* slot = Slot(n);
    return {reinterpret_cast<const char*>(slot + 1), slot[0]};
  }
  // Stores at most 81 characters.
  void SetLine(int n, std::string_view text);
  void Clear() { bytes_.fill(0); }
  const uint8_t* Slot(int n) const { return bytes_.data() + static_cast<size_t>(n - 1) * kSlotSize; }
  uint8_t* Slot(int n) { return bytes_.data() + static_cast<size_t>(n - 1) * kSlotSize; }

 private:
  std::array<uint8_t, kMaxLines * kSlotSize> bytes_{};
};

// Text files are read as DocumentReader reads them: a UTF-8 file is taken as the code page 437 text it
// stands for (its tabs expanded), and the limits hold for that.

// Holds a text file against the limits: refuses, after reporting, a line over 80 characters
// ("A line in " + name + " is longer than 80 characters."), a 791st line (name + " is longer than 790
// lines.") or, in a UTF-8 file, a character that code page 437 cannot show (Utf8ConversionMessage).
// An unreadable file raises IoError.
bool CheckTextFile(const std::string& name, const Report& report);
// The same, each refusal with the number of the line that caused it.
bool CheckTextFile(const std::string& name, const LineReport& report);

// Reads a text file into the buffer, every line ending with kLineEndMark (at most 80 characters before
// it), never past slot 790; returns the line count. DOS text: CR LF or a bare LF ends a line, a last line
// without an ending counts, Ctrl-Z ends the file.
int LoadTextFile(const std::string& name, LineBuffer& buffer);
// The same, told to `refusal` when the file cannot be compiled whole: more than 790 lines
// (TooManyLinesMessage; the rest was not read) or a character that cannot be shown (the lines before it
// were read), so that a compiler that skipped CheckTextFile can still refuse the file.
int LoadTextFile(const std::string& name, LineBuffer& buffer, const Report& refusal);

// The two limit messages of CheckTextFile.
std::string LineTooLongMessage(const std::string& name);
std::string TooManyLinesMessage(const std::string& name);

}  // namespace scv::core
