// The H key of the HyperTextViewer on a screen of 24 buttons against a database of 1500 entries, in an
// 80 x 25 pty whose output a terminal emulator reads: the time from the key to the pick list on the
// screen, and from Enter to the entry's box, with the bytes the viewer wrote for each. The 24 words are
// the database's first entries, so that every lookup (the last match wins) reads the whole index.
//
//   hypertext_key_bench [rounds]     (the sealed HyperTextViewer image comes from the build's bin/)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "harness/pty_screen.h"
#include "platform/files.h"
#include "platform/replacing_file.h"

namespace {

using scv::e2e::PtyKey;
using scv::e2e::PtyScreen;
using Clock = std::chrono::steady_clock;

constexpr int kButtons = 24;

std::string Word(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Word %04d", n);
  return buf;
}

void Write(const std::string& path, const std::string& text) {
  scv::platform::ReplacingFile f(path);
  f.file().Write(text.data(), text.size());
  f.Commit();
}

// Reads on until the program has been quiet for quiet_ms.
void Drain(PtyScreen& p, int quiet_ms = 100) {
  while (p.Pump(quiet_ms)) {
  }
}

struct Sample {
  double ms = 0;
  size_t bytes = 0;
};

// Sends `send`, waits for `text` on `row`, and notes the time to it and every byte written for the change.
bool Measure(PtyScreen& p, const std::function<void()>& send, int row, const std::string& text, Sample& out) {
  const size_t before = p.bytes_received();
  const auto start = Clock::now();
  send();
  if (!p.WaitForRow(row, text, 5000)) return false;
  out.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  Drain(p);
  out.bytes = p.bytes_received() - before;
  return true;
}

void Report(const char* what, std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
  const Sample& best = samples.front();
  const Sample& median = samples[samples.size() / 2];
  std::printf("%-28s %10.2f %10.2f %12zu\n", what, best.ms, median.ms, median.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scv-htbench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  std::string work;
  // Short texts beyond the 24 words keep the database under the 64000 bytes that may be attached.
  for (int n = 1; n <= scv::core::kMaxHyperTextEntries; ++n)
    work += Word(n) + (n <= kButtons ? "\r\n Entry text " + std::to_string(n) + ".\r\n\r\n" : "\r\n x\r\n\r\n");
  const std::string work_path = (dir / "BENCH.HYS").string();
  Write(work_path, work);
  auto report = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
  if (scv::core::BuildDatabase(work_path, 14, 1, report) != scv::core::BuildResult::kBuilt) return 1;

  std::string text;
  // The tail of each line lies under the pick list's box: its coming back shows the list gone.
  for (int n = 1; n <= kButtons; ++n)
    text +=
        "Line " + std::to_string(n) + " holds |" + Word(n) + "| and the tail of line " + std::to_string(n) + ".\r\n";
  const std::string text_path = (dir / "buttons.txt").string();
  Write(text_path, text);

  const std::vector<uint8_t> image = scv::platform::ReadWholeFile(SCV_BIN_DIR "/scvview-hyper");
  scv::core::ExeTextInput input;
  input.viewer_image = image;
  scv::core::DocumentSource doc;
  doc.text_path = text_path;
  doc.entry.colors.text = 7;
  doc.entry.colors.bar_background = 7;
  input.documents.push_back(doc);
  input.hypertext_path = (dir / "BENCH.HYP").string();
  const std::string exe = (dir / "BENCH.EXE").string();
  if (!scv::core::WriteExeTextFile(exe, input, report)) return 1;

  PtyScreen p({exe}, dir.string());
  if (!p.WaitForRow(25, "Top= 1/24", 5000)) {
    std::fprintf(stderr, "the viewer did not show its document\n");
    return 1;
  }
  Drain(p);

  std::vector<Sample> list, entry, back;
  for (int i = 0; i < rounds; ++i) {
    Sample s;
    if (!Measure(
            p, [&] { p.SendText("h"); }, 8, "\u25ba  " + Word(1), s))
      return 1;
    list.push_back(s);
    if (!Measure(
            p, [&] { p.SendKey(PtyKey::kEnter); }, 12, "Entry text 1.", s))
      return 1;
    entry.push_back(s);
    p.SendText(" ");
    Drain(p);
    if (!Measure(
            p, [&] { p.SendKey(PtyKey::kEsc); }, 8, "the tail of line 8.", s))
      return 1;
    back.push_back(s);
  }
  p.SendText("q");
  p.WaitExit(5000);

  std::printf("%-28s %10s %10s %12s   (%d rounds; 24 buttons, 1500 entries, %ju-byte database)\n", "", "best ms",
              "median ms", "bytes", rounds, static_cast<uintmax_t>(fs::file_size(dir / "BENCH.HYP")));
  Report("H to the pick list", list);
  Report("Enter to the entry's box", entry);
  Report("Esc back to the document", back);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
