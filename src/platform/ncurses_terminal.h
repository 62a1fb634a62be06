// The real terminal: the cell buffer drawn through ncursesw, keys and the mouse read from the terminal
// and decoded by KeyDecoder. While one is open it owns the terminal, and every way out of the program
// (an orderly end, a signal, a crash) gives the terminal back in the modes it was found in.
#pragma once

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

class NcursesTerminal final : public Terminal {
 public:
  // Takes the terminal on the standard input and output. Throws std::runtime_error when they are not a
  // terminal, the terminal type is unknown, or another NcursesTerminal is open.
  NcursesTerminal();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void Present(const CellBuffer& cells, const CursorState& cursor) override;
  // Throws ProgramExit(255) once SIGINT has come (the break key).
  std::optional<int> ReadKey(int timeout_ms) override;
  void FlushInput() override;
  void Suspend() override;
  void Resume() override;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

std::unique_ptr<Terminal> OpenTerminal();

}  // namespace scv::platform
