// The lock keys. A terminal emulator does not report them; the Linux console does, through its keyboard
// lights, which the console keeps in step with the lock keys.
#pragma once

#include <cstdint>

namespace scv::platform {

// The lock keys as the PC's shift-state byte (Caps Lock bit 6, Num Lock bit 5, Scroll Lock bit 4), from
// the keyboard lights of the console on standard input or output; 0 where there is no such console.
uint8_t KeyboardLockState();

// The shift-state bits of the console's light bits (scroll 1, num 2, caps 4).
constexpr uint8_t LockStateFromLeds(unsigned leds) {
  return static_cast<uint8_t>(((leds & 4) ? 0x40 : 0) | ((leds & 2) ? 0x20 : 0) | ((leds & 1) ? 0x10 : 0));
}
static_assert(LockStateFromLeds(4) == 0x40 && LockStateFromLeds(2) == 0x20 && LockStateFromLeds(1) == 0x10);

}  // namespace scv::platform
