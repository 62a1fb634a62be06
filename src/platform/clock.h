// Milliseconds and sleeping, behind one seam so that tests run on virtual time.
#pragma once

#include <cstdint>

namespace scv::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(int ms) = 0;
};

class SteadyClock final : public Clock {
 public:
  uint64_t NowMs() override;
  void SleepMs(int ms) override;
};

}  // namespace scv::platform
