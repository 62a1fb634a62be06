// What the page is held against, for the browser test: the terminal viewer's screens after a list of
// steps, read on a pty through the terminal emulator, and the speaker calls with which the authoring
// program plays a music string. Both are written as JSON on the standard output.
//
//   web_reference screens FILE.EXE STEP...   a step is key:NAME, text:TEXT or snap
//   web_reference music STRING
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "harness/pty_screen.h"
#include "sound/music_player.h"
#include "testkit/audio_fakes.h"

namespace {

using scv::e2e::PtyKey;
using scv::e2e::PtyScreen;

std::string Json(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 32) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One screen: each row as its text, its foregrounds and its backgrounds (one hexadecimal digit a cell).
std::string Screen(const PtyScreen& run) {
  std::string out = "[";
  for (int row = 1; row <= 25; ++row) {
    std::string fg, bg;
    for (int col = 1; col <= 80; ++col) {
      const int f = run.FgAt(col, row), b = run.BgAt(col, row);
      fg += f < 0 ? '?' : "0123456789abcdef"[f];
      bg += b < 0 ? '?' : "0123456789abcdef"[b];
    }
    out += (row > 1 ? "," : "") + std::string("[") + Json(run.RowText(row)) + "," + Json(fg) + "," + Json(bg) + "]";
  }
  return out + "]";
}

int Screens(const std::string& exe, const std::vector<std::string>& steps) {
  const std::map<std::string, PtyKey> keys = {
      {"Enter", PtyKey::kEnter}, {"Esc", PtyKey::kEsc},   {"Up", PtyKey::kUp},     {"Down", PtyKey::kDown},
      {"Home", PtyKey::kHome},   {"End", PtyKey::kEnd},   {"PgUp", PtyKey::kPgUp}, {"PgDn", PtyKey::kPgDn},
      {"F1", PtyKey::kF1},       {"Backspace", PtyKey::kBackspace}};
  const size_t slash = exe.find_last_of('/');
  PtyScreen run({exe}, slash == std::string::npos ? "." : exe.substr(0, slash));
  // The screen is complete once the viewer has gone quiet.
  auto settle = [&run] { run.WaitQuiet(120, 5000); };
  settle();
  std::string out = "[";
  bool first = true;
  for (const std::string& step : steps) {
    if (step == "snap") {
      out += (first ? "" : ",") + Screen(run);
      first = false;
    } else if (step.starts_with("key:")) {
      const auto key = keys.find(step.substr(4));
      if (key == keys.end()) {
        std::cerr << "web_reference: no key " << step << "\n";
        return 2;
      }
      run.SendKey(key->second);
      settle();
    } else if (step.starts_with("text:")) {
      run.SendText(step.substr(5));
      settle();
    } else {
      std::cerr << "web_reference: no step " << step << "\n";
      return 2;
    }
  }
  std::cout << out << "]\n";
  return 0;
}

int Music(const std::string& music) {
  scv::testkit::RecordingSpeaker speaker;
  scv::sound::PlayMusicString(speaker, music);
  std::string out = "[";
  for (size_t i = 0; i < speaker.calls.size(); ++i) out += (i ? "," : "") + Json(speaker.calls[i]);
  std::cout << out << "]\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "screens") return Screens(args[1], {args.begin() + 2, args.end()});
  if (args.size() == 2 && args[0] == "music") return Music(args[1]);
  std::cerr << "usage: web_reference screens FILE.EXE STEP... | music STRING\n";
  return 2;
}
