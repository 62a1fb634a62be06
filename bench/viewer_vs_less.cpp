// The viewer beside less on the same 790-line document, each started in a 80 x 25 pty whose output a
// terminal emulator reads: the time from start to the first full screen, and the bytes the program
// wrote for that screen and for one PgDn.
//
//   viewer_vs_less_bench [runs]     (the sealed PlainViewer image comes from the build's bin/)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "harness/pty_screen.h"
#include "platform/files.h"

namespace {

using scv::e2e::PtyKey;
using scv::e2e::PtyScreen;

struct Figures {
  double start_ms = 0;
  size_t first_screen_bytes = 0;
  size_t pgdn_bytes = 0;
};

// Reads on until the program has been quiet for quiet_ms.
void Drain(PtyScreen& p, int quiet_ms = 150) {
  while (p.Pump(quiet_ms)) {
  }
}

std::string Numbered(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Line %03d", n);
  return buf;
}

// first_rows: what row 24 shows first and after PgDn (the viewer has 24 rows of text, less 24 too).
bool Measure(const std::vector<std::string>& argv, const std::string& quit, Figures& out) {
  PtyScreen p(argv, "");
  if (!p.WaitForRow(24, Numbered(24), 5000)) return false;
  out.start_ms = p.ms_since_start();
  Drain(p);
  out.first_screen_bytes = p.bytes_received();
  p.SendKey(PtyKey::kPgDn);
  if (!p.WaitForRow(24, Numbered(48), 5000)) return false;
  Drain(p);
  out.pgdn_bytes = p.bytes_received() - out.first_screen_bytes;
  p.SendText(quit);
  Drain(p, 50);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // less reads its options and an input filter from these; either would make it another program.
  unsetenv("LESS");
  unsetenv("LESSOPEN");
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
  if (!scv::core::WriteExeTextFile(exe, input, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); }))
    return 1;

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
