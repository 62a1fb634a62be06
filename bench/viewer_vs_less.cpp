// The viewer beside less and beside the floor, on the same text, each started in an 80 x 25 pty whose
// output a terminal emulator reads, runs interleaved (viewer, less, floor, viewer, ...), in three series
// whose medians (and quartiles) are reported side by side:
//   - the time from the start to the last byte of the first full screen: a document of 790 lines of
//     80 characters, one of 20 lines, and a file of 250 documents, real texts of distinct contents
//     (licences, changelogs and manuals under /usr/share, folded to 80 columns; less gets their text in
//     one file), each also as a ratio to less and to the floor: first_screen_only, a program of the C
//     library alone that writes the bytes of the viewer's first screen in one write;
//   - the processor time of the viewer's run (all its threads, user and system: its task-clock) beside
//     its start time, for the file of 250 documents;
//   - the bytes written for one PgDn and for one Down (cursor keys in the application mode that both
//     set), on the 790-line document;
//   - the peak resident memory (the program's VmHWM before its way out: the rusage of a child counts the
//     pages of this bench, which the child held until it started the program);
//   - with strace on the machine: the write calls of a run of first screen, PgDn, Down and quit.
//
//   viewer_vs_less_bench [runs [series]]   (41 runs in each of 3 series by default; the sealed PlainViewer
//                                           image comes from the build's bin/; SCV_BENCH_KEEP=1 keeps the
//                                           files made)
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
#include "real_texts.h"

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
  double cpu_ms = 0;
  std::string first_screen;  // the bytes written up to the end of the first screen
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
  out.first_screen = p.received();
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
  if (!p.WaitExit(5000).has_value()) return false;
  out.cpu_ms = p.cpu_ms().value_or(0);
  return true;
}

// The value a quarter (0.25), half or three quarters of the way through.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(at);
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

