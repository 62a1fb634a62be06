// A console for the build's tools that run the program's own screens: keys from a script, time that
// passes only in the program's waits, and the screen taken at the first key read the script cannot
// answer, whether the code waits without limit or only looks: the moment the screen is complete and
// waits for its author. (The tests' scripted terminal lives in the testkit, which only test builds have;
// the slides and the information file are made in every build.)
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/cells.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/services.h"
#include "platform/terminal.h"

namespace scv::tools {

// Thrown out of the screen's code at that moment.
struct ScreenComplete {};

class VirtualClock final : public platform::Clock {
 public:
  uint64_t NowMs() override { return now_; }
  void SleepMs(int ms) override { now_ += ms > 0 ? static_cast<uint64_t>(ms) : 0; }
  // A fixed time of day, so that a screen with a clock is the same in every build.
  platform::TimeOfDay LocalTime() override { return {10, 30}; }

 private:
  uint64_t now_ = 1'000'000;
};

class CaptureTerminal final : public platform::Terminal {
 public:
  void Keys(std::initializer_list<int> keys) { script_.insert(script_.end(), keys); }
  // Each character as its key (plain text: no bytes above 127).
  void Type(std::string_view text) { script_.insert(script_.end(), text.begin(), text.end()); }

  void Present(const platform::CellBuffer& cells, const platform::CursorState&) override { shown_ = cells; }
  std::optional<int> ReadKey(int timeout_ms) override;
  void FlushInput() override {}
  void Suspend() override {}
  void Resume() override {}

  // The screen as the terminal last showed it, and as it stood when the run was stopped.
  const platform::CellBuffer& shown() const { return shown_; }
  const std::optional<platform::CellBuffer>& captured() const { return captured_; }

 private:
  std::deque<int> script_;
  platform::CellBuffer shown_;
  std::optional<platform::CellBuffer> captured_;
};

// Services with nothing of the system's: virtual time, plenty of memory, no own file, silence.
struct CaptureConsole {
  VirtualClock clock;
  platform::Services services = Services(clock);
  CaptureTerminal term;
  platform::Console con{term, services};

 private:
  static platform::Services Services(platform::Clock& clock);
};

}  // namespace scv::tools
