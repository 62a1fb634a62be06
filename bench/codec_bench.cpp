// The codec on 32 real documents of distinct contents (real_texts.h: the examples/ documents, licences,
// changelogs and manuals), each compressed with its own table, taken in turn so that no one stream
// repeats (repeating one lets the branch predictor learn it and flatters the figure severalfold); the
// integrity CRC over a large file; a plain copy of the same bytes as the yardstick. Bytes are the
// documents' text bytes (what expanding gives back), the stream's where the counter says so.
//
//   codec_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "real_texts.h"

namespace {

namespace fs = std::filesystem;
using namespace scv::core;

struct Doc {
  std::unique_ptr<LineBuffer> lines = std::make_unique<LineBuffer>();
  int count = 0;
  size_t text_bytes = 0;  // the characters and the end marks
  CodeTable table{};
  std::vector<uint8_t> stream;
};

// A text as a document: each line ending in the end mark.
Doc Load(const scv::bench::RealText& t) {
  Doc doc;
  std::array<uint32_t, 256> counts{};
  size_t from = 0;
  while (doc.count < kMaxLines && from < t.text.size()) {
    const size_t to = t.text.find("\r\n", from);
    std::string line = t.text.substr(from, to - from);
    from = to + 2;
    std::replace(line.begin(), line.end(), static_cast<char>(kLineEndMark), ' ');
    line.push_back(static_cast<char>(kLineEndMark));
    for (unsigned char c : line) ++counts[c];
    doc.lines->SetLine(++doc.count, line);
    doc.text_bytes += line.size();
  }
  doc.table = RankCodeTable(counts);
  if (!CompressLines(*doc.lines, doc.count, doc.table, doc.stream)) doc.count = 0;
  return doc;
}

// 32 real documents of distinct contents, the examples among them (fewer where the machine has fewer).
const std::vector<Doc>& Documents() {
  static const std::vector<Doc> docs = [] {
    std::vector<Doc> out;
    for (const scv::bench::RealText& t : scv::bench::RealTexts(32, 100)) {
      Doc d = Load(t);
      if (d.count > 0) out.push_back(std::move(d));
    }
    return out;
  }();
  return docs;
}

// The lines go where the viewer puts them: into a buffer of the program's own uninitialised data, not a
// heap block beside the streams (which, by an accident of addresses that the viewer never meets, was a
// fifth slower here).
LineBuffer& ViewerLines() {
  static LineBuffer lines;
  return lines;
}

void BM_ExpandFresh(benchmark::State& state) {
  const auto& docs = Documents();
  if (docs.size() < 16) {
    state.SkipWithError("fewer than 16 real documents found");
    return;
  }
  LineBuffer* out = &ViewerLines();
  size_t i = 0, text = 0, stream = 0;
  for (auto _ : state) {
    const Doc& d = docs[i++ % docs.size()];
    int n = ExpandLines(d.stream.data(), d.stream.size(), d.table, *out);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
    text += d.text_bytes;
    stream += d.stream.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(text));
  state.counters["documents"] = static_cast<double>(docs.size());
  state.counters["stream_bytes_per_second"] =
      benchmark::Counter(static_cast<double>(stream), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExpandFresh);

void BM_CompressFresh(benchmark::State& state) {
  const auto& docs = Documents();
  if (docs.size() < 16) {
    state.SkipWithError("fewer than 16 real documents found");
    return;
  }
  std::vector<uint8_t> out;
  size_t i = 0, text = 0;
  for (auto _ : state) {
    const Doc& d = docs[i++ % docs.size()];
    auto n = CompressLines(*d.lines, d.count, d.table, out);
    benchmark::DoNotOptimize(n);
    text += d.text_bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(text));
}
BENCHMARK(BM_CompressFresh);

// The first screen's lines, as the viewer expands them before it shows the first screen.
void BM_CountAndExpandFirstScreen(benchmark::State& state) {
  const auto& docs = Documents();
  LineBuffer* out = &ViewerLines();
  size_t i = 0;
  for (auto _ : state) {
    const Doc& d = docs[i++ % docs.size()];
    LineExpander expander(d.stream.data(), d.stream.size(), d.table, *out);
    benchmark::DoNotOptimize(CountLines(d.stream.data(), d.stream.size(), d.table));
    benchmark::DoNotOptimize(expander.ExpandTo(24));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CountAndExpandFirstScreen);

void BM_CountLines(benchmark::State& state) {
  const auto& docs = Documents();
  size_t i = 0, stream = 0;
  for (auto _ : state) {
    const Doc& d = docs[i++ % docs.size()];
    benchmark::DoNotOptimize(CountLines(d.stream.data(), d.stream.size(), d.table));
    stream += d.stream.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(stream));
}
BENCHMARK(BM_CountLines);

// The integrity check of an executable text file as large as 250 documents make one (11.4 MB).
void BM_IntegrityCheck(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / ("scv-crc-bench-" + std::to_string(::getpid()));
  {
    std::vector<uint8_t> bytes(11'400'000 - kTrailerSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    const auto trailer = MakeTrailer(static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  if (!CheckIntegrity(path.string())) state.SkipWithError("the file fails its own check");
  for (auto _ : state) benchmark::DoNotOptimize(CheckIntegrity(path.string()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 11'400'000);
  fs::remove(path);
}
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond);

// The yardstick: copying the documents' text bytes once, in the same rotation.
void BM_Memcpy(benchmark::State& state) {
  const auto& docs = Documents();
  std::vector<uint8_t> dst(kMaxLines * kSlotSize);
  size_t i = 0, text = 0;
  for (auto _ : state) {
    const Doc& d = docs[i++ % docs.size()];
    std::memcpy(dst.data(), d.lines->Slot(1), d.text_bytes);
    benchmark::ClobberMemory();
    text += d.text_bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(text));
}
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
