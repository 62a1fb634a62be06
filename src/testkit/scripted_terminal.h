// The terminal and clock of the screen tests: keys come from a script, time is virtual, and what the
// program showed is kept for the test to look at.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/io_error.h"
#include "platform/terminal.h"

namespace scv::testkit {

class ScriptedClock final : public platform::Clock {
 public:
  uint64_t NowMs() override { return now_; }
  void SleepMs(int ms) override {
    if (ms > 0) now_ += static_cast<uint64_t>(ms);
    slept_ += ms > 0 ? ms : 0;
  }
  void Advance(uint64_t ms) { now_ += ms; }
  uint64_t slept() const { return slept_; }
  // The time of day runs with the virtual time; it reads 09:05 until a test sets it.
  platform::TimeOfDay LocalTime() override {
    const uint64_t minutes = (day_minutes_ + ElapsedMinutes()) % kMinutesPerDay;
    return {static_cast<int>(minutes / 60), static_cast<int>(minutes % 60)};
  }
  void set_time_of_day(int hour, int minute) {
    day_minutes_ = (static_cast<uint64_t>(hour * 60 + minute) + kMinutesPerDay - ElapsedMinutes() % kMinutesPerDay);
  }

 private:
  static constexpr uint64_t kStart = 1'000'000, kMinutesPerDay = 24 * 60;
  uint64_t ElapsedMinutes() const { return (now_ - kStart) / 60'000; }
  uint64_t now_ = kStart;
  uint64_t slept_ = 0;
  uint64_t day_minutes_ = 9 * 60 + 5;
};

// Thrown when the program waits without limit for a key the script does not have: a test that forgot a
// key fails at once instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script ran out while the program waited for a key") {}
};

class ScriptedTerminal final : public platform::Terminal {
 public:
  explicit ScriptedTerminal(ScriptedClock& clock) : clock_(clock) {}

  // The script: keys, and pauses during which no key comes.
  void Keys(std::initializer_list<int> keys);
  void Type(std::string_view text);  // each byte as its key (bytes above 127 as HighCharKey)
  void Pause(int ms);
  // Runs with the cells each time they are presented (before every key read, and when a progress screen
  // presents on its own), for tests that change the world at that moment.
  void set_on_present(std::function<void(const platform::CellBuffer&)> hook) { on_present_ = std::move(hook); }

  void Present(const platform::CellBuffer& cells, const platform::CursorState& cursor) override;
  std::optional<int> ReadKey(int timeout_ms) override;
  void FlushInput() override { ++flushes_; }
  void Suspend() override { ++suspends_; }
  void Resume() override { ++resumes_; }
  void ResumeKeys() override { ++key_resumes_; }
  void SetEditorKeys(bool on) override { editor_keys_ = on; }
  // Kept for the test to run as a hangup would.
  void SetRescue(std::function<void()> rescue) override { rescue_ = std::move(rescue); }
  // The break key comes at the n-th look for it (0: never).
  void BreakAtCheck(int n) { break_at_ = n; }
  void CheckBreak() override {
    if (++break_checks_ == break_at_) throw platform::ProgramExit(255);
  }

  // What the terminal shows now.
  const platform::CellBuffer& shown() const { return shown_; }
  const platform::CursorState& cursor() const { return cursor_; }
  // The screen as it was each time the program asked for a key, in order.
  const std::vector<platform::CellBuffer>& at_reads() const { return at_reads_; }
  // The cursor as it was at each of those reads.
  const std::vector<platform::CursorState>& cursors_at_reads() const { return cursors_at_reads_; }
  int presents() const { return presents_; }
  int flushes() const { return flushes_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  int key_resumes() const { return key_resumes_; }
  bool editor_keys() const { return editor_keys_; }
  const std::function<void()>& rescue() const { return rescue_; }
  size_t keys_left() const { return script_.size(); }

 private:
  struct Step {
    int key;  // valid when pause_ms == 0
    int pause_ms;
  };
  ScriptedClock& clock_;
  int break_at_ = 0, break_checks_ = 0;
  std::deque<Step> script_;
  platform::CellBuffer shown_;
  platform::CursorState cursor_;
  std::vector<platform::CellBuffer> at_reads_;
  std::vector<platform::CursorState> cursors_at_reads_;
  std::function<void(const platform::CellBuffer&)> on_present_;
  std::function<void()> rescue_;
  int presents_ = 0, flushes_ = 0, suspends_ = 0, resumes_ = 0, key_resumes_ = 0;
  bool editor_keys_ = false;
};

}  // namespace scv::testkit
