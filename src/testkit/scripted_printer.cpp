/*
 * Plays out a print job by the test's settings: a job refused as not ready is not kept, and the
 * hook runs on the stored job before the outcome goes back.
 */
#include "testkit/scripted_printer.h"

namespace scv::testkit {

using platform::PrintOutcome;

platform::PrintOutcome ScriptedPrinter::Print(std::string_view bytes) {
  if (!ready) return PrintOutcome::kNotReady;
  const bool breaks = fail_after && *fail_after < bytes.size();
  jobs_.emplace_back(breaks ? bytes.substr(0, *fail_after) : bytes);
  if (on_job) on_job(jobs_.back());
  return breaks ? PrintOutcome::kFailed : PrintOutcome::kPrinted;
}

}  // namespace scv::testkit
