#include "core/entry_commands.h"

#include <algorithm>

namespace scv::core {

namespace {

// The first name of the "/R" and "/M" forms: everything before the first "/" less the one character
// (the blank) in front of it.
std::string FirstName(const std::string& text) {
  const size_t slash = text.find('/');
  return text.substr(0, slash == 0 ? 0 : slash - 1);
}

}  // namespace

bool IsCommandLine(std::string_view line) {
  return line.size() >= 2 && line[1] == '#';
}

std::string BuildCommandLine(std::string_view parameter) {
  // The part before the first comma, a blank, the part after it: the comma becomes the blank.
  std::string line(parameter);
  if (const size_t comma = line.find(','); comma != std::string::npos) line[comma] = ' ';
  return line;
}

std::string ProgramOf(std::string_view command_line) {
  const size_t start = command_line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const size_t end = command_line.find(' ', start);
  return std::string(command_line.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string BareName(const std::string& text) {
  const size_t slash = text.find_last_of("/\\");
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::vector<std::string> VoiceNames(const std::string& text) {
  if (text.find('/') == std::string::npos) return {text};
  if (text.find("/R") != std::string::npos) return {FirstName(text)};
  if (text.find("/M") == std::string::npos) return {};
  // The first name, then what follows the "/M" and its blank, cut at each blank.
  std::vector<std::string> names{FirstName(text)};
  const std::string rest = text.substr(std::min(text.find('/') + 3, text.size()));
  for (size_t start = 0;;) {
    const size_t blank = rest.find(' ', start);
    names.push_back(rest.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  if (names.size() > kMaxListNames) names.resize(kMaxListNames);
  for (std::string& name : names)
    if (name.size() > kMaxListName) name.resize(kMaxListName);
  return names;
}

}  // namespace scv::core
