#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "core/utf8_text.h"
#include "platform/file_names.h"

namespace scv::cli {

namespace {

struct Range {
  const char* name;
  int max;
};
constexpr Range kDocumentColors[] = {{"text", 15}, {"background", 7}, {"bar text", 15}, {"bar background", 7}};
constexpr Range kBoxColors[] = {{"text", 15}, {"background", 7}};
constexpr Range kMenuColors[] = {
    {"title text", 15}, {"title background", 7}, {"fill foreground", 15}, {"fill background", 7}};

constexpr size_t kMaxTitle = 60;

// Which options each command takes.
struct Allowed {
  bool output, hypertext, no_print, colors, box_colors, title, menu_colors, fill, strict;
};
Allowed AllowedFor(Command c) {
  switch (c) {
    case Command::kOne: return {true, true, true, true, false, false, false, false, true};
    case Command::kList: return {true, true, false, false, false, true, true, true, true};
    case Command::kHyp: return {true, false, false, false, true, false, false, false, false};
    case Command::kCheck: return {false, false, false, false, false, false, false, false, true};
    case Command::kHtml: return {true, false, false, false, false, false, false, false, false};
    default: return {};
  }
}

const char* CommandName(Command c) {
  switch (c) {
    case Command::kOne: return "one";
    case Command::kList: return "list";
    case Command::kHyp: return "hyp";
    case Command::kHtml: return "html";
    default: return "check";
  }
}

// A decimal number 0..max, digits only.
std::optional<int> Number(const std::string& text, int max) {
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int value = std::stoi(text);
  return value <= max ? std::optional<int>(value) : std::nullopt;
}

// "A,B,C,D": one to ranges.size() numbers from the left; those left out keep their values.
std::string ReadColors(const std::string& option, const std::string& text, std::span<const Range> ranges,
                       uint8_t* out) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (items.size() > ranges.size())
    return option + " takes at most " + std::to_string(ranges.size()) + " colours, separated by commas";
  for (size_t i = 0; i < items.size(); ++i) {
    const std::optional<int> value = Number(items[i], ranges[i].max);
    if (!value)
      return option + ": the " + ranges[i].name + " colour must be a number from 0 to " +
             std::to_string(ranges[i].max) + ", not \"" + items[i] + "\"";
    out[i] = static_cast<uint8_t>(*value);
  }
  return {};
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  Invocation inv;
  auto refuse = [&result](const std::string& why) {
    result.error = why;
    return result;
  };

  // --help and --version answer whatever else is given.
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h" || a == "--version") {
      inv.command = a == "--version" ? Command::kVersion : Command::kHelp;
      result.invocation = inv;
      return result;
    }
  }

  size_t i = 0;
  // Options before the command: only --quiet.
  while (i < args.size() && (args[i] == "--quiet" || args[i] == "-q")) {
    inv.quiet = true;
    ++i;
  }
  if (i == args.size()) return refuse("no command given (one, list, hyp, check or html)");
  const std::string& verb = args[i++];
  if (verb == "one")
    inv.command = Command::kOne;
  else if (verb == "list")
    inv.command = Command::kList;
  else if (verb == "hyp")
    inv.command = Command::kHyp;
  else if (verb == "check")
    inv.command = Command::kCheck;
  else if (verb == "html")
    inv.command = Command::kHtml;
  else
    return refuse("unknown command \"" + verb + "\" (one, list, hyp, check or html)");
  const Allowed allowed = AllowedFor(inv.command);
  const std::string name = CommandName(inv.command);

  bool options_done = false;
  bool seen_output = false;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      inv.inputs.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    if (a == "--quiet" || a == "-q") {
      inv.quiet = true;
      continue;
    }
    // The option's name and its value, given as "--name=value" or as the next argument.
    std::string option = a;
    std::optional<std::string> inline_value;
    if (const size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      option = a.substr(0, eq);
      inline_value = a.substr(eq + 1);
    }
    constexpr const char* kKnown[] = {"-o",      "--output", "--hypertext", "--no-print", "--colors", "--menu-colors",
                                      "--title", "--fill",   "--strict"};
    if (std::find(std::begin(kKnown), std::end(kKnown), option) == std::end(kKnown))
      return refuse("unknown option " + option);
    const bool takes_value = option != "--no-print" && option != "--strict";
    std::string value;
    if (takes_value) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return refuse(option + " needs a value");
      }
    } else if (inline_value) {
      return refuse(option + " takes no value");
    }

    auto unknown = [&] { return refuse(name + " takes no option " + option); };
    if (option == "-o" || option == "--output") {
      if (!allowed.output) return unknown();
      if (seen_output) return refuse("-o given twice");
      if (value.empty()) return refuse("-o needs a file name");
      inv.output = value;
      seen_output = true;
    } else if (option == "--hypertext") {
      if (!allowed.hypertext) return unknown();
      inv.hypertext = value;
    } else if (option == "--no-print") {
      if (!allowed.no_print) return unknown();
      inv.allow_printing = false;
    } else if (option == "--strict") {
      if (!allowed.strict) return unknown();
      inv.strict = true;
    } else if (option == "--colors" && allowed.colors) {
      if (std::string why = ReadColors(option, value, kDocumentColors, inv.colors.data()); !why.empty())
        return refuse(why);
    } else if (option == "--colors" && allowed.box_colors) {
      if (std::string why = ReadColors(option, value, kBoxColors, inv.box_colors.data()); !why.empty())
        return refuse(why);
    } else if (option == "--menu-colors") {
      if (!allowed.menu_colors) return unknown();
      if (std::string why = ReadColors(option, value, kMenuColors, inv.menu_colors.data()); !why.empty())
        return refuse(why);
    } else if (option == "--title") {
      if (!allowed.title) return unknown();
      // The command line comes in UTF-8; the title is stored in code page 437, as the form types it.
      if (core::IsUtf8Text(value)) {
        const core::Utf8Conversion cp437 = core::Utf8ToCp437(value);
        if (!cp437.ok) {
          char code[16];
          std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp437.code_point));
          return refuse(std::string("--title: the character ") + code + " has no form in code page 437");
        }
        value = cp437.text;
      }
      if (value.size() > kMaxTitle) return refuse("--title takes at most 60 characters");
      inv.title = value;
    } else if (option == "--fill") {
      if (!allowed.fill) return unknown();
      const std::optional<int> fill = Number(value, 254);
      if (!fill) return refuse("--fill: the fill character must be a number from 0 to 254, not \"" + value + "\"");
      inv.fill = static_cast<uint8_t>(*fill);
    } else {
      return unknown();
    }
  }

  if (inv.command == Command::kCheck) {
    if (inv.inputs.empty()) return refuse("check needs at least one file");
  } else {
    if (inv.inputs.size() != 1)
      return refuse(name + " takes one " +
                    (inv.command == Command::kOne    ? "text file"
                     : inv.command == Command::kList ? "FILELIST"
                     : inv.command == Command::kHtml ? "executable text file"
                                                     : "work file") +
                    (inv.inputs.empty() ? "" : ", not " + std::to_string(inv.inputs.size())));
    if (allowed.output && inv.command != Command::kHyp && inv.command != Command::kHtml && inv.output.empty())
      return refuse(name + " needs -o NAME, the executable text file to write");
  }
  // Names inside the programs are code page 437 text; the command line holds them as the file system
  // does.
  for (std::string& input : inv.inputs) input = platform::NameFromDisk(input);
  for (std::string* name : {&inv.output, &inv.hypertext})
    if (!name->empty()) *name = platform::NameFromDisk(*name);
  result.invocation = std::move(inv);
  return result;
}

