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

  // Around a child program: hand the terminal over, and take it back with every cell drawn anew (while
  // a ChildScreensKept lives, only the keys are taken back).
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
  bool keep_child_screens_ = false;
  friend class ChildScreensKept;
};

// While one lives (an entry's command lines run), what a child program leaves on the terminal stays
// there after it ends, through the pauses and the children that follow, as it did on the PC, where all
// programs drew on one screen: the keys are ours again at once, our screen is not drawn. A frame that
// changes a cell (a message) brings our screen back for it; Show brings it back at the end. Showing may
// end the program (a terminal left too small, and Q), so Show is called and never left to the
// destructor, which only stops the keeping (an end on its way up draws its report, which shows ours).
class ChildScreensKept {
 public:
  explicit ChildScreensKept(Console& con) : con_(con) { con_.keep_child_screens_ = true; }
  ~ChildScreensKept() { con_.keep_child_screens_ = false; }
  ChildScreensKept(const ChildScreensKept&) = delete;
  ChildScreensKept& operator=(const ChildScreensKept&) = delete;
  void Show() {
    con_.keep_child_screens_ = false;
    con_.Resume();
  }

 private:
  Console& con_;
};

}  // namespace scv::platform
