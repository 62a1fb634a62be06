/*
 * Plays the user's side of the terminal from a queue of keys and pauses, moving the virtual clock
 * instead of waiting. Each key read first records the screen and cursor last presented, then takes
 * steps off the front of the queue.
 */
#include "testkit/scripted_terminal.h"

#include "platform/keys.h"

namespace scv::testkit {

void ScriptedTerminal::Keys(std::initializer_list<int> keys) {
  for (int key : keys) script_.push_back({key, 0});
}

void ScriptedTerminal::Type(std::string_view text) {
  for (char c : text) script_.push_back({platform::HighCharKey(static_cast<unsigned char>(c)), 0});
}

void ScriptedTerminal::Pause(int ms) {
  script_.push_back({0, ms});
}

void ScriptedTerminal::Present(const platform::CellBuffer& cells, const platform::CursorState& cursor) {
  shown_ = cells;
  cursor_ = cursor;
  ++presents_;
  if (on_present_) on_present_(shown_);
}

std::optional<int> ScriptedTerminal::ReadKey(int timeout_ms) {
  at_reads_.push_back(shown_);
  cursors_at_reads_.push_back(cursor_);
  for (;;) {
    if (script_.empty()) {
      if (timeout_ms < 0) throw ScriptExhausted();
      clock_.Advance(static_cast<uint64_t>(timeout_ms));
      return std::nullopt;
    }
    Step& step = script_.front();
    if (step.pause_ms == 0) {
      int key = step.key;
      script_.pop_front();
      return key;
    }
    // With a timeout of 100 against a pause of 250, the read gives nothing and 150 of the pause
    // remain for the next one. A timeout equal to the pause uses it up, so a key queued right
    // behind it still arrives.
    if (timeout_ms >= 0 && timeout_ms < step.pause_ms) {
      step.pause_ms -= timeout_ms;
      clock_.Advance(static_cast<uint64_t>(timeout_ms));
      return std::nullopt;
    }
    clock_.Advance(static_cast<uint64_t>(step.pause_ms));
    script_.pop_front();
  }
}

}  // namespace scv::testkit
