// The real terminal: the cell buffer drawn by our own Presenter (one write per frame), keys and the
// mouse read from the terminal and decoded by KeyDecoder. While one is open it owns the terminal, and
// every way out of the program (an orderly end, a signal, a crash) gives the terminal back in the modes
// it was found in.
#pragma once

#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/terminal.h"

namespace scv::platform {

// The least terminal the screens fit in.
inline constexpr int kMinTerminalCols = 80;
inline constexpr int kMinTerminalRows = 25;

// The line shown while the terminal is smaller than 80 x 25.
std::string TooSmallMessage(int cols, int rows);

// Why the terminal could not be taken, for the program to print before it ends.
class TerminalUnavailable : public std::exception {
 public:
  explicit TerminalUnavailable(const char* why, const char* term = nullptr);
  const char* what() const noexcept override { return text_; }

 private:
  char text_[192];
};

class TtyTerminal final : public Terminal {
 public:
  // Takes the terminal whose keys come on input_fd and whose screen is output_fd. Throws
  // TerminalUnavailable when they are not a terminal, the terminal type (TERM) is unknown or cannot
  // place the cursor, or another TtyTerminal is open.
  explicit TtyTerminal(int input_fd = STDIN_FILENO, int output_fd = STDOUT_FILENO);
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void Present(const CellBuffer& cells, const CursorState& cursor) override;
  // Throws ProgramExit(255) once the break key has come.
  std::optional<int> ReadKey(int timeout_ms) override;
  void FlushInput() override;
  void Suspend() override;
  void Resume() override;
  void SetEditorKeys(bool on) override;
  void CheckBreak() override;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

std::unique_ptr<Terminal> OpenTerminal();

}  // namespace scv::platform
