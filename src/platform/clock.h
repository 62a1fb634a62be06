// Milliseconds and sleeping, behind one seam so that tests run on virtual time.
#pragma once

#include <cstdint>

namespace scv::platform {

// The local time of day, as the clocks on the screens show it.
struct TimeOfDay {
  int hour = 0;  // 0-23
  int minute = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(int ms) = 0;
  // The wall clock's time of day in the local time zone.
  virtual TimeOfDay LocalTime();
};

class SteadyClock final : public Clock {
 public:
  uint64_t NowMs() override;
  void SleepMs(int ms) override;
};

}  // namespace scv::platform
