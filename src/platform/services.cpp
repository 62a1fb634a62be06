/*
 * Looks up the program's path once, but hands over memory and lock keys as functions, run at each
 * query.
 */
#include "platform/services.h"

#include "platform/file_names.h"
#include "platform/keyboard_leds.h"
#include "platform/memory.h"

namespace scv::platform {

Services SystemServices(Clock& clock, OwnPath own) {
  // Holds `clock` by reference, so it must outlive the returned Services.
  Services services(clock);
  services.own_path = own == OwnPath::kReal ? OwnExePath() : StartedExePath();
  services.largest_free_block = [] { return LargestFreeBlock(); };
  services.lock_keys = KeyboardLockState;
  return services;
}

}  // namespace scv::platform
