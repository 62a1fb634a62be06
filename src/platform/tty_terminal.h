// The real terminal: the cell buffer drawn by our own Presenter (one write per frame), keys and the
// mouse read from the terminal and decoded by KeyDecoder. While one is open it owns the terminal, and
// every way out of the program (an orderly end, a signal, a crash) gives the terminal back in the modes
// it was found in.
#pragma once

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/terminal.h"

namespace scv::platform {

// The least terminal the screens fit in.
inline constexpr int kMinTerminalCols = 80;
inline constexpr int kMinTerminalRows = 25;

// The line shown while the terminal is smaller than 80 x 25; without the way out while the editor holds
// text (`may_quit` false).
std::string TooSmallMessage(int cols, int rows, bool may_quit = true);

struct TerminalTraits;

class TtyTerminal final : public Terminal {
 public:
  // Takes the terminal whose keys come on input_fd and whose screen is output_fd. Nothing, and in `why`
  // the reason for the program to print before it ends, when they are not a terminal, the terminal type
  // (TERM) is not set, is unknown or cannot place the cursor, or another TtyTerminal is open.
  static std::unique_ptr<TtyTerminal> Open(std::string& why, int input_fd = STDIN_FILENO,
                                           int output_fd = STDOUT_FILENO);
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void Present(const CellBuffer& cells, const CursorState& cursor) override;
  // Raises ProgramExit(255) once the break key has come.
  std::optional<int> ReadKey(int timeout_ms) override;
  void FlushInput() override;
  void Suspend() override;
  void Resume() override;
  void ResumeKeys() override;
  void SetEditorKeys(bool on) override;
  void SetRescue(std::function<void()> rescue) override;
  void CheckBreak() override;

 private:
  TtyTerminal(const TerminalTraits& traits, int input_fd, int output_fd);
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace scv::platform
