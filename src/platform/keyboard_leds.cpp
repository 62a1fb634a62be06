#include "platform/keyboard_leds.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <initializer_list>

namespace scv::platform {

uint8_t KeyboardLockState() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    char leds = 0;
    // Only a virtual console answers; on a pseudo-terminal the call fails and nothing is shown.
    if (::ioctl(fd, KDGETLED, &leds) == 0) return LockStateFromLeds(static_cast<unsigned char>(leds));
  }
  return 0;
}

}  // namespace scv::platform
