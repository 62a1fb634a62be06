// The printer of the screen tests: it keeps every job it was given and can be told to be not ready or
// to break off part-way.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace scv::testkit {

class ScriptedPrinter final : public platform::Printer {
 public:
  bool ready = true;
  // A job breaks off after this many bytes: the printer keeps those and reports the failure.
  std::optional<size_t> fail_after;
  // Called with each job as it arrives, while the screen still shows what it showed during printing.
  std::function<void(const std::string&)> on_job;

  bool Ready() override {
    ++ready_checks_;
    return ready;
  }
  platform::PrintOutcome Print(std::string_view bytes) override;

  // Every job, as far as the printer took it.
  const std::vector<std::string>& jobs() const { return jobs_; }
  int ready_checks() const { return ready_checks_; }

 private:
  std::vector<std::string> jobs_;
  int ready_checks_ = 0;
};

}  // namespace scv::testkit
