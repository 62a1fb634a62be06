// The editor engine on a 65,000-byte text: a keystroke handled and the window drawn, typing and moving
// about (also among thousands of characters kept aside), and a replace of every occurrence of a word in
// the whole text.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

#include "editor/engine.h"
#include "platform/cells.h"
#include "platform/keys.h"

namespace {

using namespace scv::editor;
namespace k = scv::platform;

constexpr int kCtrlQ = 17;

// 65,000 bytes as saved: lines of English-like words up to 72 characters, CR LF counted.
std::string LongText() {
  static const char* kWords[] = {"the",  "of",   "and",      "to",     "in",    "a",     "is",    "that", "for",
                                 "it",   "as",   "with",     "was",    "on",    "be",    "by",    "text", "reader",
                                 "menu", "page", "document", "button", "print", "quick", "brown", "fox"};
  std::mt19937 rng(7);
  std::geometric_distribution<int> pick(0.12);
  std::string text, line;
  size_t saved = 0;
  for (;;) {
    const std::string word = kWords[static_cast<size_t>(pick(rng)) % (sizeof kWords / sizeof *kWords)];
    if (line.size() + word.size() + 1 > 72) {
      if (saved + line.size() + 2 > 65000) break;
      text += line + "\n";
      saved += line.size() + 2;
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  text += std::string(65000 - saved - 2, 'x') + "\n";  // exactly 65,000 bytes on disk
  return text;
}

EditorConfig Config() {
  EditorConfig config;
  config.exit_keys = {k::kKeyF1, k::kKeyF2, k::kKeyF3, k::kKeyF4, k::kKeyF5,
                      k::kKeyF6, k::kKeyF7, k::kKeyF8, k::kKeyF9, k::kKeyF10};
  return config;
}

void Feed(Editor& ed, scv::platform::CellBuffer& cells, int key) {
  ed.Feed(key);
  ed.Draw(cells);
  benchmark::DoNotOptimize(ed.Cursor());
}

// Keys per second, and the time of one key.
void CountKeys(benchmark::State& state, int64_t keys_per_iteration) {
  const int64_t keys = state.iterations() * keys_per_iteration;
  state.SetItemsProcessed(keys);
  state.counters["per_key_us"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Down in the middle of the text, a word typed and deleted again, over and over.
void TypeAndDeleteAWord(benchmark::State& state, Editor& ed) {
  scv::platform::CellBuffer cells;
  for (int i = 0; i < 450; ++i) ed.Feed(k::kKeyDown);
  const char* word = "hello ";
  for (auto _ : state) {
    for (const char* c = word; *c; ++c) Feed(ed, cells, *c);
    for (const char* c = word; *c; ++c) Feed(ed, cells, k::kKeyBackspace);
  }
}

// Typing in the middle of the text, a word and its deletion, so that the text keeps its size: each key
// handled and the window drawn.
void BM_TypeInTheMiddle(benchmark::State& state) {
  Editor ed(Config());
  ed.SetText(LongText());
  TypeAndDeleteAWord(state, ed);
  CountKeys(state, 12);
}
BENCHMARK(BM_TypeInTheMiddle)->Unit(benchmark::kMicrosecond);

// The same in a UTF-8 text whose every word is in curly quotes the buffer holds as straight ones: each
// change also moves what is kept aside after it (about 8,000 quotes).
void BM_TypeInTheMiddleAmongKeptQuotes(benchmark::State& state) {
  std::string text = LongText().substr(0, 45000);  // the quotes take 16,000 bytes more on disk
  KeptList kept;
  size_t quotes = 0;
  for (size_t i = 0; i < text.size() && quotes < 8000; ++i)
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] != '\n') {
      text[i + 1] = '"';
      kept.push_back({i + 1, 1, "\xE2\x80\x9C"});
      ++quotes;
    }
  Editor ed(Config());
  std::array<uint8_t, 256> bytes;
  bytes.fill(1);
  bytes['\n'] = 1;
  ed.set_file_bytes(bytes);
  if (!ed.SetText(text, kept)) state.SkipWithError("the text does not fit");
  TypeAndDeleteAWord(state, ed);
  state.counters["kept"] = static_cast<double>(ed.kept().size());
  CountKeys(state, 12);
}
BENCHMARK(BM_TypeInTheMiddleAmongKeptQuotes)->Unit(benchmark::kMicrosecond);

// Typing at the end of the text, where every key also counts every line before it for the status row.
void BM_TypeAtTheEnd(benchmark::State& state) {
  Editor ed(Config());
  ed.SetText(LongText().substr(0, 60000));
  scv::platform::CellBuffer cells;
  ed.Feed(k::kKeyCtrlPgDn);
  for (auto _ : state) {
    Feed(ed, cells, 'a');
    Feed(ed, cells, k::kKeyBackspace);
  }
  CountKeys(state, 2);
}
BENCHMARK(BM_TypeAtTheEnd)->Unit(benchmark::kMicrosecond);

// Moving about: lines, words, pages and the ends of the file, each key drawn.
void BM_CursorMovement(benchmark::State& state) {
  Editor ed(Config());
  ed.SetText(LongText());
  scv::platform::CellBuffer cells;
  const int keys[] = {k::kKeyDown,     k::kKeyDown,     k::kKeyRight,    k::kKeyCtrlRight, k::kKeyPgDn,
                      k::kKeyEnd,      k::kKeyCtrlLeft, k::kKeyUp,       k::kKeyHome,      k::kKeyPgDn,
                      k::kKeyCtrlPgDn, k::kKeyPgUp,     k::kKeyCtrlPgUp, k::kKeyPgDn,      k::kKeyDown};
  for (auto _ : state)
    for (int key : keys) Feed(ed, cells, key);
  CountKeys(state, static_cast<int64_t>(sizeof keys / sizeof *keys));
}
BENCHMARK(BM_CursorMovement)->Unit(benchmark::kMicrosecond);

// Ctrl-Q A over the whole text without asking: every occurrence of a word, same length and shorter,
// case as typed and ignoring case.
void BM_ReplaceAll(benchmark::State& state, const char* find, const char* with, const char* options) {
  const std::string text = LongText();
  Editor ed(Config());
  scv::platform::CellBuffer cells;
  for (auto _ : state) {
    state.PauseTiming();
    ed.SetText(text);
    state.ResumeTiming();
    ed.Feed(kCtrlQ);
    ed.Feed('A');
    for (const char* c = find; *c; ++c) ed.Feed(*c);
    ed.Feed(k::kKeyEnter);
    for (const char* c = with; *c; ++c) ed.Feed(*c);
    ed.Feed(k::kKeyEnter);
    for (const char* c = options; *c; ++c) ed.Feed(*c);
    ed.Feed(k::kKeyEnter);
    ed.Draw(cells);
  }
  // How many were replaced: the bytes gone, or the bytes changed, a word's worth each.
  const std::string after = ed.Text();
  const std::string_view f(find), w(with);
  size_t replaced = 0;
  if (f.size() > w.size()) {
    replaced = (text.size() - after.size()) / (f.size() - w.size());
  } else {
    size_t changed = 0, per_word = 0;
    for (size_t i = 0; i < text.size(); ++i) changed += text[i] != after[i];
    for (size_t i = 0; i < f.size(); ++i) per_word += f[i] != w[i];
    replaced = changed / per_word;
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["replaced"] = static_cast<double>(replaced);
}
BENCHMARK_CAPTURE(BM_ReplaceAll, the_to_THE, "the", "THE", "gn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReplaceAll, a_to_nothing_ignoring_case, "A", "", "gnu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReplaceAll, whole_word_is_to_be, "is", "be", "gnw")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
