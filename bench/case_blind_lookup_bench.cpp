// `scvc list` of 250 documents in a folder of 100,000 files, the list naming each document in other
// capitals than the folder holds it, beside the same list with the names as they are. A name not there
// as written is looked up through its folder; the goal is the miscased list in under 2 s, near the exact
// one. Each document is different, and so is each file of the folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFolderFiles = 100000;
constexpr int kDocuments = 250;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct Folder {
  fs::path dir;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "scv-lookup-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    for (int i = 0; i < kFolderFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "note%06d.dat", i);
      std::ofstream(dir / name) << i << "\n";
    }
    std::string exact, miscased;
    for (int n = 1; n <= kDocuments; ++n) {
      const std::string name = "chapter" + std::to_string(n) + ".txt";
      std::string text;
      for (int line = 1; line <= 40; ++line)
        text += "Chapter " + std::to_string(n) + ", line " + std::to_string(line) + ": " +
                std::string(static_cast<size_t>(20 + (n * line) % 50), static_cast<char>('a' + (n + line) % 26)) +
                "\r\n";
      std::ofstream(dir / name, std::ios::binary) << text;
      const std::string pick = "/MChapter " + std::to_string(n) + " /F";
      exact += pick + name + " /Y 14 1 0 7\r\n";
      miscased += pick + Upper(name) + " /Y 14 1 0 7\r\n";
    }
    std::ofstream(dir / "exact.lst", std::ios::binary) << exact;
    std::ofstream(dir / "miscased.lst", std::ios::binary) << miscased;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

// One `scvc list LIST -o OUT` in the folder, its output thrown away; false when it did not succeed.
bool RunScvc(const fs::path& dir, const std::string& list) {
  const std::string scvc = std::string(SCV_BIN_DIR) + "/scvc";
  std::vector<std::string> args = {scvc, "-q", "list", (dir / list).string(), "-o", (dir / "OUT").string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, scvc.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return !failed && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Compile(benchmark::State& state, const char* list) {
  Folder& folder = TheFolder();
  for (auto _ : state) {
    if (!RunScvc(folder.dir, list)) {
      state.SkipWithError("scvc refused the list");
      return;
    }
  }
}

void BM_ListWithExactNames(benchmark::State& state) {
  Compile(state, "exact.lst");
}
void BM_ListWithMiscasedNames(benchmark::State& state) {
  Compile(state, "miscased.lst");
}

BENCHMARK(BM_ListWithExactNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_ListWithMiscasedNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
