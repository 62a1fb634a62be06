/*
 * Checks text files against the line limits and loads them into a LineBuffer's fixed slots. Both
 * loops pull lines until the reader returns false, then ask it for a failure, since a bad
 * character ends them just as the end of the file does. Checking stops at the first refusal;
 * loading silently cuts long lines.
 */
#include "core/line_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/text_lines.h"

namespace scv::core {

void LineBuffer::SetLine(int n, std::string_view text) {
  if (n < 1 || n > kMaxLines) return;
  uint8_t* slot = Slot(n);
  size_t len = std::min<size_t>(text.size(), kMaxSlotChars);
  // Bytes past len keep their old content; the length byte alone bounds the line.
  slot[0] = static_cast<uint8_t>(len);
  if (len) std::memcpy(slot + 1, text.data(), len);
}

std::string LineTooLongMessage(const std::string& name) {
  return "A line in " + name + " is longer than 80 characters.";
}

std::string TooManyLinesMessage(const std::string& name) {
  return name + " is longer than 790 lines.";
}

bool CheckTextFile(const std::string& name, const Report& report) {
  return CheckTextFile(name, [&report](int, const std::string& message) { report(message); });
}

bool CheckTextFile(const std::string& name, const LineReport& report) {
  DocumentReader reader(name);
  std::string line;
  int count = 0;
  while (reader.Next(line)) {
    // Tested before the count, so an 81-character 791st line is reported as too long, not as one
    // too many.
    if (line.size() > static_cast<size_t>(kMaxLineChars)) {
      report(count + 1, LineTooLongMessage(name));
      return false;
    }
    if (++count > kMaxLines) {
      report(count, TooManyLinesMessage(name));
      return false;
    }
  }
  if (reader.failure()) {
    report(reader.failure()->line, Utf8ConversionMessage(name, *reader.failure()));
    return false;
  }
  return true;
}

int LoadTextFile(const std::string& name, LineBuffer& buffer, const Report& refusal) {
  buffer.Clear();
  DocumentReader reader(name);
  std::string line;
  int count = 0;
  while (reader.Next(line, kMaxSlotChars)) {
    if (count == kMaxLines) {
      if (refusal) refusal(TooManyLinesMessage(name));
      return count;
    }
    ++count;
    // Leaves the slot's 81st character for the mark, which SetLine would otherwise cut off: 85
    // characters become 80 plus the mark.
    if (line.size() > static_cast<size_t>(kMaxLineChars)) line.resize(kMaxLineChars);
    line.push_back(static_cast<char>(kLineEndMark));
    buffer.SetLine(count, line);
  }
  if (reader.failure() && refusal) refusal(Utf8ConversionMessage(name, *reader.failure()));
  return count;
}

int LoadTextFile(const std::string& name, LineBuffer& buffer) {
  return LoadTextFile(name, buffer, nullptr);
}

}  // namespace scv::core
