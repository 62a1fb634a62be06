// The viewer beside less on the same text, each started in an 80 x 25 pty whose output a terminal
// emulator reads, runs interleaved (viewer, less, viewer, ...) and medians reported:
//   - the time from the start to the last byte of the first full screen: a document of 790 lines of
//     80 characters, one of 20 lines, and a file of 250 documents (11.4 MB; less gets their text in one
//     file);
//   - the bytes written for one PgDn and for one Down (cursor keys in the application mode that both
//     set), on the 790-line document;
//   - the peak resident memory (the program's VmHWM before its way out: the rusage of a child counts the
//     pages of this bench, which the child held until it started the program);
//   - with strace on the machine: the write calls of a run of first screen, PgDn, Down and quit.
//
//   viewer_vs_less_bench [runs]     (41 by default; the sealed PlainViewer image comes from the build's bin/;
//                                   SCV_BENCH_KEEP=1 keeps the files made)
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "harness/pty_screen.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using scv::e2e::PtyKey;
using scv::e2e::PtyScreen;

// Reads on until the program has been quiet for quiet_ms.
void Drain(PtyScreen& p, int quiet_ms = 120) {
  while (p.Pump(quiet_ms)) {
  }
}

std::string Numbered(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Line %03d", n);
  return buf;
}

// Lines that differ from their neighbours, as prose does, 80 characters each: a shifting start into a
// sentence (few distinct characters), or, for the large file, words of the whole alphabet so that
// each document's stream is near its 50000-byte limit.
std::string Text(int lines, int doc, bool varied) {
  std::mt19937 rng(static_cast<unsigned>(doc));
  const std::string filler = "the rain in spain stays mainly on the plain ";
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    std::string line = Numbered(n) + ": ";
    for (size_t i = static_cast<size_t>(n) * 7; line.size() < 80; ++i) {
      if (varied) {
        // About half from the fourteen most frequent characters, half from the rest.
        const char* set =
            rng() % 100 < 55 ? " etaoinshrdlcu" : "ABCDEFGHIJKLMNOPQRSTUVWXYZfgmpwybvkxjqz,.;()0123456789";
        line += set[rng() % std::strlen(set)];
      } else {
        line += filler[i % filler.size()];
      }
    }
    text += line + "\r\n";
  }
  return text;
}

struct Run {
  double start_ms = 0;
  size_t pgdn_bytes = 0, down_bytes = 0;
  long rss_kb = 0;
};

// The peak resident memory of a running process, in KB; 0 when it cannot be read.
long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Starts the program, waits for its first full screen (`ready` shown, then quiet), and for the
// document case takes one PgDn and one Down.
bool Measure(const std::vector<std::string>& argv, const std::string& ready, const std::string& quit, bool keys,
             Run& out) {
  PtyScreen p(argv, "");
  if (!p.WaitForText(ready, 5000)) return false;
  Drain(p);
  out.start_ms = p.ms_to_last_byte();
  if (keys) {
    size_t before = p.bytes_received();
    p.SendKey(PtyKey::kPgDn);
    if (!p.WaitForRow(24, Numbered(48), 5000)) return false;
    Drain(p);
    out.pgdn_bytes = p.bytes_received() - before;
    before = p.bytes_received();
    p.SendKey(PtyKey::kDown);
    if (!p.WaitForRow(24, Numbered(49), 5000)) return false;
    Drain(p);
    out.down_bytes = p.bytes_received() - before;
  }
  out.rss_kb = PeakRssKb(p.pid());
  p.SendText(quit);
  return p.WaitExit(5000).has_value();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string WriteExe(const fs::path& dir, const std::string& name, const std::vector<std::string>& texts) {
  const std::vector<uint8_t> image = scv::platform::ReadWholeFile(SCV_BIN_DIR "/scvview-plain");
  scv::core::ExeTextInput input;
  input.viewer_image = image;
  input.menu.title = "Two hundred and fifty documents";
  input.menu.title_color = 14;
  input.menu.title_background = 1;
  input.menu.fill_color = 1;
  input.menu.fill_char = 176;
  for (size_t i = 0; i < texts.size(); ++i) {
    const fs::path path = dir / ("doc" + std::to_string(i) + ".txt");
    std::ofstream(path, std::ios::binary) << texts[i];
    scv::core::DocumentSource doc;
    doc.text_path = path.string();
    doc.entry.menu_pick = "Document " + std::to_string(i + 1);
    doc.entry.text_color = 7;
    doc.entry.bar_background_color = 7;
    input.documents.push_back(doc);
  }
  const std::string exe = (dir / name).string();
  if (!scv::core::WriteExeTextFile(exe, input, [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); }))
    std::exit(1);
  return exe;
}

