// scvc's command line: a command, its inputs and its options, read the way Unix programs read theirs
// ("--name VALUE" or "--name=VALUE", "-o NAME", "--" before an input that starts with "-").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scv::cli {

enum class Command { kOne, kList, kHyp, kCheck, kHtml, kHelp, kVersion };

// What the command line asks for. The defaults are those of the forms: a document in yellow on blue
// with a black on light grey bar, printing allowed; a menu title in white on red over a blue on light
// grey fill of light shade; HyperText boxes in black on cyan.
struct Invocation {
  Command command = Command::kHelp;
  std::vector<std::string> inputs;                // TEXT, FILE.LST or WORK.HYS (one of them), or the files to check
  std::string output;                             // -o (for html, "-" is the standard output)
  std::string hypertext;                          // --hypertext
  bool allow_printing = true;                     // --no-print clears it
  std::array<uint8_t, 4> colors = {14, 1, 0, 7};  // one: text, background, bar text, bar background
  std::array<uint8_t, 2> box_colors = {0, 3};     // hyp: text, background
  std::string title;                              // list: at most 60 characters
  std::array<uint8_t, 4> menu_colors = {15, 4, 1, 7};  // list: title text, title background, fill
  uint8_t fill = 176;                                  //       foreground and background; fill character
  bool quiet = false;
  bool strict = false;  // one, list, check: a warning of the button check fails the command
};

struct ParseResult {
  std::optional<Invocation> invocation;
  std::string error;  // why the command line was refused, when it was
};

// args without the program's name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The text of --help, and of --version.
std::string UsageText();
std::string VersionText();

}  // namespace scv::cli
