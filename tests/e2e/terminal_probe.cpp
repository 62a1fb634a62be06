// A small program on the real terminal for the end-to-end tests of the terminal layer: it shows every
// glyph and colour, lists the key codes it reads, and on a few keys exercises the other ways out.
//   q: ends with 0   x: ends with 3   r: runs a child through the interpreter   b/n: block/normal cursor
//   c: crashes (SIGSEGV)   f: empties the keyboard buffer
//   k: the editor's control keys on   e: raises SIGWINCH many times (past what the wake-up pipe holds) and shows
//   whether errno survived   z: writes past a file-size limit of 1000 bytes and shows how the write ended
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/tty_terminal.h"
#include "runner/runner.h"

namespace {

using namespace scv::platform;

void Put(Console& con, int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kCols; ++i)
    con.screen().at(col + static_cast<int>(i), row) = {static_cast<uint8_t>(text[i]), attr};
}

void DrawStatic(Console& con) {
  con.screen().Fill({' ', Attr(kLightGray, kBlack)});
  // Rows 1-4: bytes 0-255, 80 to a row (row 4 ends at byte 255 in column 16).
  for (int b = 0; b < 256; ++b)
    con.screen().at(1 + b % 80, 1 + b / 80) = {static_cast<uint8_t>(b), Attr(kLightGray, kBlack)};
  // Row 5: the sixteen foregrounds on black; row 6: the eight backgrounds under white.
  for (int fg = 0; fg < 16; ++fg) con.screen().at(1 + fg, 5) = {'F', Attr(fg, kBlack)};
  for (int bg = 0; bg < 8; ++bg) con.screen().at(1 + bg, 6) = {'B', Attr(kWhite, bg)};
  Put(con, 1, 8, "PROBE READY", Attr(kYellow, kBlue));
  con.screen().at(80, 25) = {'Z', Attr(kLightCyan, kRed)};
}

}  // namespace

int main() {
  std::string keys;
  std::string why;
  const std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(why);
  if (!terminal) {
    std::fprintf(stderr, "terminal_probe: %s\n", why.c_str());
    return 1;
  }
  try {
    SteadyClock clock;
    Services services = SystemServices(clock);
    Console con(*terminal, services);
    DrawStatic(con);
    con.GotoXY(10, 22);
    int count = 0;
    for (;;) {
      int key = con.ReadKey();
      ++count;
      keys += std::to_string(key) + " ";
      if (keys.size() > 80 * 4) keys.erase(0, keys.size() - 80 * 4);
      for (int row = 10; row <= 13; ++row) Put(con, 1, row, std::string(80, ' '), Attr(kLightGray, kBlack));
      for (size_t i = 0; i < keys.size(); i += 80)
        Put(con, 1, 10 + static_cast<int>(i / 80), keys.substr(i, 80), Attr(kLightGray, kBlack));
      Put(con, 1, 9, "KEYS " + std::to_string(count) + "   ", Attr(kLightGray, kBlack));
      switch (key) {
        case 'q': return 0;
        case 'x': return 3;
        case 'b': con.SetCursorShape(CursorShape::kBlock); break;
        case 'n': con.SetCursorShape(CursorShape::kNormal); break;
        case 'h': con.ShowCursor(false); break;
        case 'c': std::raise(SIGSEGV); break;
        case 'f': con.FlushKeys(); break;
        case 'k': con.SetEditorKeys(true); break;
        case 'e': {
          int lost = 0;
          for (int i = 0; i < 70000; ++i) {
            errno = 0;
            std::raise(SIGWINCH);
            if (errno != 0) ++lost;
          }
          Put(con, 1, 15, lost ? "ERRNO LOST " + std::to_string(lost) : "ERRNO KEPT", Attr(kLightGreen, kBlack));
          break;
        }
        case 'z': {
          rlimit limit{1000, RLIM_INFINITY};
          ::setrlimit(RLIMIT_FSIZE, &limit);
          std::string result = "WRITE ENDED";
          try {
            File f("/tmp/scv-probe-fsize", File::Mode::kCreate);
            const std::string bytes(2000, 'x');
            f.Write(bytes.data(), bytes.size());
            f.Close();
          } catch (const IoError& e) {
            result = "WRITE ERROR " + std::to_string(e.code());
          }
          RemoveFile("/tmp/scv-probe-fsize");
          Put(con, 1, 16, result, Attr(kLightGreen, kBlack));
          break;
        }
        case 'r':
          // The child shows whether it has the terminal's flow control, as the terminal had it.
          scv::runner::RunCommand(con,
                                  "echo child-ran flow=$(stty -a | tr ' ;' '\\n\\n' | grep -x -- '-*ixon'); sleep 0.3");
          Put(con, 1, 14, "BACK FROM CHILD", Attr(kLightGreen, kBlack));
          break;
        default: break;
      }
    }
  } catch (const ProgramExit& end) {
    return end.code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_probe: %s\n", e.what());
    return 1;
  }
}
