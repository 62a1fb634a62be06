/*
 * Turns scvc's arguments into an Invocation or a single reason for refusing them. After a scan for
 * help and version, the parser takes leading quiet flags, the command word, and then options and
 * inputs in any order. ReadOption looks each option up in kOptions and calls that row's setter on
 * a shared Reading; an empty string means success all the way up, and the first reason ends the
 * parse. The command has to be known before any option is read, because both the permission check
 * and SetColors depend on it.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "core/utf8_text.h"
#include "platform/file_names.h"

namespace scv::cli {

namespace {

// One position in a colour list: the name an error message gives it and the highest number
// accepted, inclusive. The order of the rows is the order of the numbers typed and of the bytes
// stored.
struct Range {
  const char* name;
  int max;
};
constexpr Range kDocumentColors[] = {{"text", 15}, {"background", 7}, {"bar text", 15}, {"bar background", 7}};
constexpr Range kBoxColors[] = {{"text", 15}, {"background", 7}};
constexpr Range kMenuColors[] = {
    {"title text", 15}, {"title background", 7}, {"fill foreground", 15}, {"fill background", 7}};

constexpr size_t kMaxTitle = 60;

// These words are both matched against the command line and quoted in messages. A command without
// its own case comes out as "check", so a new one needs a case here as well as a place in
// kCommands.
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
  // Three digits at most keeps std::stoi from throwing on a huge number; it also means "007" is 7
  // but "0014" is refused.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int value = std::stoi(text);
  return value <= max ? std::optional<int>(value) : std::nullopt;
}

// "A,B,C,D": one to ranges.size() numbers from the left; those left out keep their values.
std::string ReadColors(const std::string& option, const std::string& text, std::span<const Range> ranges,
                       uint8_t* out) {
  // Splitting keeps empty items: "14,,0" gives "14", "" and "0", and Number then refuses the empty
  // one. A position can therefore be left out only at the right end.
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // This has to come before the loop, which indexes both ranges and out by item; out needs room
  // for ranges.size() bytes.
  if (items.size() > ranges.size())
    return option + " takes at most " + std::to_string(ranges.size()) + " colours, separated by commas";
  for (size_t i = 0; i < items.size(); ++i) {
    const std::optional<int> value = Number(items[i], ranges[i].max);
    if (!value)
      return option + ": the " + ranges[i].name + " colour must be a number from 0 to " +
             std::to_string(ranges[i].max) + ", not \"" + items[i] + "\"";
    // Stored one by one, so "12,9" for text and background writes the 12 before the 9 is refused.
    // The half-changed colours go no further, since a refusal discards the whole Reading.
    out[i] = static_cast<uint8_t>(*value);
  }
  return {};
}

}  // namespace

namespace {

// What reading the command line has gathered so far.
struct Reading {
  Invocation inv;
  // Only -o is refused when repeated. For the other options the setter just runs again: a second
  // --title replaces the first, while "--colors 1,2 --colors 3" ends as 3,2.
  bool seen_output = false;
};

// Each option's setter: empty when the value was taken, else why it was refused.
using Setter = std::string (*)(Reading& r, const std::string& value);

// Refusing an empty name here lets MissingInputs read an empty output as "no -o given".
std::string SetOutput(Reading& r, const std::string& value) {
  if (r.seen_output) return "-o given twice";
  if (value.empty()) return "-o needs a file name";
  r.inv.output = value;
  r.seen_output = true;
  return {};
}

// One option name serves two commands with lists of different length: hyp takes two colours into
// box_colors, and a third is refused.
std::string SetColors(Reading& r, const std::string& value) {
  if (r.inv.command == Command::kHyp) return ReadColors("--colors", value, kBoxColors, r.inv.box_colors.data());
  return ReadColors("--colors", value, kDocumentColors, r.inv.colors.data());
}

std::string SetTitle(Reading& r, const std::string& value) {
  std::string title = value;
  // The command line comes in UTF-8; the title is stored in code page 437, as the form types it.
  if (core::IsUtf8Text(title)) {
    // A character outside the code page refuses the title instead of being replaced; the euro
    // sign, for example, is reported as U+20AC.
    const core::Utf8Conversion cp437 = core::Utf8ToCp437(title);
    if (!cp437.ok) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp437.code_point));
      return std::string("--title: the character ") + code + " has no form in code page 437";
    }
    title = cp437.text;
  }
  // Measured after the conversion, so the limit counts code page 437 bytes, one to a character: 60
  // accented letters that take 120 bytes in UTF-8 still fit.
  if (title.size() > kMaxTitle) return "--title takes at most 60 characters";
  r.inv.title = title;
  return {};
}

std::string SetFill(Reading& r, const std::string& value) {
  const std::optional<int> fill = Number(value, 254);
  if (!fill) return "--fill: the fill character must be a number from 0 to 254, not \"" + value + "\"";
  r.inv.fill = static_cast<uint8_t>(*fill);
  return {};
}

// A set of commands is a mask with one bit per enumerator, so the enumerator values must stay
// below the bit width of unsigned.
constexpr unsigned Bit(Command c) {
  return 1u << static_cast<unsigned>(c);
}
constexpr unsigned kOne = Bit(Command::kOne), kList = Bit(Command::kList), kHyp = Bit(Command::kHyp),
                   kCheck = Bit(Command::kCheck), kHtml = Bit(Command::kHtml);

// Every option of every command: its long name, its one-letter name (0: none), whether it takes a value
// ("--name VALUE", "--name=VALUE", and "-xVALUE" or "-x VALUE" for a letter), the commands that take it,
// and what it sets.
struct Option {
  const char* name;
  char letter;
  bool takes_value;
  unsigned commands;
  Setter set;
};
// The lambdas capture nothing, so they convert to plain Setter pointers and the table can be
// constexpr. Their comma expressions assign first and then return the empty string that means the
// value was taken.
constexpr Option kOptions[] = {
    {"--output", 'o', true, kOne | kList | kHyp | kHtml, SetOutput},
    {"--hypertext", 0, true, kOne | kList,
     [](Reading& r, const std::string& v) { return r.inv.hypertext = v, std::string(); }},
    {"--no-print", 0, false, kOne,
     [](Reading& r, const std::string&) { return r.inv.allow_printing = false, std::string(); }},
    {"--colors", 0, true, kOne | kHyp, SetColors},
    {"--title", 0, true, kList, SetTitle},
    {"--menu-colors", 0, true, kList,
     [](Reading& r, const std::string& v) {
       return ReadColors("--menu-colors", v, kMenuColors, r.inv.menu_colors.data());
     }},
    {"--fill", 0, true, kList, SetFill},
    {"--strict", 0, false, kOne | kList | kCheck,
     [](Reading& r, const std::string&) { return r.inv.strict = true, std::string(); }},
    {"--quiet", 'q', false, kOne | kList | kHyp | kCheck | kHtml,
     [](Reading& r, const std::string&) { return r.inv.quiet = true, std::string(); }},
};

// Reads the option at args[i] (moving i past a value given as the next argument): empty, or why the
// option was refused.
std::string ReadOption(const std::vector<std::string>& args, size_t& i, Reading& r) {
  // The caller passes only arguments of at least two characters that begin with "-", which is why
  // a[1] can be read below. The reference stays on the option itself even after i moves to its
  // value.
  const std::string& a = args[i];
  const bool is_long = a.starts_with("--");
  // The first "=" splits a long option, so the value may contain others. Without one, eq is npos
  // and substr yields the whole argument.
  const size_t eq = is_long ? a.find('=') : std::string::npos;
  const std::string typed = is_long ? a.substr(0, eq) : a.substr(0, 2);
  const Option* option = nullptr;
  for (const Option& o : kOptions)
    if (is_long ? typed == o.name : o.letter != 0 && a[1] == o.letter) option = &o;
  // A letter carries its value with it ("-oNAME"); a letter without a value stands alone.
  const bool attached = is_long ? eq != std::string::npos : a.size() > 2;
  // Letters cannot be bundled: "-qx" is refused as unknown, because -q takes no value.
  if (option == nullptr || (!is_long && attached && !option->takes_value))
    return "unknown option " + (is_long ? typed : a);
  std::string value;
  // The next argument is taken whatever it looks like: "-o -" gives the output "-", and "--title
  // --strict" makes "--strict" the title. An attached value may be empty, as in "--output=", and
  // is left to the setter to judge. After a letter, "=" is part of the value, so "-o=X" names
  // "=X".
  if (option->takes_value) {
    if (attached)
      value = is_long ? a.substr(eq + 1) : a.substr(2);
    else if (i + 1 < args.size())
      value = args[++i];
    else
      return typed + " needs a value";
  } else if (attached) {
    return typed + " takes no value";
  }
  // Tells an option that exists but belongs to other commands, such as --strict with hyp, from one
  // that is unknown.
  if ((option->commands & Bit(r.inv.command)) == 0)
    return std::string(CommandName(r.inv.command)) + " takes no option " + typed;
  return option->set(r, value);
}

// Why the inputs and the output do not make a whole command; empty when they do.
std::string MissingInputs(const Invocation& inv) {
  const std::string name = CommandName(inv.command);
  if (inv.command == Command::kCheck) return inv.inputs.empty() ? "check needs at least one file" : "";
  // With no input the message ends after the kind of file; with two it adds ", not 2".
  if (inv.inputs.size() != 1)
    return name + " takes one " +
           (inv.command == Command::kOne    ? "text file"
            : inv.command == Command::kList ? "FILELIST"
            : inv.command == Command::kHtml ? "executable text file"
                                            : "work file") +
           (inv.inputs.empty() ? "" : ", not " + std::to_string(inv.inputs.size()));
  // Only one and list insist on -o; hyp and html may go without it.
  if ((inv.command == Command::kOne || inv.command == Command::kList) && inv.output.empty())
    return name + " needs -o NAME, the executable text file to write";
  return {};
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  Reading r;
  // --help and --version answer whatever else is given.
  for (const std::string& a : args) {
    // Whatever follows "--" is a name, so a file called "--help" can still be an input. Before it,
    // even an option's value counts: "--title --help" asks for help.
    if (a == "--") break;
    if (a == "--help" || a == "-h" || a == "--version") {
      r.inv.command = a == "--version" ? Command::kVersion : Command::kHelp;
      result.invocation = r.inv;
      return result;
    }
  }
  // Returns a copy of result with only the error filled in; the invocation is assigned solely on
  // the paths that succeed.
  auto refuse = [&result](const std::string& why) {
    result.error = why;
    return result;
  };

  size_t i = 0;
  // Options before the command: only --quiet.
  for (; i < args.size() && (args[i] == "--quiet" || args[i] == "-q"); ++i) r.inv.quiet = true;
  if (i == args.size()) return refuse("no command given (one, list, hyp, check or html)");
  const std::string& verb = args[i++];
  // kHelp and kVersion are absent because they are reached by option, not by a command word.
  constexpr Command kCommands[] = {Command::kOne, Command::kList, Command::kHyp, Command::kCheck, Command::kHtml};
  const Command* command =
      std::find_if(std::begin(kCommands), std::end(kCommands), [&verb](Command c) { return verb == CommandName(c); });
  if (command == std::end(kCommands)) return refuse("unknown command \"" + verb + "\" (one, list, hyp, check or html)");
  r.inv.command = *command;

  bool options_done = false;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An argument shorter than two characters is an input, so an empty one counts towards the
    // number of inputs too.
    if (options_done || a.size() < 2 || a[0] != '-') {
      r.inv.inputs.push_back(a);  // "-" among them: the standard input
    } else if (a == "--") {
      // From here on every argument is an input, a second "--" included.
      options_done = true;
    } else if (std::string why = ReadOption(args, i, r); !why.empty()) {
      return refuse(why);
    }
  }
  if (std::string why = MissingInputs(r.inv); !why.empty()) return refuse(why);
  // Names inside the programs are code page 437 text; the command line holds them as the file system
  // does.
  Invocation& inv = r.inv;
  for (std::string& input : inv.inputs) input = platform::NameFromDisk(input);
  // An empty name means the option was not given, and it has to stay empty.
  for (std::string* name : {&inv.output, &inv.hypertext})
    if (!name->empty()) *name = platform::NameFromDisk(*name);
  result.invocation = std::move(inv);
  return result;
}

// The options, limits and defaults are spelled out by hand, so a change to kOptions, kCommands or
// a colour range has to be repeated here.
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
         "  -o NAME, --output=NAME\n"
         "                     the file to write; its extension becomes .EXE (one, list)\n"
         "                     or .HYP (hyp), as the forms name it; for html the name\n"
         "                     is kept (default: FILE with .html); -o - writes it to\n"
         "                     the standard output (one, list, html)\n"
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
         "A TEXT or FILE.LST of - is read from the standard input. A value may follow its\n"
         "option after = (--fill=219), and -o's right after it (-oNAME).\n"
         "Colours are numbered 0 to 15 (backgrounds 0 to 7); colours left out keep their\n"
         "defaults.\n"
         "Exit status: 0 done (warnings included), 1 an input was refused, a file is\n"
         "damaged, or a warning with --strict, 2 a usage error.\n";
}

std::string VersionText() {
  return std::string("scvc (Scrivona) ") + SCV_VERSION + "\n";
}

}  // namespace scv::cli
