// A program alone in a fresh tmux session (80 x 25 unless asked otherwise) on a private server: keys sent as tmux names
// them, the screen read back as text or as cells with their colours, the cursor, and the exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/files.h"

namespace scv::e2e {

// A captured screen in cells: glyphs as their code page 437 bytes (a glyph the set lacks as '?'),
// colours as PC colour numbers; a colour the terminal left at its default reads as 255.
struct TmuxCells {
  std::vector<uint8_t> ch, fg, bg;  // row after row
};

// What tmux prints for `capture-pane -p -e -N`, back in cells.
TmuxCells ParseStyledCapture(const std::string& text);

// The cells that differ from a 4000-byte screen image (character and attribute per cell; the
// character 0 shows as a blank), each told in a line, and how many there are. `exact` compares every
// colour as the image states it (what a slide writes); otherwise the comparison is what a person sees
// of a program drawn through a terminal library: the foreground of a blank is not compared, and the
// terminal's default colours stand for light grey on black.
struct ImageDifferences {
  int count = 0;
  std::string first;  // the first few, one a line
};
ImageDifferences CompareWithImage(const TmuxCells& cells, const uint8_t* image, bool exact = true);

class TmuxSession {
 public:
  // Starts `program` in `cwd` with TERM=xterm-256color and LANG=C.UTF-8. When it ends, the pane's title
  // becomes its exit code and the pane stays, with the screen and the cursor as the program left them.
  TmuxSession(const std::string& program, const std::string& cwd, int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys as tmux send-keys names them: "q", "Space", "NPage", "Enter".
  void Keys(const std::vector<std::string>& keys);
  // The screen's text, row after row.
  std::string Text();
  // Waits until the screen shows `text`, at most `seconds`; false when it never did.
  bool WaitFor(const std::string& text, int seconds = 10);
  // Waits until the screen has not changed for `quiet_ms`, at most `seconds`.
  void WaitQuiet(int quiet_ms = 300, int seconds = 10);
  // The exit code once the program has ended, waiting at most `seconds`. tmux reads the program's
  // output in order, so by then it has taken in every byte the program wrote.
  std::optional<int> WaitExit(int seconds = 10);
  TmuxCells Cells();
  // 1-based column and row.
  std::pair<int, int> Cursor();

 private:
  std::string Run(const std::string& arguments);
  testkit::ScratchDir dir_;
  std::string tmux_;
};

}  // namespace scv::e2e
