/*
 * Gives the wall clock's hour and minute, and separately a steady millisecond count with sleeping.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace scv::platform {

TimeOfDay Clock::LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // A failed conversion reads as 00:00.
  if (localtime_r(&now, &local) == nullptr) return {};
  return {local.tm_hour, local.tm_min};
}

uint64_t SteadyClock::NowMs() {
  using namespace std::chrono;
  // Only differences between two readings carry meaning.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace scv::platform
