// The integrity value's CRC-32 on one buffer as large as a file of 250 documents (11.6 MB of real text
// from /usr/share/doc, repeated only where the machine has less): zlib's crc32 and libdeflate's, each
// beside memcpy of the same bytes, and the integrity check of a file of those bytes as the viewer makes
// it (read through a buffer on one thread). Five series each; the aggregates give the spread.
//
//   crc_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/exe_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBytes = 11'600'000;

const std::vector<uint8_t>& Buffer() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    out.reserve(kBytes);
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("/usr/share/doc", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) && !it->is_symlink(ec) && it->path().extension() != ".gz")
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (size_t before = SIZE_MAX; out.size() < kBytes && out.size() != before;) {
      before = out.size();
      for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (out.size() >= kBytes) break;
      }
    }
    out.resize(kBytes, ' ');
    return out;
  }();
  return bytes;
}

void BM_Memcpy(benchmark::State& state) {
  const auto& src = Buffer();
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_Memcpy)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& src = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(crc32_z(0, src.data(), src.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_ZlibCrc32)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_LibdeflateCrc32(benchmark::State& state) {
  const auto& src = Buffer();
  if (libdeflate_crc32(0, src.data(), src.size()) != crc32_z(0, src.data(), src.size()))
    state.SkipWithError("libdeflate and zlib disagree");
  for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, src.data(), src.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_LibdeflateCrc32)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The check as the viewer makes it: the file read through a buffer that stays in the cache.
void BM_IntegrityCheckOfFile(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / ("scv-crc-bench-" + std::to_string(::getpid()));
  {
    const auto& src = Buffer();
    const auto trailer =
        scv::core::MakeTrailer(static_cast<uint32_t>(crc32_z(0, src.data(), src.size() - scv::core::kTrailerSize)));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(src.data()),
              static_cast<std::streamsize>(src.size() - scv::core::kTrailerSize));
    out.write(reinterpret_cast<const char*>(trailer.data()), trailer.size());
  }
  if (!scv::core::CheckIntegrity(path.string())) state.SkipWithError("the file fails its own check");
  for (auto _ : state) benchmark::DoNotOptimize(scv::core::CheckIntegrity(path.string()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  fs::remove(path);
}
BENCHMARK(BM_IntegrityCheckOfFile)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
