// The integrity value's CRC-32 on one buffer as large as a file of 250 documents (11.8 MB of real text
// from /usr/share/doc, repeated only where the machine has less): ours by each way this processor runs,
// zlib's and libdeflate's, beside memcpy of the same bytes; then the whole check of a file of those bytes
// in the page cache, as the viewer makes it, beside other ways of reading the file (a larger buffer,
// mapped whole, mapped whole with its pages set up at once, mapped a window at a time). Five series
// each; the aggregates give the spread.
//
//   crc_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/exe_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBytes = 11'800'000;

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

void BM_OurCrc32(benchmark::State& state) {
  const auto way = static_cast<scv::core::Crc32Way>(state.range(0));
  if (!scv::core::Crc32Runs(way)) return state.SkipWithError("this processor cannot take that way");
  const auto& src = Buffer();
  if (scv::core::Crc32By(way, 0, src.data(), src.size()) != crc32_z(0, src.data(), src.size()))
    return state.SkipWithError("ours and zlib disagree");
  for (auto _ : state) benchmark::DoNotOptimize(scv::core::Crc32By(way, 0, src.data(), src.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_OurCrc32)
    ->ArgName("way")
    ->Arg(static_cast<int>(scv::core::Crc32Way::kTable))
    ->Arg(static_cast<int>(scv::core::Crc32Way::kFold128))
    ->Arg(static_cast<int>(scv::core::Crc32Way::kFold256))
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// A file of the buffer's bytes sealed with their integrity trailer, for as long as the benchmark runs,
// written `piece` bytes at a time: how a file was written decides how the page cache holds it (in
// pages, or in larger runs that can be mapped at one fault), and so what mapping it costs.
class SealedFile {
 public:
  explicit SealedFile(size_t piece)
      : path_(fs::temp_directory_path() / ("scv-crc-bench-" + std::to_string(::getpid()))) {
    std::vector<uint8_t> bytes = Buffer();
    const size_t content = bytes.size() - scv::core::kTrailerSize;
    const auto trailer = scv::core::MakeTrailer(static_cast<uint32_t>(crc32_z(0, bytes.data(), content)));
    std::copy(trailer.begin(), trailer.end(), bytes.begin() + static_cast<ptrdiff_t>(content));
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (size_t at = 0; fd >= 0 && at < bytes.size();) {
      const ssize_t put = ::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    if (fd >= 0) ::close(fd);
  }
  ~SealedFile() { fs::remove(path_); }
  SealedFile(const SealedFile&) = delete;
  SealedFile& operator=(const SealedFile&) = delete;
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

constexpr int64_t kSmallPieces = 4 << 10;  // as a download or a pipe writes it
constexpr int64_t kLargePieces = 1 << 20;  // as a copy or the compiler writes it

// The check as the viewer makes it, from opening the file to its verdict.
void BM_IntegrityCheckOfFile(benchmark::State& state) {
  const SealedFile file(static_cast<size_t>(state.range(0)));
  if (!scv::core::CheckIntegrity(file.path())) state.SkipWithError("the file fails its own check");
  for (auto _ : state) benchmark::DoNotOptimize(scv::core::CheckIntegrity(file.path()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_IntegrityCheckOfFile)
    ->ArgName("written_in")
    ->Arg(kSmallPieces)
    ->Arg(kLargePieces)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Other ways of reading the file for its value, each from opening it: through a buffer of 64 KB (the
// viewer's) or of 256 KB, or mapped whole, its pages faulted in as read or set up by the mapping call.
enum ReadWay : int64_t { kBuffer64, kBuffer256, kMapped, kMappedPopulated };

uint32_t CrcOfFile(int fd, size_t bytes, ReadWay way) {
  if (way == kMapped || way == kMappedPopulated) {
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | (way == kMappedPopulated ? MAP_POPULATE : 0), fd, 0);
    if (map == MAP_FAILED) return 0;
    const uint32_t crc = scv::core::Crc32(0, map, bytes);
    ::munmap(map, bytes);
    return crc;
  }
  const size_t size = way == kBuffer64 ? 64 << 10 : 256 << 10;
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  uint32_t crc = 0;
  for (size_t at = 0; at < bytes;) {
    const ssize_t got = ::pread(fd, buffer.get(), std::min(size, bytes - at), static_cast<off_t>(at));
    if (got <= 0) return 0;
    crc = scv::core::Crc32(crc, buffer.get(), static_cast<size_t>(got));
    at += static_cast<size_t>(got);
  }
  return crc;
}

void BM_ReadFileFor(benchmark::State& state) {
  const SealedFile file(static_cast<size_t>(state.range(1)));
  const auto way = static_cast<ReadWay>(state.range(0));
  const size_t content = kBytes - scv::core::kTrailerSize;
  const auto crc = [&] {
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    const uint32_t value = CrcOfFile(fd, content, way);
    ::close(fd);
    return value;
  };
  if (crc() != scv::core::Crc32(0, Buffer().data(), content)) state.SkipWithError("a wrong value");
  for (auto _ : state) benchmark::DoNotOptimize(crc());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_ReadFileFor)
    ->ArgNames({"way", "written_in"})
    ->ArgsProduct({{kBuffer64, kBuffer256, kMapped, kMappedPopulated}, {kSmallPieces, kLargePieces}})
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
