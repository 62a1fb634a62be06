// The one seam between the programs and a real terminal: present cells, read keys.
#pragma once

#include <functional>
#include <optional>

#include "platform/cells.h"

namespace scv::platform {

enum class CursorShape { kNormal, kBlock };

struct CursorState {
  int col = 1;  // 1-based
  int row = 1;
  bool visible = true;
  CursorShape shape = CursorShape::kNormal;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Make the terminal show these cells and this cursor; an implementation sends only what changed.
  virtual void Present(const CellBuffer& cells, const CursorState& cursor) = 0;
  // The next key code; waits at most timeout_ms (negative: without limit). Nothing when the time ran out.
  virtual std::optional<int> ReadKey(int timeout_ms) = 0;
  // Drop every key typed but not yet read.
  virtual void FlushInput() = 0;
  // Hand the terminal to a child program, in the modes it had before we took it.
  virtual void Suspend() = 0;
  // Take it again after the child (or after ResumeKeys); the next Present redraws every cell.
  virtual void Resume() = 0;
  // Take only the keys back after the child: they are read as ours, while the terminal goes on showing
  // what the child left there instead of our screen. Frames wait until Resume, or until one changes a
  // cell, which has something to be seen and so brings our screen back for it.
  virtual void ResumeKeys() { Resume(); }
  // On, Ctrl-S, Ctrl-Q, Ctrl-Z, Ctrl-C and Ctrl-\ arrive as the keys 19, 17, 26, 3 and 28, with no job
  // control or signal; off (as a terminal starts), they do what they do outside the editor. Flow control
  // is off either way: outside the editor Ctrl-S and Ctrl-Q are keys that the screens ignore.
  virtual void SetEditorKeys(bool /*on*/) {}
  // While set (the editor sets it while its text is open), a hangup or terminate, or the terminal going
  // away, does not end the program in the middle of whatever it does: the next key wait, present or
  // break check runs `rescue`, which must neither draw nor read keys nor raise, and then ends the
  // program as the signal would have. Empty: such a signal ends the program at once.
  virtual void SetRescue(std::function<void()> /*rescue*/) {}
  // Raises the break (ProgramExit 255) when the break key has come since the last look, without reading
  // a key: for work that runs a long time without asking for one.
  virtual void CheckBreak() {}
};

}  // namespace scv::platform
