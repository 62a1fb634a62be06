// The printer: one destination that takes whole jobs of raw bytes. Text goes to it as lines ended by
// CR LF, and a page is ejected by a form feed on a line of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scv::platform {

// What became of one print command.
enum class PrintOutcome {
  kPrinted,   // the printer has taken every byte
  kNotReady,  // nothing was printed: no destination, stopped, not accepting jobs, or no printer service
  kFailed,    // the job broke off part-way: the printout may be incomplete
};

inline constexpr char kPrinterNotReady[] = "Printer not ready";
inline constexpr char kPrintingBrokeOff[] = "Printer error - the printout is not complete";

// The message a print command that did not print shows.
inline const char* PrintFailureText(PrintOutcome outcome) {
  return outcome == PrintOutcome::kNotReady ? kPrinterNotReady : kPrintingBrokeOff;
}

class Printer {
 public:
  virtual ~Printer() = default;
  // The destination exists, is not stopped and accepts jobs.
  virtual bool Ready() = 0;
  // Sends `bytes` unchanged as one job; kPrinted only once the printer has taken all of them.
  virtual PrintOutcome Print(std::string_view bytes) = 0;
};

// The printer of a program that has none: never ready.
Printer& NoPrinter();

// One text line as DOS writes it, to the printer or to a file: its bytes, then CR LF.
void AppendTextLine(std::string& job, std::string_view line);
// The form feed, on a line of its own.
void AppendFormFeed(std::string& job);

// Prints lines of text as one job closed by a form feed, after checking that the printer is ready: the
// block print of the editor.
PrintOutcome PrintTextLines(Printer& printer, const std::vector<std::string>& lines);

}  // namespace scv::platform
