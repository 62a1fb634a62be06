// Compiling a full menu file, 250 documents of 790 lines of 80 characters, through the writer that the
// compile forms call, beside `gzip -c` of the same 250 files in the same run. The figure that matters is
// the ratio printed at the end: the compile should take at most a fifth of gzip's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compile/viewer_images.h"
#include "compile/write_exe.h"
#include "core/exe_layout.h"
#include "core/line_buffer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/services.h"
#include "platform/terminal.h"

// Times two ways of processing one shared set of generated files and prints how their medians
// compare. Files() builds the temporary directory on first use, so whichever benchmark runs first
// creates it outside its timed loop. The compile runs inside this process against a silent
// terminal, while gzip runs as a child that inherits environ. Each iteration adds its own wall
// time to a global vector, and main reads both vectors only after the benchmarks have finished.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace scv;

constexpr int kDocuments = 250;

// The compile shows nothing but its progress window; a message box (a refused document) is closed at once.
class QuietTerminal final : public platform::Terminal {
 public:
  void Present(const platform::CellBuffer&, const platform::CursorState&) override {}
  // Answers Esc at once, so a box that waits for a key cannot hang the run.
  std::optional<int> ReadKey(int) override { return 27; }
  void FlushInput() override {}
  void Suspend() override {}
  void Resume() override {}
};

// English-like text as the codec bench makes it, different in every file.
std::string Document(unsigned seed) {
  static const char* kWords[] = {"the",      "of",     "and",    "to",          "in",    "a",    "is",    "that",
                                 "for",      "it",     "as",     "with",        "was",   "on",   "be",    "by",
                                 "document", "reader", "Button", "|HyperText|", "print", "menu", "quick", "zephyr",
                                 "jukebox",  "1994",   "(see",   "page)",       "--"};
  std::mt19937 rng(seed);
  // Low indices are likeliest: index 0 comes up 15% of the time, index 1 12.75%. The draw has no
  // upper bound, hence the modulo by the 29 words: a draw of 30 gives "of".
  std::geometric_distribution<int> pick(0.15);
  std::string text;
  for (int n = 1; n <= core::kMaxLines; ++n) {
    std::string line;
    while (line.size() < core::kMaxLineChars) {
      line += line.empty() ? "" : " ";
      line += kWords[static_cast<size_t>(pick(rng)) % (sizeof kWords / sizeof *kWords)];
    }
    // The loop stops at or past the full width, so the cut may split the last word, but every line
    // has exactly kMaxLineChars characters.
    line.resize(core::kMaxLineChars);
    text += line + "\r\n";
  }
  return text;
}

struct Workspace {
  fs::path dir;
  std::vector<std::string> texts;  // names inside dir
  std::string program;
  compile::ViewerSource viewers;
  compile::CompileState state;

  Workspace() {
    // mkdtemp writes the chosen name over the X's, so it needs a modifiable string.
    std::string pattern = (fs::temp_directory_path() / "scv-compile-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    for (int i = 1; i <= kDocuments; ++i) {
      const std::string name = "doc" + std::to_string(i) + ".txt";
      // The temporary stream closes at the end of the statement, so the file is complete before
      // anything reads it. The index as seed gives the same text on every run.
      std::ofstream(dir / name, std::ios::binary) << Document(static_cast<unsigned>(i));
      texts.push_back(name);
      core::DocumentSource doc;
      doc.text_path = (dir / name).string();
      doc.entry.menu_pick = "Document " + std::to_string(i);
      doc.entry.print_flag = 1;
      doc.entry.colors.text = 14;
      doc.entry.colors.background = 1;
      doc.entry.colors.bar_background = 7;
      state.documents.push_back(doc);
    }
    state.menu = {"Two hundred and fifty documents", 15, 4, 1, 7, 176};
    // A program file laid out as scv's: its own image, the two viewers of about the real size, a trailer.
    program = (dir / "scv").string();
    // The two numbers in viewers must match this layout: the first viewer starts at 400,000 and is
    // 145,000 long, so the second starts at 545,000.
    const size_t own = 400000, plain = 145000, hyper = 160000;
    std::string bytes(own + plain + hyper, '\0');
    std::mt19937 rng(1);
    for (char& c : bytes) c = static_cast<char>(rng());
    // The literal is split because a hex escape takes every hex digit after it, and a, b, c and d
    // are hex digits.
    std::ofstream(program, std::ios::binary) << bytes << "\x9c"
                                             << "abcd";
    viewers = {program, static_cast<uint32_t>(own), static_cast<uint32_t>(plain)};
  }
  ~Workspace() {
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Workspace& Files() {
  static Workspace workspace;
  return workspace;
}

// The wall times of every iteration, for the ratio at the end.
std::vector<double> compile_seconds, gzip_seconds;

// Sorts its own copy. An even count gives the upper middle value, the third of four; an empty
// vector gives 0, which main takes as no result.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_Compile250Documents(benchmark::State& state) {
  Workspace& w = Files();
  platform::SteadyClock clock;
  platform::Services services(clock);
  QuietTerminal terminal;
  platform::Console con(terminal, services);
  const std::string out = (w.dir / "MENU.EXE").string();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!compile::WriteExecutableTextFile(con, out, w.state, w.viewers)) {
      state.SkipWithError("the compile refused the documents");
      return;
    }
    compile_seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(out));
  // 82 is a line's 80 characters plus CR LF, so one iteration counts 250 * 790 * 82 = 16,195,000
  // bytes of text.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kDocuments) * core::kMaxLines * 82);
}

void BM_Gzip250Documents(benchmark::State& state) {
  Workspace& w = Files();
  std::vector<std::string> args = {"gzip", "-c"};
  for (const std::string& t : w.texts) args.push_back((w.dir / t).string());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged from here on.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "gzip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A failed spawn is tested first, so waitpid never runs without a child. Waiting inside the
    // timed span makes it cover gzip's whole run.
    if (failed || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("gzip did not run");
      return;
    }
    gzip_seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kDocuments) * core::kMaxLines * 82);
}

// Real time matters because gzip's work is done in a child, whose CPU time is not this process's.
BENCHMARK(BM_Compile250Documents)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Gzip250Documents)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double compile = Median(compile_seconds), gzip = Median(gzip_seconds);
  // Either median is 0 when a filter left that benchmark out or it failed at once; no ratio is
  // printed then.
  if (compile > 0 && gzip > 0)
    std::printf("median wall time: compile %.1f ms, gzip -c %.1f ms, compile / gzip = %.3f (goal: at most 0.2)\n",
                compile * 1e3, gzip * 1e3, compile / gzip);
  return 0;
}
