#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/line_buffer.h"
#include "core/nibble_codec.h"
#include "testkit/files.h"

namespace scv::core {
namespace {

TEST(TextEncoding, WhatCountsAsUtf8Text) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"plain ASCII needs no conversion", "Cafe\r\n", false},
      {"an accented letter", "Caf\xC3\xA9\r\n", true},
      {"a code page 437 byte alone", "Caf\x82\r\n", false},
      {"a character cut off at the end", "ab\xE2\x80", false},
      {"an overlong form", "\xC0\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"a four-byte character", "\xF0\x9F\x98\x80", true},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUtf8Text(c.bytes), c.utf8) << c.what;
    // Fed a byte at a time, as a file read in pieces may split any character.
    Utf8Detector detector;
    for (char b : c.bytes) detector.Feed(std::string_view(&b, 1));
    EXPECT_EQ(detector.IsUtf8Text(), c.utf8) << c.what << ", a byte at a time";
  }
}

TEST(TextEncoding, Utf8ToCodePage437) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
    int bad_line = 0, bad_column = 0;
  };
  const Case cases[] = {
      {"letters with glyphs", "Café Ünïcode ½ °C",
       "Caf\x82 \x9An\x8B"
       "code \xAB \xF8"
       "C"},
      {"box drawing and control-code glyphs", "╔═╗ ☺ →", "\xC9\xCD\xBB \x01 \x1A"},
      {"curly quotes, dashes, minus", "“it’s” – — −", "\"it's\" - - -"},
      {"spaces, the ellipsis, angle quotes", "a\u2009b\u2003c… ‹x›", "a b c... <x>"},
      {"no-break space has its own glyph", "a\u00A0b",
       "a\xFF"
       "b"},
      {"invisible characters go", "\uFEFFso\u00ADft\u200B", "soft"},
      {"tabs to the next multiple of 8", "a\tb\n12345678\tc\n\té", "a       b\n12345678        c\n        \x82"},
      {"no glyph and no equivalent", "ok\nCost: 5 € or ¥", "ok\nCost: 5 ", 2, 9},
      {"the column counts expanded tabs", "\t\t€", "                ", 1, 17},
      {"a byte that is not UTF-8", "ab\xFF", "ab", 1, 3},
  };
  for (const Case& c : cases) {
    const Cp437Text out = Utf8ToCp437(c.utf8, Tabs::kExpand);
    EXPECT_EQ(out.text, c.cp437) << c.what;
    EXPECT_EQ(out.bad_line, c.bad_line) << c.what;
    EXPECT_EQ(out.bad_column, c.bad_column) << c.what;
  }
  EXPECT_EQ(Utf8ToCp437("a\tb", Tabs::kKeep).text, "a\tb");
}

TEST(TextEncoding, EveryCodePage437TextComesBackFromUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp437TextToUtf8(all);
  EXPECT_EQ(Cp437TextToUtf8("\t\r\n\x1a"), "\t\r\n\x1a");  // the text's structure stays
  EXPECT_EQ(Cp437TextToUtf8("\x82\xC9"), "é╔");
  const Cp437Text back = Utf8ToCp437(utf8, Tabs::kKeep);
  EXPECT_TRUE(back.complete());
  EXPECT_EQ(back.text, all);
}

// The document loader reads a UTF-8 file as the code page 437 text it stands for, a line at a time,
// and holds that against the limits.
TEST(TextEncoding, DocumentsInUtf8AreLoadedAsCodePage437) {
  testkit::ScratchDir dir;
  auto lines = std::make_unique<LineBuffer>();
  const std::string mark(1, static_cast<char>(kLineEndMark));
  std::vector<std::string> shown;
  const Report report = [&](const std::string& m) { shown.push_back(m); };

  // Both line ends, a tab, and a Ctrl-Z after which nothing counts (not even a character without a glyph).
  const std::string utf8 = dir.Write("utf8.txt", "Caf\xC3\xA9\r\nna\xC3\xAFve\tx\n\x1Aignored \xE2\x82\xAC");
  ASSERT_TRUE(CheckTextFile(utf8, report));
  ASSERT_EQ(LoadTextFile(utf8, *lines), 2);
  EXPECT_EQ(lines->Line(1), "Caf\x82" + mark);
  EXPECT_EQ(lines->Line(2), "na\x8Bve   x" + mark);
  EXPECT_EQ(BuildCodeTable(utf8), BuildCodeTable(dir.Write("same.txt", "Caf\x82\r\nna\x8Bve   x\r\n")));

  // Not UTF-8: the bytes as they stand, tabs and all.
  const std::string cp437 = dir.Write("cp437.txt", "Caf\x82\tx\r\n");
  ASSERT_EQ(LoadTextFile(cp437, *lines), 1);
  EXPECT_EQ(lines->Line(1), "Caf\x82\tx" + mark);

  // The length limit holds after conversion: 79 characters and a tab are 80 in code page 437 text but
  // more once the tab is expanded; 80 two-byte characters are 80.
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA9";
  EXPECT_TRUE(CheckTextFile(dir.Write("wide.txt", eighty + "\n"), report));
  EXPECT_FALSE(CheckTextFile(dir.Write("tab.txt", "\xC3\xA9" + std::string(78, 'x') + "\tx\n"), report));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.back(), LineTooLongMessage(dir.Path("tab.txt")));

  const std::string euro = dir.Write("euro.txt",
                                     "Price list\n\tCaf\xC3\xA9 \xE2\x82\xAC"
                                     "3\n");
  EXPECT_FALSE(CheckTextFile(euro, report));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown.back(), "Line 2, column 14 of " + euro + " has a character that cannot be shown.");
  std::string refusal;
  LoadTextFile(euro, *lines, &refusal);
  EXPECT_EQ(refusal, shown.back());
}

// The bundled examples are what a new author copies: one encoding (UTF-8, as Linux editors write) and one
// line end, and each one within the limits as the loader reads it.
TEST(TextEncoding, TheExamplesAreUtf8WithLineFeedsAndFitTheLimits) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SCV_EXAMPLES_DIR)) {
    const std::string path = entry.path().string();
    if (entry.path().extension() != ".txt" && entry.path().extension() != ".lst") continue;
    ++checked;
    const std::string bytes = testkit::ReadFile(path);
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << path;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    EXPECT_TRUE(ascii || IsUtf8Text(bytes)) << path;
    EXPECT_TRUE(CheckTextFile(path, [&](const std::string& m) { ADD_FAILURE() << m; })) << path;
  }
  EXPECT_GE(checked, 4);
}

}  // namespace
}  // namespace scv::core
