// The slide programs in a real terminal (tmux at 80 x 25): each leaves exactly its picture, every
// cell's glyph and colours, with the cursor at the start of row 24 and exit code 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/cells.h"
#include "platform/cp437.h"
#include "platform/testing/scratch_dir.h"

namespace {

using scv::platform::CellBuffer;
using scv::testing::ReadFileBytes;
using scv::testing::ScratchDir;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// What tmux captured, back in cells: glyphs as their code page 437 bytes, colours as PC colour
// numbers (16 foregrounds, 8 backgrounds). A colour the terminal left at its default reads as 255.
struct Cells {
  std::vector<uint8_t> ch, fg, bg;  // 2000 each, row after row
};

Cells ParseCapture(const std::string& text) {
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // terminal colour -> PC colour
  Cells cells;
  int fg = 255, bg = 255;
  size_t i = 0;
  int col = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find('m', i);
      std::vector<int> params;
      std::string number;
      for (size_t k = i + 2; k <= end; ++k) {
        if (k == end || text[k] == ';') {
          params.push_back(number.empty() ? 0 : std::stoi(number));
          number.clear();
        } else {
          number += text[k];
        }
      }
      for (size_t k = 0; k < params.size(); ++k) {
        const int p = params[k];
        if (p == 0)
          fg = bg = 255;
        else if (p >= 30 && p <= 37)
          fg = kPc[p - 30];
        else if (p >= 90 && p <= 97)
          fg = kPc[p - 90] + 8;
        else if (p == 39)
          fg = 255;
        else if (p >= 40 && p <= 47)
          bg = kPc[p - 40];
        else if (p >= 100 && p <= 107)
          bg = kPc[p - 100] + 8;
        else if (p == 49)
          bg = 255;
        else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          const int n = params[k + 2];
          const int pc = n < 8 ? kPc[n] : n < 16 ? kPc[n - 8] + 8 : 254;
          (p == 38 ? fg : bg) = pc;
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      while (col < scv::platform::kCols) {  // a short line: blanks in no colour
        cells.ch.push_back(' ');
        cells.fg.push_back(255);
        cells.bg.push_back(255);
        ++col;
      }
      col = 0;
      ++i;
      continue;
    }
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(length);
    cells.ch.push_back(scv::platform::UnicodeToCp437(code).value_or('?'));
    cells.fg.push_back(static_cast<uint8_t>(fg));
    cells.bg.push_back(static_cast<uint8_t>(bg));
    ++col;
  }
  return cells;
}

struct SlideRun {
  Cells cells;
  int cursor_col = -1, cursor_row = -1;  // 1-based
  int exit_code = -1;
};

// Runs the program alone in a fresh 80 x 25 tmux session. Once it has ended, a script sets the pane's
// title to its exit code: tmux reads the terminal's output in order, so by then it has taken in
// every byte the slide wrote, and the title changes nothing on the screen.
SlideRun RunInTmux(const std::string& program) {
  ScratchDir dir;
  const std::string conf = dir.Write("tmux.conf", "set -g status off\nset -g default-terminal xterm-256color\n");
  const std::string run = dir.WriteScript("run.sh",
                                          "\"$1\"; rc=$?\n"
                                          "printf '\\033]2;slide-done-%s\\007' \"$rc\"\n"
                                          "exec sleep 600\n");
  const std::string tmux = "tmux -S '" + dir.Path("sock") + "' -f '" + conf + "' ";
  const std::string start = tmux + "new-session -d -s slide -x 80 -y 25 \"env TERM=xterm-256color LANG=C.UTF-8 sh '" +
                            run + "' '" + program + "'\"";
  SlideRun result;
  if (std::system(start.c_str()) != 0) return result;
  std::string title;
  for (int i = 0; i < 200; ++i) {
    title = Output(tmux + "display -p -t slide '#{pane_title}'");
    if (title.rfind("slide-done-", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (title.rfind("slide-done-", 0) == 0) {
    result.exit_code = std::stoi(title.substr(11));
    result.cells = ParseCapture(Output(tmux + "capture-pane -p -e -N -t slide"));
    const std::string cursor = Output(tmux + "display -p -t slide '#{cursor_x} #{cursor_y}'");
    if (std::sscanf(cursor.c_str(), "%d %d", &result.cursor_col, &result.cursor_row) == 2) {
      ++result.cursor_col;
      ++result.cursor_row;
    }
  }
  std::system((tmux + "kill-server 2>/dev/null").c_str());
  return result;
}

struct SlideCase {
  std::string name;
  std::string program;
  std::string want;  // a file with the 4000 bytes the screen must show
  size_t want_at;    // where they begin in it
};

std::vector<SlideCase> Cases() {
  std::vector<SlideCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(SCV_BIN_DIR)) {
    const std::string name = entry.path().filename().string();
    // A product slide shows its own image, which lies 2048 bytes into its file.
    if (name.rfind("scrslide-", 0) == 0) cases.push_back({name, entry.path().string(), entry.path().string(), 2048});
  }
  for (const char* fixture : {"all-cells", "two-screens", "end-mark-first"}) {
    const std::string path = std::string(SCV_SLIDE_FIXTURE_DIR) + "/" + fixture;
    cases.push_back({fixture, path, path + ".want", 0});
  }
  return cases;
}

class SlideInTmux : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideInTmux, LeavesExactlyItsPicture) {
  const SlideCase& c = GetParam();
  const std::vector<uint8_t> file = ReadFileBytes(c.want);
  ASSERT_GE(file.size(), c.want_at + 4000) << c.want;
  const uint8_t* want = file.data() + c.want_at;

  const SlideRun run = RunInTmux(c.program);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.cursor_col, 1);
  EXPECT_EQ(run.cursor_row, 24);
  ASSERT_GE(run.cells.ch.size(), 2000u) << "tmux captured " << run.cells.ch.size() << " cells";

  int wrong = 0;
  for (int cell = 0; cell < 2000; ++cell) {
    const uint8_t ch = want[cell * 2] == 0 ? ' ' : want[cell * 2], attr = want[cell * 2 + 1];
    const size_t k = static_cast<size_t>(cell);
    if (run.cells.ch[k] != ch || run.cells.fg[k] != (attr & 15) || run.cells.bg[k] != ((attr >> 4) & 7)) {
      if (++wrong <= 5) {
        ADD_FAILURE() << "row " << cell / 80 + 1 << ", column " << cell % 80 + 1 << ": want " << int(ch) << " in "
                      << (attr & 15) << " on " << ((attr >> 4) & 7) << ", shows " << int(run.cells.ch[k]) << " in "
                      << int(run.cells.fg[k]) << " on " << int(run.cells.bg[k]);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "cells that differ";
}

INSTANTIATE_TEST_SUITE_P(Slides, SlideInTmux, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SlideCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
