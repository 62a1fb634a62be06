/*
 * Answers key reads from the front of the script. Once it is empty, the last shown screen is kept
 * and ScreenComplete unwinds the caller.
 */
#include "capture_console.h"

namespace scv::tools {

std::optional<int> CaptureTerminal::ReadKey(int) {
  if (script_.empty()) {
    // Copied before the throw, so the catcher finds the screen in captured().
    captured_ = shown_;
    throw ScreenComplete{};
  }
  const int key = script_.front();
  script_.pop_front();
  return key;
}

platform::Services CaptureConsole::Services(platform::Clock& clock) {
  platform::Services services(clock);
  services.largest_free_block = [] { return uint64_t{256} << 20; };
  return services;
}

}  // namespace scv::tools
