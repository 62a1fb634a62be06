// The codec on a full document (790 lines of 80 characters), beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/line_buffer.h"
#include "core/nibble_codec.h"

namespace {

using namespace scv::core;

// English-like text: words drawn with a skewed frequency, so that the table codes most characters in
// one nibble and the rest escape, as in real documents.
std::unique_ptr<LineBuffer> FullDocument(size_t* text_bytes) {
  static const char* kWords[] = {"the",      "of",     "and",    "to",          "in",    "a",    "is",    "that",
                                 "for",      "it",     "as",     "with",        "was",   "on",   "be",    "by",
                                 "document", "reader", "Button", "|HyperText|", "print", "menu", "quick", "zephyr",
                                 "jukebox",  "1994",   "(see",   "page)",       "--"};
  std::mt19937 rng(42);
  std::geometric_distribution<int> pick(0.15);
  auto lines = std::make_unique<LineBuffer>();
  *text_bytes = 0;
  for (int n = 1; n <= kMaxLines; ++n) {
    std::string line;
    while (line.size() < kMaxLineChars) {
      std::string w = kWords[pick(rng) % (sizeof kWords / sizeof *kWords)];
      line += (line.empty() ? "" : " ") + w;
    }
    line.resize(kMaxLineChars);
    line.push_back(static_cast<char>(kLineEndMark));
    lines->SetLine(n, line);
    *text_bytes += line.size();
  }
  return lines;
}

CodeTable TableOf(const LineBuffer& lines) {
  std::array<uint32_t, 256> counts{};
  for (int n = 1; n <= kMaxLines; ++n)
    for (unsigned char c : lines.Line(n)) ++counts[c];
  return RankCodeTable(counts);
}

void BM_Compress(benchmark::State& state) {
  size_t bytes = 0;
  auto lines = FullDocument(&bytes);
  const CodeTable table = TableOf(*lines);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    auto n = CompressLines(*lines, kMaxLines, table, out);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["stream_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_Compress);

void BM_Expand(benchmark::State& state) {
  size_t bytes = 0;
  auto lines = FullDocument(&bytes);
  const CodeTable table = TableOf(*lines);
  std::vector<uint8_t> stream;
  CompressLines(*lines, kMaxLines, table, stream);
  auto out = std::make_unique<LineBuffer>();
  for (auto _ : state) {
    int n = ExpandLines(stream.data(), stream.size(), table, *out);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Expand);

void BM_RankTable(benchmark::State& state) {
  size_t bytes = 0;
  auto lines = FullDocument(&bytes);
  for (auto _ : state) benchmark::DoNotOptimize(TableOf(*lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RankTable);

// The yardstick: copying the document's text bytes once.
void BM_Memcpy(benchmark::State& state) {
  size_t bytes = 0;
  auto lines = FullDocument(&bytes);
  std::vector<uint8_t> src(lines->Slot(1), lines->Slot(1) + bytes), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
