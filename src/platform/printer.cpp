/*
 * Composes a whole print job in one string and hands it over in a single Print call; a printer
 * that is not ready gets no bytes.
 */
#include "platform/printer.h"

namespace scv::platform {

namespace {

class Absent final : public Printer {
 public:
  bool Ready() override { return false; }
  PrintOutcome Print(std::string_view) override { return PrintOutcome::kNotReady; }
};

}  // namespace

Printer& NoPrinter() {
  static Absent none;
  return none;
}

void AppendTextLine(std::string& job, std::string_view line) {
  job.append(line);
  job.append("\r\n");
}

void AppendFormFeed(std::string& job) {
  AppendTextLine(job, "\f");
}

PrintOutcome PrintTextLines(Printer& printer, const std::vector<std::string>& lines) {
  if (!printer.Ready()) return PrintOutcome::kNotReady;
  std::string job;
  for (const std::string& line : lines) AppendTextLine(job, line);
  // With no lines the job is still "\f\r\n", which ejects a page.
  AppendFormFeed(job);
  return printer.Print(job);
}

}  // namespace scv::platform
