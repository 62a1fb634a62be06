// Replays the saved fuzzing corpus (and whatever crashes were kept) through the fuzz entry points.
#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/files.h"
#include "testkit/fuzz_entries.h"

namespace scv::testkit {
namespace {

// Runs one entry point over the regular files of its corpus directory. A broken promise traps
// inside the entry and ends the whole test program, not just this test.
void Replay(const std::string& target, void (*entry)(const uint8_t*, size_t)) {
  // Climbs three levels from the data directory: /r/a/b/c leads to /r/fuzz/corpus and the target's
  // name.
  const std::filesystem::path dir =
      std::filesystem::path(SCV_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "fuzz" / "corpus" / target;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int replayed = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    auto bytes = ReadFileBytes(e.path().string());
    entry(bytes.data(), bytes.size());
    ++replayed;
  }
  // An empty corpus would otherwise pass without testing anything.
  EXPECT_GT(replayed, 0);
}

TEST(FuzzReplay, ExpandLines) {
  Replay("expand_lines", FuzzExpandLines);
}
TEST(FuzzReplay, ExeTextReader) {
  Replay("exe_reader", FuzzExeTextReader);
}
TEST(FuzzReplay, HyperTextReader) {
  Replay("hypertext_reader", FuzzHyperTextReader);
}
TEST(FuzzReplay, KeyDecoder) {
  Replay("key_decoder", FuzzKeyDecoder);
}

}  // namespace
}  // namespace scv::testkit
