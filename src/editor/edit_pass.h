// One editing pass on the console: the pending command first, then keys from the keyboard until an exit
// key, with the status callback called while the editor waits.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "editor/engine.h"
#include "platform/console.h"

namespace scv::editor {

// Called over and over while the editor waits for a key: the kind (1 asks for the lock indicators) and
// the keyboard's shift-state byte (Caps Lock bit 6, Num Lock bit 5, Scroll Lock bit 4).
using StatusCallback = std::function<void(int kind, uint8_t shift_state)>;

struct PassSettings {
  StatusCallback status;
  std::function<uint8_t()> shift_state;  // empty: no lock is on
  // How long one wait for a key lasts before the status callback is called again.
  int idle_ms = 10;
};

// Runs the pass and returns its end: the index of the exit key, or -1 for Ctrl-K D. While it runs, the
// editor's key_waiting and show_now hooks go to the console.
int EditPass(platform::Console& con, Editor& editor, std::span<const int> pending, const PassSettings& settings);

}  // namespace scv::editor