std::string UsageText() {
  return "usage: scvc [--quiet] COMMAND ...\n"
         "\n"
         "  scvc one TEXT -o NAME.EXE [--hypertext DB.HYP] [--no-print]\n"
         "                            [--colors T,B,BT,BB] [--strict]\n"
         "      Compile one text file into an executable text file.\n"
         "  scvc list FILE.LST -o NAME.EXE [--title TEXT] [--menu-colors T,B,F,G]\n"
         "                                 [--fill N] [--hypertext DB.HYP] [--strict]\n"
         "      Compile the 2 to 250 documents of a FILELIST, with a menu.\n"
         "  scvc hyp WORK.HYS [-o DB.HYP] [--colors T,B]\n"
         "      Build a HyperText database from its work file.\n"
         "  scvc check [--strict] FILE...\n"
         "      Verify executable text files, HyperText databases and program files,\n"
         "      and check the buttons of executable text files.\n"
         "  scvc html FILE.EXE [-o NAME.html]\n"
         "      Make one web page that shows the executable text file in a browser\n"
         "      (-o - writes it to the standard output).\n"
         "\n"
         "Options:\n"
         "  -o NAME            the file to write; its extension becomes .EXE (one, list)\n"
         "                     or .HYP (hyp), as the forms name it; for html the name\n"
         "                     is kept (default: FILE with .html)\n"
         "  --hypertext DB     attach a compiled HyperText database (its extension\n"
         "                     becomes .HYP; found in any case)\n"
         "  --no-print         the reader may not print or copy the document\n"
         "  --colors T,B,BT,BB document text, background, bar text and bar background\n"
         "                     (default 14,1,0,7); for hyp: box text and background (0,3)\n"
         "  --title TEXT       the title of the menu screen\n"
         "  --menu-colors T,B,F,G  title text, title background, fill foreground and fill\n"
         "                     background (default 15,4,1,7)\n"
         "  --fill N           the character that fills the menu screen, 0 to 254\n"
         "                     (default 176)\n"
         "  --strict           a warning of the button check (a button without an\n"
         "                     entry, an entry no button reaches, a tune, voice or\n"
         "                     program an entry names that is not there) fails the\n"
         "                     command; one and list then write nothing\n"
         "  -q, --quiet        only errors and warnings: no progress, result or summary\n"
         "  -h, --help         this text\n"
         "  --version          the version\n"
         "\n"
         "Colours are numbered 0 to 15 (backgrounds 0 to 7); colours left out keep their\n"
         "defaults.\n"
         "Exit status: 0 done (warnings included), 1 an input was refused, a file is\n"
         "damaged, or a warning with --strict, 2 a usage error.\n";
}

std::string VersionText() {
  return std::string("scvc (Scrivona) ") + SCV_VERSION + "\n";
}

}  // namespace scv::cli
