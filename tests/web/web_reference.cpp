// What the page is held against, for the browser test: the terminal viewer's screens after a list of
// steps, read on a pty through the terminal emulator, and the speaker calls with which the authoring
// program plays a music string. Both are written as JSON on the standard output.
//
//   web_reference screens FILE.EXE STEP...   a step is key:NAME, text:TEXT or snap
//   web_reference music STRING
//   web_reference lines FILE.EXE              every document's lines as our codec expands them
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/file_check.h"
#include "core/nibble_codec.h"
#include "harness/pty_screen.h"
#include "platform/files.h"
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
  const std::map<std::string, PtyKey> keys = {{"Enter", PtyKey::kEnter}, {"Esc", PtyKey::kEsc},
                                              {"Up", PtyKey::kUp},       {"Down", PtyKey::kDown},
                                              {"Home", PtyKey::kHome},   {"End", PtyKey::kEnd},
                                              {"PgUp", PtyKey::kPgUp},   {"PgDn", PtyKey::kPgDn},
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

// Each line's bytes as the characters of those values, as the page's script holds them.
std::string JsonBytes(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
    out += code;
  }
  return out + "\"";
}

int Lines(const std::string& exe) {
  const std::vector<uint8_t> bytes = scv::platform::ReadWholeFile(exe);
  const std::optional<scv::core::ExeTextShape> shape = scv::core::IdentifyExeText(bytes);
  if (!shape) return 1;
  scv::platform::File file(exe, scv::platform::File::Mode::kRead);
  const auto contents = scv::core::ReadExeText(file, shape->own_image_length, shape->hypertext);
  if (!contents) return 1;
  auto lines = std::make_unique<scv::core::LineBuffer>();
  std::string out = "[";
  for (size_t d = 0; d < contents->docs.size(); ++d) {
    const auto stream = scv::core::ReadDocumentStream(file, contents->docs[d]);
    const int n = stream ? scv::core::ExpandLines(stream->data(), stream->size(), contents->docs[d].table, *lines) : 0;
    out += d ? ",[" : "[";
    for (int i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + JsonBytes(lines->Line(i));
    out += "]";
  }
  std::cout << out << "]\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "screens") return Screens(args[1], {args.begin() + 2, args.end()});
  if (args.size() == 2 && args[0] == "music") return Music(args[1]);
  if (args.size() == 2 && args[0] == "lines") return Lines(args[1]);
  std::cerr << "usage: web_reference screens FILE.EXE STEP... | music STRING | lines FILE.EXE\n";
  return 2;
}
