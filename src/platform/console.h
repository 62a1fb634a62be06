// What every screen draws on and reads keys from: the cell buffer, the cursor, the current text colour,
// the terminal behind them, and the program's services (the clock among them). Drawing only changes cells; the terminal
// is brought up to date when the program waits (a key read, a delay) or asks for it with Present.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/cells.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/terminal.h"

namespace scv::platform {

class Console {
 public:
  Console(Terminal& terminal, Services& services) : terminal_(terminal), services_(services) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  CellBuffer& screen() { return screen_; }
  const CellBuffer& screen() const { return screen_; }
  Clock& clock() { return services_.clock; }
  Services& services() { return services_; }
  Terminal& terminal() { return terminal_; }

  // The current text colour: what a cleared screen and typed text are drawn in.
  uint8_t text_attr() const { return text_attr_; }
  void set_text_attr(uint8_t attr) { text_attr_ = attr; }

  const CursorState& cursor() const { return cursor_; }
  void GotoXY(int col, int row) {
    cursor_.col = col;
    cursor_.row = row;
  }
  void ShowCursor(bool visible) { cursor_.visible = visible; }
  void SetCursorShape(CursorShape shape) { cursor_.shape = shape; }
  void set_cursor(const CursorState& cursor) { cursor_ = cursor; }

  void Present() { terminal_.Present(screen_, cursor_); }

  // Waits for the next key without limit.
  int ReadKey();
  // Waits at most ms milliseconds (0: only looks); nothing when no key came.
  std::optional<int> ReadKeyFor(int ms);
  bool KeyPressed();
  // The key that KeyPressed found waiting, still in the buffer; nothing when none waits.
  std::optional<int> PeekKey() { return KeyPressed() ? peeked_ : std::nullopt; }
  // Empties the keyboard buffer.
  void FlushKeys();
  // Presents, then sleeps.
  void Delay(int ms);

  // Around a child program: hand the terminal over, and take it back with every cell drawn anew.
  void Suspend();
  void Resume();

  // The editor's control keys (see Terminal::SetEditorKeys); off until the editor turns them on.
  void SetEditorKeys(bool on) { terminal_.SetEditorKeys(on); }
  // What a hangup or terminate does first (see Terminal::SetRescue).
  void SetRescue(std::function<void()> rescue) { terminal_.SetRescue(std::move(rescue)); }
  void CheckBreak() { terminal_.CheckBreak(); }

 private:
  Terminal& terminal_;
  Services& services_;
  CellBuffer screen_;
  CursorState cursor_;
  uint8_t text_attr_ = Attr(kLightGray, kBlack);
  std::optional<int> peeked_;
};

}  // namespace scv::platform
