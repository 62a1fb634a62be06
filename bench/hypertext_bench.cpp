// Building a full HyperText database (1500 entries) from its work file, and reading every entry back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/hypertext_database.h"
#include "platform/files.h"

namespace {

using namespace scv::core;

// A fresh temporary directory holding one generated work file. Each entry is a button word on its
// own line, four indented text lines and an empty line; the destructor removes the directory with
// whatever was added to it.
struct WorkDir {
  WorkDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "scv-bench-XXXXXX").string();
    path = ::mkdtemp(templ.data());
    std::ofstream out(path / "BENCH.HYS", std::ios::binary);
    for (int i = 0; i < kMaxHyperTextEntries; ++i) {
      out << "Button word " << i << "\r\n";
      for (int l = 0; l < 4; ++l) out << " Line " << l << " of the explanation behind button " << i << ".\r\n";
      out << "\r\n";
    }
    // Closing flushes the stream's buffer, so that the size taken next covers the whole file.
    out.close();
    bytes = std::filesystem::file_size(path / "BENCH.HYS");
  }
  ~WorkDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
  uintmax_t bytes = 0;
};

// The work file is made before the timed loop, so only the builds are measured, each from the same
// input.
void BM_BuildDatabase(benchmark::State& state) {
  WorkDir dir;
  const std::string work = (dir.path / "BENCH.HYS").string();
  for (auto _ : state) {
    auto result = BuildDatabase(work, 0, 3, [](const std::string&) {});
    if (result != BuildResult::kBuilt) state.SkipWithError("build refused");
  }
  // Throughput is counted in bytes of the work file read, not of the database written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dir.bytes));
}
BENCHMARK(BM_BuildDatabase)->Unit(benchmark::kMillisecond);

void BM_ReadEveryEntry(benchmark::State& state) {
  WorkDir dir;
  const std::string work = (dir.path / "BENCH.HYS").string();
  // Built once, outside the timing; the loop only reads.
  BuildDatabase(work, 0, 3, [](const std::string&) {});
  const std::string db = DatabaseName(work);
  auto lines = std::make_unique<EntryLines>();
  for (auto _ : state) {
    // Index and file are opened anew in every round, so their cost is part of the time. Entries
    // are numbered from 1.
    auto index = ReadEntryIndex(db, [](const std::string&) {});
    scv::platform::File f(db, scv::platform::File::Mode::kRead);
    for (int k = 1; k <= static_cast<int>(index->records.size()); ++k)
      benchmark::DoNotOptimize(ReadEntryText(f, *index, k, *lines));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kMaxHyperTextEntries));
}
BENCHMARK(BM_ReadEveryEntry)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