double Median(const std::vector<double>& v) {
  return Quantile(v, 0.5);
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
    doc.entry.colors.text = 7;
    doc.entry.colors.bar_background = 7;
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
  const int series = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // less reads its options and an input filter from these; either would make it another program.
  unsetenv("LESS");
  unsetenv("LESSOPEN");
  unsetenv("LESSCLOSE");
  const fs::path dir = fs::temp_directory_path() / ("scv-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  struct Case {
    std::string name;
    std::string exe, text_path;
    std::string viewer_ready, less_ready;  // what the first screen shows (the last byte is waited for)
    std::string viewer_quit;
    bool keys;
    std::string floor_screen;  // a file of the viewer's first-screen bytes, for the floor to write
  };
  std::vector<Case> cases;
  {
    const std::string big = Text(790, 0, false), small = Text(20, 0, false);
    std::ofstream(dir / "big.txt", std::ios::binary) << big;
    std::ofstream(dir / "small.txt", std::ios::binary) << small;
    cases.push_back({"790 lines", WriteExe(dir, "BIG.EXE", {big}), (dir / "big.txt").string(), "Top= 1/790",
                     Numbered(24), "q", true, ""});
    cases.push_back({"20 lines", WriteExe(dir, "SMALL.EXE", {small}), (dir / "small.txt").string(), "Top= 1/20",
                     "(END)", "q", false, ""});
    // Real texts whose streams keep within a document's 50000 bytes whatever they hold (an escaped
    // character costs a byte and a half).
    std::vector<std::string> texts;
    std::string all;
    for (const scv::bench::RealText& t : scv::bench::RealTexts(400, 24)) {
      if (texts.size() == 250) break;
      if (t.text.size() > 33000) continue;
      texts.push_back(t.text);
      all += t.text;
    }
    if (texts.size() < 250) std::printf("only %zu real texts of distinct contents found\n", texts.size());
    if (texts.size() < 2) return 1;
    std::ofstream(dir / "all.txt", std::ios::binary) << all;
    const std::string exe = WriteExe(dir, "MANY.EXE", texts);
    std::printf("the file of %zu documents: %.1f MB (%.1f MB of text)\n", texts.size(),
                static_cast<double>(fs::file_size(exe)) / 1e6, static_cast<double>(all.size()) / 1e6);
    // less's first screen: the text's first line that shows something.
    std::string first_line;
    for (size_t from = 0; first_line.find_first_not_of(' ') == std::string::npos && from < texts[0].size();) {
      const size_t to = texts[0].find("\r\n", from);
      first_line = texts[0].substr(from, to - from);
      from = to + 2;
    }
    cases.push_back({std::to_string(texts.size()) + " documents", exe, (dir / "all.txt").string(), "Esc to Quit",
                     first_line.substr(0, 40), "\x1b", false, ""});
  }
  // What the floor writes: the viewer's own first screen, byte for byte.
  for (size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    Run r;
    if (!Measure({c.exe}, c.viewer_ready, c.viewer_quit, false, r)) {
      std::printf("%s: the viewer did not show its first screen\n", c.name.c_str());
      return 1;
    }
    c.floor_screen = (dir / ("screen" + std::to_string(i))).string();
    std::ofstream(c.floor_screen, std::ios::binary) << r.first_screen;
  }

  // The children are forked from this process: as little of it as possible to copy.
  ::malloc_trim(0);
  const char* kWho[] = {"viewer", "less", "floor"};
  for (int s = 1; s <= series; ++s) {
    std::printf("\nseries %d of %d: medians of %d interleaved runs (quartiles), 80 x 25\n", s, series, runs);
    std::printf("%-15s %-7s %8s %17s %7s %7s %7s %7s %7s %8s\n", "", "", "start ms", "(q1 - q3)", "/less", "/floor",
                "PgDn B", "Down B", "RSS KB", "CPU ms");
    for (const Case& c : cases) {
      std::vector<double> start[3], pgdn[3], down[3], rss[3], cpu[3];
      for (int i = 0; i < runs; ++i) {
        for (int who = 0; who < 3; ++who) {
          Run r;
          bool ok = false;
          if (who == 0) ok = Measure({c.exe}, c.viewer_ready, c.viewer_quit, c.keys, r);
          if (who == 1) ok = Measure({"less", c.text_path}, c.less_ready, "q", c.keys, r);
          if (who == 2) ok = Measure({SCV_FIRST_SCREEN_ONLY, c.floor_screen}, c.viewer_ready, "q", false, r);
          if (!ok) {
            std::printf("%s: %s did not show its first screen\n", c.name.c_str(), kWho[who]);
            continue;
          }
          start[who].push_back(r.start_ms);
          pgdn[who].push_back(static_cast<double>(r.pgdn_bytes));
          down[who].push_back(static_cast<double>(r.down_bytes));
          rss[who].push_back(static_cast<double>(r.rss_kb));
          cpu[who].push_back(r.cpu_ms);
        }
      }
      for (int who = 0; who < 3; ++who) {
        char quartiles[32], to_less[16] = "", to_floor[16] = "";
        std::snprintf(quartiles, sizeof quartiles, "(%.3f - %.3f)", Quantile(start[who], 0.25),
                      Quantile(start[who], 0.75));
        if (who != 1) std::snprintf(to_less, sizeof to_less, "%.2fx", Median(start[who]) / Median(start[1]));
        if (who != 2) std::snprintf(to_floor, sizeof to_floor, "%.2fx", Median(start[who]) / Median(start[2]));
        std::printf("%-15s %-7s %8.3f %17s %7s %7s %7.0f %7.0f %7.0f %8.3f\n", who == 0 ? c.name.c_str() : "",
                    kWho[who], Median(start[who]), quartiles, to_less, to_floor, Median(pgdn[who]), Median(down[who]),
                    Median(rss[who]), Median(cpu[who]));
      }
      if (!c.keys && c.viewer_quit == "\x1b")
        std::printf("%-15s the viewer's processor time %.3f ms for a start of %.3f ms: %.2f processors busy\n", "",
                    Median(cpu[0]), Median(start[0]), Median(cpu[0]) / std::max(Median(start[0]), 1e-9));
    }
  }
  std::printf("\n(CPU ms: the processor time of the whole run, its first screen, the keys and its way out)\n");
  CountWrites(cases[0].exe, dir);
  if (std::getenv("SCV_BENCH_KEEP") != nullptr) {  // for a look with other tools
    std::printf("files kept in %s\n", dir.c_str());
    return 0;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
