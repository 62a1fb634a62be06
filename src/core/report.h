// How the data layer hands a user error to whoever shows it: the screens put the message in ErrorBox,
// the command-line compiler writes it with the file, and the line, it concerns.
#pragma once

#include <functional>
#include <string>

namespace scv::core {

using Report = std::function<void(const std::string& message)>;
// The same from a reader that knows the line of its file where the problem lies (counted from 1).
using LineReport = std::function<void(int line, const std::string& message)>;
// The same from a check that looks at several files: the file a message is about, and the line in it
// (0 when the message is about the file as a whole).
using PlacedReport = std::function<void(const std::string& file, int line, const std::string& message)>;

// A Report whose messages are placed in `file`, as a whole.
inline Report Placed(const PlacedReport& report, std::string file) {
  return [report, file = std::move(file)](const std::string& message) { report(file, 0, message); };
}
// A LineReport whose messages are placed in `file`.
inline LineReport PlacedLines(const PlacedReport& report, std::string file) {
  return [report, file = std::move(file)](int line, const std::string& message) { report(file, line, message); };
}
// A PlacedReport that keeps only the message: what the screens show.
inline PlacedReport Unplaced(const Report& report) {
  return [report](const std::string&, int, const std::string& message) { report(message); };
}

}  // namespace scv::core
