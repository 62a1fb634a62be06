/*
 * Holds the command line parser to exact results, comparing the Invocation it fills and, for a
 * refused line, the wording of its error. Accepted lines go through Parsed, which turns a refusal
 * into a test failure and hands back an Invocation to compare. One test sets literal values and
 * defaults, and another compares pairs of spellings with each other. The refusal test calls
 * ParseCommandLine itself, since there the error is the expected result.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace scv::cli {
namespace {

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a refusal the caller goes on with a default Invocation, whose
// command is kHelp, so the parser's error printed here explains the mismatches that follow it.
Invocation Parsed(const std::vector<std::string>& args) {
  const ParseResult r = ParseCommandLine(args);
  EXPECT_TRUE(r.invocation) << r.error;
  return r.invocation.value_or(Invocation{});
}

TEST(CommandLine, ReadsEachCommandWithTheFormsDefaults) {
  Invocation one = Parsed({"one", "guide.txt", "-o", "GUIDE"});
  EXPECT_EQ(one.command, Command::kOne);
  EXPECT_EQ(one.inputs, std::vector<std::string>{"guide.txt"});
  EXPECT_EQ(one.output, "GUIDE");
  EXPECT_TRUE(one.allow_printing);
  // The parentheses keep the preprocessor from splitting the braced list at its commas into extra
  // macro arguments.
  EXPECT_EQ(one.colors, (std::array<uint8_t, 4>{14, 1, 0, 7}));
  EXPECT_EQ(one.hypertext, "");

  // The "--" is what makes "-odd.txt" an input: before it, the word would read as -o with the
  // value "dd.txt".
  one = Parsed(
      {"-q", "one", "--no-print", "--colors=15,0", "--hypertext", "HELP", "--output=out/G.EXE", "--", "-odd.txt"});
  EXPECT_TRUE(one.quiet);
  EXPECT_FALSE(one.allow_printing);
  // Two numbers of four replace the first two only: "15,0" sets text and background, and the bar
  // keeps its default 0 and 7.
  EXPECT_EQ(one.colors, (std::array<uint8_t, 4>{15, 0, 0, 7}));
  EXPECT_EQ(one.hypertext, "HELP");
  EXPECT_EQ(one.output, "out/G.EXE");
  EXPECT_EQ(one.inputs, std::vector<std::string>{"-odd.txt"});

  const Invocation list = Parsed({"list", "guides.lst", "-o", "GUIDES", "--title", "Our guides", "--menu-colors",
                                  "14,1,7,0", "--fill", "0", "--quiet"});
  EXPECT_EQ(list.command, Command::kList);
  EXPECT_EQ(list.title, "Our guides");
  // A title is turned from UTF-8 into code page 437: the two bytes C3 A9 become the single byte
  // 82, and the long dash E2 80 94 becomes a plain hyphen.
  EXPECT_EQ(Parsed({"list", "a.lst", "-o", "A", "--title", "Caf\xc3\xa9 \xe2\x80\x94 menu"}).title, "Caf\x82 - menu");
  // Sixty B0 bytes are not valid UTF-8, yet they come back unchanged, and sixty is the longest
  // title accepted.
  EXPECT_EQ(Parsed({"list", "a.lst", "-o", "A", "--title", std::string(60, '\xb0')}).title, std::string(60, '\xb0'));
  EXPECT_EQ(list.menu_colors, (std::array<uint8_t, 4>{14, 1, 7, 0}));
  EXPECT_EQ(list.fill, 0);
  EXPECT_TRUE(list.quiet);
  EXPECT_EQ(Parsed({"list", "a.lst", "-o", "A"}).menu_colors, (std::array<uint8_t, 4>{15, 4, 1, 7}));
  EXPECT_EQ(Parsed({"list", "a.lst", "-o", "A"}).fill, 176);

  const Invocation hyp = Parsed({"hyp", "HELP.HYS"});
  EXPECT_EQ(hyp.box_colors, (std::array<uint8_t, 2>{0, 3}));
  EXPECT_EQ(hyp.output, "");
  // The same --colors option fills box_colors for hyp, with two numbers, where for one it fills
  // colors.
  EXPECT_EQ(Parsed({"hyp", "HELP.HYS", "--colors", "15,1"}).box_colors, (std::array<uint8_t, 2>{15, 1}));

  const Invocation html = Parsed({"html", "GUIDE.EXE"});
  EXPECT_EQ(html.command, Command::kHtml);
  // An empty output is accepted here, and Html then makes the name from the input: GUIDE.EXE gives
  // GUIDE.html.
  EXPECT_EQ(html.output, "");
  EXPECT_EQ(Parsed({"html", "GUIDE.EXE", "-o", "-"}).output, "-");

  EXPECT_EQ(Parsed({"check", "a", "b", "c"}).inputs.size(), 3u);
  // Help wins even after a complete check command.
  EXPECT_EQ(Parsed({"check", "a", "--help"}).command, Command::kHelp);
  EXPECT_EQ(Parsed({"--version"}).command, Command::kVersion);
}

// Every way of giving an option's value reads as the value given as the next argument.
TEST(CommandLine, EachValueReadsTheSameInEveryForm) {
  // The joined side may also change the order of the words, as where --colors=1,2 comes before
  // a.txt. It needs at least three words in each row, because the third labels a failure.
  struct Case {
    std::vector<std::string> spaced, joined;
  } cases[] = {
      {{"one", "a.txt", "-o", "A"}, {"one", "a.txt", "-oA"}},
      {{"one", "a.txt", "-o", "A"}, {"one", "a.txt", "--output=A"}},
      {{"one", "a.txt", "-o", "A"}, {"one", "a.txt", "--output", "A"}},
      {{"one", "a.txt", "-o", "-"}, {"one", "a.txt", "-o-"}},
      {{"one", "a.txt", "-o", "A", "--hypertext", "H"}, {"one", "a.txt", "-oA", "--hypertext=H"}},
      {{"one", "a.txt", "-o", "A", "--colors", "1,2"}, {"one", "--colors=1,2", "a.txt", "-oA"}},
      {{"list", "a.lst", "-o", "A", "--title", "T=x"}, {"list", "a.lst", "-oA", "--title=T=x"}},
      {{"list", "a.lst", "-o", "A", "--menu-colors", "1,2,3,4"}, {"list", "a.lst", "-oA", "--menu-colors=1,2,3,4"}},
      {{"list", "a.lst", "-o", "A", "--fill", "9"}, {"list", "a.lst", "--fill=9", "--output=A"}},
      {{"hyp", "W.HYS", "-o", "DB", "--colors", "15,1"}, {"hyp", "W.HYS", "-oDB", "--colors=15,1"}},
      {{"html", "A.EXE", "-o", "-"}, {"html", "A.EXE", "--output=-"}},
      {{"check", "-q", "--strict", "A.EXE"}, {"check", "--quiet", "A.EXE", "--strict"}},
  };
  for (const Case& c : cases) {
    const Invocation a = Parsed(c.spaced), b = Parsed(c.joined);
    // Invocation has no equality operator, so fields are compared one by one; a new field is
    // covered only once it has a line here.
    EXPECT_EQ(a.command, b.command) << c.joined[2];
    EXPECT_EQ(a.inputs, b.inputs) << c.joined[2];
    EXPECT_EQ(a.output, b.output) << c.joined[2];
    EXPECT_EQ(a.hypertext, b.hypertext) << c.joined[2];
    EXPECT_EQ(a.colors, b.colors) << c.joined[2];
    EXPECT_EQ(a.box_colors, b.box_colors) << c.joined[2];
    EXPECT_EQ(a.title, b.title) << c.joined[2];
    EXPECT_EQ(a.menu_colors, b.menu_colors) << c.joined[2];
    EXPECT_EQ(a.fill, b.fill) << c.joined[2];
    EXPECT_EQ(a.quiet, b.quiet) << c.joined[2];
    EXPECT_EQ(a.strict, b.strict) << c.joined[2];
  }
  // The loop would pass if both spellings were misread alike, so these lines pin actual values.
  // The second shows that the value starts after the first equals sign and keeps the next one.
  EXPECT_EQ(Parsed({"one", "a.txt", "-oA"}).output, "A");
  EXPECT_EQ(Parsed({"list", "a.lst", "-oA", "--title=T=x"}).title, "T=x");
  // A lone "-" is an input, the standard input; after "--" so is anything else.
  EXPECT_EQ(Parsed({"one", "-", "-o", "-"}).inputs, std::vector<std::string>{"-"});
  // Read as an option, "-oB" would be a second -o, which is refused.
  EXPECT_EQ(Parsed({"one", "-o", "A", "--", "-oB"}).inputs, std::vector<std::string>{"-oB"});
}

// Numeric rows sit just past a limit: 16 for a text colour, 8 for a background, 255 for the fill,
// 61 characters for a title. The "-x" row also lacks -o, which shows that an unknown option is
// reported before a missing output.
TEST(CommandLine, RefusesWhatItCannotCarryOut) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "no command given (one, list, hyp, check or html)"},
      {{"compile", "x"}, "unknown command \"compile\" (one, list, hyp, check or html)"},
      {{"one", "guide.txt"}, "one needs -o NAME, the executable text file to write"},
      {{"one", "-o", "G"}, "one takes one text file"},
      {{"one", "a.txt", "b.txt", "-o", "G"}, "one takes one text file, not 2"},
      {{"one", "a.txt", "-o"}, "-o needs a value"},
      {{"one", "a.txt", "-o", "G", "-o", "H"}, "-o given twice"},
      {{"one", "a.txt", "-o", "G", "--colors", "16"},
       "--colors: the text colour must be a number from 0 to 15, not \"16\""},
      {{"one", "a.txt", "-o", "G", "--colors", "1,8"},
       "--colors: the background colour must be a number from 0 to 7, not \"8\""},
      {{"one", "a.txt", "-o", "G", "--colors", "1,,2"},
       "--colors: the background colour must be a number from 0 to 7, not \"\""},
      {{"one", "a.txt", "-o", "G", "--colors", "1,2,3,4,5"}, "--colors takes at most 4 colours, separated by commas"},
      {{"one", "a.txt", "-o", "G", "--title", "T"}, "one takes no option --title"},
      {{"one", "a.txt", "-o", "G", "--no-print=yes"}, "--no-print takes no value"},
      {{"one", "a.txt", "-o", "G", "--bogus"}, "unknown option --bogus"},
      {{"list", "a.lst", "-o", "A", "--fill", "255"},
       "--fill: the fill character must be a number from 0 to 254, not \"255\""},
      {{"list", "a.lst", "-o", "A", "--title", std::string(61, 'T')}, "--title takes at most 60 characters"},
      {{"list", "a.lst", "-o", "A", "--title", "\xe2\x98\x83"},
       "--title: the character U+2603 has no form in code page 437"},
      {{"list", "a.lst", "-o", "A", "--no-print"}, "list takes no option --no-print"},
      {{"list", "a.lst", "-o", "A", "--colors", "1"}, "list takes no option --colors"},
      {{"hyp", "W.HYS", "--colors", "1,2,3"}, "--colors takes at most 2 colours, separated by commas"},
      {{"hyp", "W.HYS", "--hypertext", "X"}, "hyp takes no option --hypertext"},
      {{"check"}, "check needs at least one file"},
      {{"check", "a", "-o", "b"}, "check takes no option -o"},
      {{"html"}, "html takes one executable text file"},
      {{"html", "A.EXE", "B.EXE"}, "html takes one executable text file, not 2"},
      {{"html", "A.EXE", "--no-print"}, "html takes no option --no-print"},
      {{"one", "a.txt", "-oA", "-qx"}, "unknown option -qx"},
      {{"one", "a.txt", "-x"}, "unknown option -x"},
      {{"one", "a.txt", "--output="}, "-o needs a file name"},
      {{"one", "a.txt", "-oA", "--strict=no"}, "--strict takes no value"},
      {{"one", "a.txt", "-oA", "--fill=1"}, "one takes no option --fill"},
      {{"check", "a", "-ob"}, "check takes no option -o"},
      {{"list", "a.lst", "-oA", "--title"}, "--title needs a value"},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseCommandLine(c.args);
    EXPECT_FALSE(r.invocation) << c.error;
    // Compares the whole text by content, as one side is a std::string, so rewording a message
    // means changing its row. The "scvc: " prefix is absent because RunScvc adds it.
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
}  // namespace scv::cli
