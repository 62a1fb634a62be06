// The printer on Linux: the default destination of the CUPS scheduler (as $LPDEST, $PRINTER and the
// lpoptions files choose it), jobs sent raw. libcups is loaded when the printer is first asked for,
// so that a program runs on a machine without it: there the printer is simply never ready.
#pragma once

#include "platform/printer.h"

namespace scv::platform {

class CupsPrinter final : public Printer {
 public:
  // Every exchange with the scheduler waits at most this long for a connection or an answer.
  static constexpr int kTimeLimitMs = 5000;

  bool Ready() override;
  PrintOutcome Print(std::string_view bytes) override;
};

}  // namespace scv::platform
