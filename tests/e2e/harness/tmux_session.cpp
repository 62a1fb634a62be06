/*
 * Drives a program by running tmux commands against a private server, one client process per
 * request. The constructor starts a script that runs the program, puts its exit code into the pane
 * title and then sleeps, so WaitExit can read the code while the final screen stays there to
 * capture. The waits poll tmux every 50 ms. ParseStyledCapture turns a coloured capture into
 * cells, and CompareWithImage holds them against a screen image; neither needs a session.
 */
#include "harness/tmux_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/cells.h"
#include "platform/cp437.h"

namespace scv::e2e {
namespace {

// Marks a title as the script's own. The constructor writes it and WaitExit looks for it.
constexpr const char* kDone = "scv-ended-";

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

TmuxCells ParseStyledCapture(const std::string& text) {
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // terminal colour -> PC colour
  TmuxCells cells;
  // The colours stay in force from glyph to glyph until a sequence changes them. 255 stands for
  // the default.
  int fg = 255, bg = 255, col = 0;
  auto put = [&](uint8_t ch) {
    cells.ch.push_back(ch);
    cells.fg.push_back(static_cast<uint8_t>(fg));
    cells.bg.push_back(static_cast<uint8_t>(bg));
    ++col;
  };
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      // Each ESC [ is taken as a colour sequence up to the next m; one that is cut off ends the
      // parse with the cells so far.
      const size_t end = text.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> params;
      std::string number;
      // Runs up to and including the m, which closes the last number. An empty number counts as 0,
      // so ESC [ m resets just as ESC [ 0 m does.
      for (size_t k = i + 2; k <= end; ++k) {
        if (k == end || text[k] == ';') {
          params.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
          number.clear();
        } else {
          number += text[k];
        }
      }
      // Codes without a branch, such as bold, change nothing. 93 gives kPc[3] + 8 = 14.
      for (size_t k = 0; k < params.size(); ++k) {
        const int p = params[k];
        if (p == 0) {
          fg = bg = 255;
        } else if (p >= 30 && p <= 37) {
          fg = kPc[p - 30];
        } else if (p >= 90 && p <= 97) {
          fg = kPc[p - 90] + 8;
        } else if (p == 39) {
          fg = 255;
        } else if (p >= 40 && p <= 47) {
          bg = kPc[p - 40];
        } else if (p >= 100 && p <= 107) {
          bg = kPc[p - 100] + 8;
        } else if (p == 49) {
          bg = 255;
        } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          // Of the 256-colour palette, 1 gives 4 and 9 gives 12. From 16 on it is 254, which
          // equals no PC colour and so never matches an image.
          const int n = params[k + 2];
          (p == 38 ? fg : bg) = n < 8 ? kPc[n] : n < 16 ? kPc[n - 8] + 8 : 254;
          // Steps over the 5 and the index; an index of 31 would otherwise be read as the code for
          // red.
          k += 2;
        }
      }
      i = end + 1;
    } else if (c == '\n') {
      // The padding takes no colour, but a colour set before the newline still holds on the next
      // line. Padding keeps the rows aligned, so that a cell's index gives its row and column.
      const int saved_fg = fg, saved_bg = bg;
      fg = bg = 255;
      while (col < platform::kCols) put(' ');  // a short line: blanks in no colour
      fg = saved_fg;
      bg = saved_bg;
      col = 0;
      ++i;
    } else {
      const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      // The mask leaves the payload bits of the lead byte. For C3 A9, C3 & 1F is 3, and 3 << 6 |
      // 29 gives E9, the letter é.
      char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
      for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k)
        code = code << 6 | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
      i += static_cast<size_t>(length);
      put(platform::UnicodeToCp437(code).value_or('?'));
    }
  }
  return cells;
}

