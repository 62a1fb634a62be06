// The viewer beside less on the same 790-line document, each started in a 80 x 25 pty whose output a
// terminal emulator reads: the time from start to the first full screen, and the bytes the program
// wrote for that screen and for one PgDn.
//
//   viewer_vs_less_bench [runs]     (the sealed PlainViewer image comes from the build's bin/)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double start_ms = 0;
  size_t first_screen_bytes = 0;
  size_t pgdn_bytes = 0;
};

class PtyProgram {
 public:
  explicit PtyProgram(const std::vector<std::string>& argv) : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LESS");
      unsetenv("LESSOPEN");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    vterm_free(vt_);
  }

  double ms_since_start() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
  }

  // Reads until row `row` (1-based) begins with `text`; false when it never does within the limit.
  bool WaitForRow(int row, const std::string& text, int limit_ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (RowText(row).compare(0, text.size(), text) != 0) {
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0 || !ReadSome(left)) return false;
    }
    return true;
  }
  // Reads on until the program has been quiet for quiet_ms.
  void Drain(int quiet_ms = 150) {
    while (ReadSome(quiet_ms)) {
    }
  }
  void Send(const std::string& keys) {
    if (write(fd_, keys.data(), keys.size()) < 0) std::perror("write");
  }
  size_t TakeBytes() {
    const size_t n = bytes_;
    bytes_ = 0;
    return n;
  }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[8192];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    bytes_ += static_cast<size_t>(n);
    vterm_input_write(vt_, buf, static_cast<size_t>(n));
    return true;
  }
  std::string RowText(int row) const {
    std::string text;
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
      const uint32_t ch = cell.chars[0];
      text.push_back(ch == 0 ? ' ' : (ch < 128 ? static_cast<char>(ch) : '?'));
    }
    return text;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  int fd_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_;
  size_t bytes_ = 0;
};

std::string Numbered(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Line %03d", n);
  return buf;
}

// first_rows: what row 24 shows first and after PgDn (the viewer has 24 rows of text, less 24 too).
bool Measure(const std::vector<std::string>& argv, const std::string& quit, Figures& out) {
  PtyProgram p(argv);
  if (!p.WaitForRow(24, Numbered(24))) return false;
  out.start_ms = p.ms_since_start();
  p.Drain();
  out.first_screen_bytes = p.TakeBytes();
  p.Send("\x1b[6~");
  if (!p.WaitForRow(24, Numbered(48))) return false;
  p.Drain();
  out.pgdn_bytes = p.TakeBytes();
  p.Send(quit);
  p.Drain(50);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scv-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  // 790 lines of 80 characters: the largest document a file may hold.
  const std::string text_path = (dir / "big.txt").string();
  {
    std::string text;
    for (int n = 1; n <= 790; ++n) {
      // Few distinct characters keep the stream under its limit; the shifting start makes every line
      // differ from its neighbours, as prose does.
      const std::string filler = "the rain in spain stays mainly on the plain ";
      std::string line = Numbered(n) + ": ";
      for (size_t i = static_cast<size_t>(n) * 7; line.size() < 80; ++i) line += filler[i % filler.size()];
      text += line + "\r\n";
    }
    scv::platform::ReplacingFile f(text_path);
    f.file().Write(text.data(), text.size());
    f.Commit();
  }
  const std::vector<uint8_t> image = scv::platform::ReadWholeFile(SCV_BIN_DIR "/scvview-plain");
  scv::core::ExeTextInput input;
  input.viewer_image = image;
  scv::core::DocumentSource doc;
  doc.text_path = text_path;
  doc.entry.text_color = 7;
  doc.entry.bar_background_color = 7;
  input.documents.push_back(doc);
  const std::string exe = (dir / "BIG.EXE").string();
  if (!scv::core::WriteExeTextFile(exe, input, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); })) return 1;

  struct Subject {
    const char* name;
    std::vector<std::string> argv;
    std::string quit;
  };
  const Subject subjects[] = {{"viewer", {exe}, "q"}, {"less", {"less", text_path}, "q"}};
  std::printf("%-8s %18s %20s %14s   (best of %d runs; 790 lines of 80 characters)\n", "", "start to screen ms",
              "first screen bytes", "PgDn bytes", runs);
  for (const Subject& s : subjects) {
    Figures best;
    best.start_ms = 1e9;
    bool ok = false;
    for (int i = 0; i < runs; ++i) {
      Figures f;
      if (!Measure(s.argv, s.quit, f)) continue;
      ok = true;
      best.start_ms = std::min(best.start_ms, f.start_ms);
      best.first_screen_bytes = f.first_screen_bytes;
      best.pgdn_bytes = f.pgdn_bytes;
    }
    if (!ok) {
      std::printf("%-8s did not show its first screen\n", s.name);
      continue;
    }
    std::printf("%-8s %18.2f %20zu %14zu\n", s.name, best.start_ms, best.first_screen_bytes, best.pgdn_bytes);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