// The write calls of one viewer run (first screen, PgDn, Down, quit), counted by strace.
void CountWrites(const std::string& exe, const fs::path& dir) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return;
  const std::string log = (dir / "strace.log").string();
  {
    PtyScreen p({"strace", "-qq", "-e", "trace=write", "-o", log, exe}, "");
    if (!p.WaitForText("Top= 1/790", 5000)) return;
    Drain(p);
    p.SendKey(PtyKey::kPgDn);
    p.WaitForRow(24, Numbered(48), 5000);
    Drain(p);
    p.SendKey(PtyKey::kDown);
    p.WaitForRow(24, Numbered(49), 5000);
    Drain(p);
    p.SendText("q");
    p.WaitExit(5000);
  }
  std::ifstream in(log);
  int writes = 0;
  for (std::string line; std::getline(in, line);) writes += line.rfind("write(1,", 0) == 0;
  std::printf("write calls to the terminal for first screen, PgDn, Down and the way out: %d\n", writes);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
  // less reads its options and an input filter from these; either would make it another program.
  unsetenv("LESS");
  unsetenv("LESSOPEN");
  unsetenv("LESSCLOSE");
  const fs::path dir = fs::temp_directory_path() / ("scv-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  struct Case {
    std::string name;
    std::string exe, text_path;
    std::string viewer_ready, less_ready;  // what the first screen shows last
    std::string viewer_quit;
    bool keys;
  };
  std::vector<Case> cases;
  {
    const std::string big = Text(790, 0, false), small = Text(20, 0, false);
    std::ofstream(dir / "big.txt", std::ios::binary) << big;
    std::ofstream(dir / "small.txt", std::ios::binary) << small;
    cases.push_back({"790 lines", WriteExe(dir, "BIG.EXE", {big}), (dir / "big.txt").string(), "Top= 1/790",
                     Numbered(24), "q", true});
    cases.push_back({"20 lines", WriteExe(dir, "SMALL.EXE", {small}), (dir / "small.txt").string(), "Top= 1/20",
                     "(END)", "q", false});
    std::vector<std::string> texts;
    std::string all;
    for (int d = 0; d < 250; ++d) {
      texts.push_back(Text(600, d + 1, true));
      all += texts.back();
    }
    std::ofstream(dir / "all.txt", std::ios::binary) << all;
    const std::string exe = WriteExe(dir, "MANY.EXE", texts);
    std::printf("the file of 250 documents: %.1f MB\n", static_cast<double>(fs::file_size(exe)) / 1e6);
    cases.push_back({"250 documents", exe, (dir / "all.txt").string(), "Esc to Quit", Numbered(24), "\x1b", false});
  }

  // The children are forked from this process: as little of it as possible to copy.
  ::malloc_trim(0);
  std::printf("medians of %d interleaved runs, 80 x 25\n", runs);
  std::printf("%-14s %-7s %10s %8s %8s %8s %8s\n", "", "", "start ms", "ratio", "PgDn B", "Down B", "RSS KB");
  for (const Case& c : cases) {
    std::vector<double> start[2], pgdn[2], down[2], rss[2];
    for (int i = 0; i < runs; ++i) {
      for (int who = 0; who < 2; ++who) {
        Run r;
        const bool ok = who == 0 ? Measure({c.exe}, c.viewer_ready, c.viewer_quit, c.keys, r)
                                 : Measure({"less", c.text_path}, c.less_ready, "q", c.keys, r);
        if (!ok) {
          std::printf("%s: %s did not show its first screen\n", c.name.c_str(), who == 0 ? "viewer" : "less");
          continue;
        }
        start[who].push_back(r.start_ms);
        pgdn[who].push_back(static_cast<double>(r.pgdn_bytes));
        down[who].push_back(static_cast<double>(r.down_bytes));
        rss[who].push_back(static_cast<double>(r.rss_kb));
      }
    }
    for (int who = 0; who < 2; ++who) {
      const double ratio = Median(start[0]) / std::max(Median(start[1]), 1e-9);
      std::printf("%-14s %-7s %10.3f %8s %8.0f %8.0f %8.0f\n", who == 0 ? c.name.c_str() : "",
                  who == 0 ? "viewer" : "less", Median(start[who]),
                  who == 0 ? (std::to_string(ratio).substr(0, 4) + "x").c_str() : "", Median(pgdn[who]),
                  Median(down[who]), Median(rss[who]));
    }
  }
  // The yardstick: what starting a program on the terminal costs at all.
  {
    std::vector<double> floor;
    for (int i = 0; i < runs; ++i) {
      Run r;
      if (Measure({SCV_FIRST_SCREEN_ONLY}, "Top= 1/790", "q", false, r)) floor.push_back(r.start_ms);
    }
    std::printf("%-14s %-7s %10.3f   (a program that only writes the same first screen)\n", "yardstick", "",
                Median(floor));
  }
  CountWrites(cases[0].exe, dir);
  if (std::getenv("SCV_BENCH_KEEP") != nullptr) {  // for a look with other tools
    std::printf("files kept in %s\n", dir.c_str());
    return 0;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
