// Bytes sent to the terminal: our presenter beside plain ncurses drawing the same screens, for a full
// repaint (every cell changes) and for a one-row change (a status line). Both write into a pseudo-
// terminal whose other side only counts; the counters are bytes per screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#define NCURSES_WIDECHAR 1
#include <ncurses.h>

#include "platform/cells.h"
#include "platform/cp437.h"
#include "platform/tty_terminal.h"

namespace {

using namespace scv::platform;

// A pseudo-terminal put in place of the standard input and output while it lives, drained and counted
// by a thread of its own so that a large repaint never blocks.
class CountingPty {
 public:
  CountingPty() {
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) std::abort();
    std::fflush(stdout);
    saved_in_ = ::dup(STDIN_FILENO);
    saved_out_ = ::dup(STDOUT_FILENO);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    reader_ = std::thread([this] {
      char buffer[65536];
      pollfd p{master_, POLLIN, 0};
      while (!stop_) {
        if (::poll(&p, 1, 5) <= 0) continue;
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) bytes_ += static_cast<uint64_t>(n);
      }
    });
  }
  ~CountingPty() {
    Settle();
    stop_ = true;
    reader_.join();
    std::fflush(stdout);
    ::dup2(saved_in_, STDIN_FILENO);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::close(saved_in_);
    ::close(saved_out_);
    ::close(slave_);
    ::close(master_);
  }
  // Waits until everything written so far has been counted.
  void Settle() {
    uint64_t last = bytes_;
    for (int quiet = 0; quiet < 4;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      uint64_t now = bytes_;
      quiet = now == last ? quiet + 1 : 0;
      last = now;
    }
  }
  uint64_t bytes() const { return bytes_; }

 private:
  int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
  std::atomic<uint64_t> bytes_{0};
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// A menu-like screen: a blue backdrop, a framed box with a shadow, a highlighted line and a status row.
CellBuffer MenuScreen() {
  CellBuffer b;
  b.Fill({176, Attr(kLightGray, kBlue)});
  for (int row = 6; row <= 18; ++row)
    for (int col = 20; col <= 60; ++col) {
      bool edge = row == 6 || row == 18 || col == 20 || col == 60;
      b.at(col, row) = {static_cast<uint8_t>(edge ? 205 : ' '), Attr(kWhite, kCyan)};
    }
  for (int col = 22; col <= 58; ++col) b.at(col, 9) = {static_cast<uint8_t>('A' + col % 26), Attr(kBlack, kLightGray)};
  for (int col = 1; col <= kCols; ++col) b.at(col, kRows) = {' ', Attr(kBlack, kLightGray)};
  return b;
}

// A page of text in the viewer's colours: every cell differs from the menu screen.
CellBuffer TextScreen() {
  CellBuffer b;
  const std::string words = "The quick reader scrolls through |Buttons| and pages of plain text. ";
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      char c = words[static_cast<size_t>(row * 7 + col) % words.size()];
      b.at(col, row) = {static_cast<uint8_t>(c == ' ' ? 250 : c), Attr(row == kRows ? kYellow : kLightCyan, kBlack)};
    }
  return b;
}

void SetStatus(CellBuffer& b, int n) {
  std::string text = " Line " + std::to_string(n % 790 + 1) + " of 790   Col 1   F1 Help  Esc Quit";
  for (int col = 1; col <= kCols; ++col)
    b.at(col, kRows) = {static_cast<uint8_t>(col <= static_cast<int>(text.size()) ? text[col - 1] : ' '),
                        Attr(kBlack, kLightGray)};
}

void EnsureTerm() {
  if (std::getenv("TERM") == nullptr) ::setenv("TERM", "xterm-256color", 1);
}

// The way a program would draw the same cells with ncurses and nothing of its own.
class PlainCurses {
 public:
  PlainCurses() {
    std::setlocale(LC_ALL, "C.UTF-8");
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) std::abort();
    start_color();
    raw();
    noecho();
    typeahead(-1);
    static const short kColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        init_pair(static_cast<short>(1 + fg * 8 + bg), static_cast<short>(kColor[fg & 7] + (fg & 8)), kColor[bg]);
    refresh();
  }
  ~PlainCurses() {
    endwin();
    delscreen(screen_);
  }
  void Draw(const CellBuffer& b) {
    for (int row = 1; row <= kRows; ++row)
      for (int col = 1; col <= kCols; ++col) {
        const Cell& c = b.at(col, row);
        wchar_t text[2] = {static_cast<wchar_t>(c.ch == 0 ? U' ' : Cp437ToUnicode(c.ch)), 0};
        cchar_t cc;
        setcchar(&cc, text, A_NORMAL, static_cast<short>(1 + Foreground(c.attr) * 8 + Background(c.attr)), nullptr);
        mvwadd_wch(stdscr, row - 1, col - 1, &cc);
      }
    refresh();
  }

 private:
  SCREEN* screen_;
};

template <typename Draw>
void Measure(benchmark::State& state, CountingPty& pty, Draw draw, bool full) {
  CellBuffer screens[2] = {MenuScreen(), TextScreen()};
  draw(screens[0]);
  pty.Settle();
  const uint64_t before = pty.bytes();
  int n = 0;
  for (auto _ : state) {
    ++n;
    if (full) {
      draw(screens[n % 2]);
    } else {
      SetStatus(screens[0], n);
      draw(screens[0]);
    }
  }
  pty.Settle();
  state.counters["bytes_per_screen"] =
      benchmark::Counter(static_cast<double>(pty.bytes() - before) / static_cast<double>(n ? n : 1));
}

void BM_Ours(benchmark::State& state) {
  EnsureTerm();
  CountingPty pty;
  {
    std::string why;
    const std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(why);
    if (!terminal) {
      state.SkipWithError(why.c_str());
      return;
    }
    CursorState cursor;
    cursor.visible = false;
    Measure(
        state, pty, [&](const CellBuffer& b) { terminal->Present(b, cursor); }, state.range(0) == 1);
  }
}

void BM_PlainNcurses(benchmark::State& state) {
  EnsureTerm();
  CountingPty pty;
  {
    PlainCurses curses;
    curs_set(0);
    Measure(
        state, pty, [&](const CellBuffer& b) { curses.Draw(b); }, state.range(0) == 1);
  }
}

}  // namespace

// Argument 1: a full repaint; 0: one row changed.
BENCHMARK(BM_Ours)->ArgName("full")->Arg(1)->Arg(0);
BENCHMARK(BM_PlainNcurses)->ArgName("full")->Arg(1)->Arg(0);

BENCHMARK_MAIN();