// Reads two bytes for each of kCols * kRows cells with no length to check against, so the image
// must be that large. All differences are counted, but only the first five are described.
ImageDifferences CompareWithImage(const TmuxCells& cells, const uint8_t* image, bool exact) {
  ImageDifferences differences;
  for (size_t cell = 0; cell < static_cast<size_t>(platform::kCols * platform::kRows); ++cell) {
    const uint8_t ch = image[cell * 2] == 0 ? ' ' : image[cell * 2], attr = image[cell * 2 + 1];
    // The top bit of the attribute is not compared: 9E is 14 on 1.
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    // A capture that is too short makes each missing cell a difference.
    const bool shown = cell < cells.ch.size();
    if (shown) {
      const bool same_fg = cells.fg[cell] == fg || (!exact && (ch == ' ' || (fg == 7 && cells.fg[cell] == 255)));
      const bool same_bg = cells.bg[cell] == bg || (!exact && bg == 0 && cells.bg[cell] == 255);
      if (cells.ch[cell] == ch && same_fg && same_bg) continue;
    }
    if (++differences.count > 5) continue;
    differences.first += "row " + std::to_string(cell / platform::kCols + 1) + ", column " +
                         std::to_string(cell % platform::kCols + 1) + ": want " + std::to_string(ch) + " in " +
                         std::to_string(fg) + " on " + std::to_string(bg) + ", shows ";
    differences.first += shown ? std::to_string(cells.ch[cell]) + " in " + std::to_string(cells.fg[cell]) + " on " +
                                     std::to_string(cells.bg[cell]) + "\n"
                               : "nothing\n";
  }
  return differences;
}

TmuxSession::TmuxSession(const std::string& program, const std::string& cwd, int cols, int rows) {
  // A status line would take one row away from the program.
  const std::string conf = dir_.Write("tmux.conf", "set -g status off\nset -g default-terminal xterm-256color\n");
  // The title sequence carries the code: an exit code of 3 makes the title "scv-ended-3".
  const std::string run = dir_.WriteScript(
      "run.sh", "\"$1\"; rc=$?\nprintf '\\033]2;" + std::string(kDone) + "%s\\007' \"$rc\"\nexec sleep 600\n");
  // An own socket and configuration keep the user's tmux server and settings out of the test.
  tmux_ = "tmux -S " + Quoted(dir_.Path("sock")) + " -f " + Quoted(conf) + " ";
  // Quoted again as a whole below, because two shells read it: the one popen starts and the one
  // tmux starts.
  const std::string command = "env TERM=xterm-256color LANG=C.UTF-8 sh " + Quoted(run) + " " + Quoted(program);
  Run("new-session -d -s scv -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " + Quoted(cwd) + " " +
      Quoted(command));
}

TmuxSession::~TmuxSession() {
  // dir_ is destroyed only after this body, so the socket is still there for the command.
  Run("kill-server 2>/dev/null");
}

// Returns when the client has finished. A failure is not reported apart from whatever output there
// was, often an empty string, which the waits take as "not yet".
std::string TmuxSession::Run(const std::string& arguments) {
  std::string out;
  if (FILE* pipe = ::popen((tmux_ + arguments).c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) Run("send-keys -t scv " + Quoted(key));
}

std::string TmuxSession::Text() {
  return Run("capture-pane -p -t scv");
}

// Only the pauses are counted, so slow tmux calls stretch the real time. With 0 seconds it still
// looks once.
bool TmuxSession::WaitFor(const std::string& text, int seconds) {
  for (int waited = 0; waited <= seconds * 1000; waited += 50) {
    if (Text().find(text) != std::string::npos) return true;
    Pause(50);
  }
  return false;
}

// Compares captures with their colours, so a change of colour alone restarts the count. 300 ms
// takes six unchanged captures in a row; running out of time is not reported.
void TmuxSession::WaitQuiet(int quiet_ms, int seconds) {
  std::string last = Run("capture-pane -p -e -t scv");
  int quiet = 0;
  for (int waited = 0; waited <= seconds * 1000 && quiet < quiet_ms; waited += 50) {
    Pause(50);
    const std::string now = Run("capture-pane -p -e -t scv");
    quiet = now == last ? quiet + 50 : 0;
    last = now;
  }
}

std::optional<int> TmuxSession::WaitExit(int seconds) {
  for (int waited = 0; waited <= seconds * 1000; waited += 50) {
    const std::string title = Run("display -p -t scv '#{pane_title}'");
    // rfind from position 0 tests for the prefix alone, and atoi stops at the newline after the
    // number.
    if (title.rfind(kDone, 0) == 0) return std::atoi(title.c_str() + std::string(kDone).size());
    Pause(50);
  }
  return std::nullopt;
}

TmuxCells TmuxSession::Cells() {
  // -N keeps trailing blanks, whose background colour matters here.
  return ParseStyledCapture(Run("capture-pane -p -e -N -t scv"));
}

std::pair<int, int> TmuxSession::Cursor() {
  int col = -1, row = -1;
  std::sscanf(Run("display -p -t scv '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &col, &row);
  // tmux counts from 0. If no numbers could be read, the result is {0, 0}, which is no cell.
  return {col + 1, row + 1};
}

}  // namespace scv::e2e
