#include "core/line_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/nibble_codec.h"
#include "core/utf8_text.h"
#include "platform/io_error.h"
#include "testkit/files.h"

namespace scv::core {
namespace {

using testkit::Lines;
using testkit::ScratchDir;

const std::string kMark(1, static_cast<char>(kLineEndMark));

struct CheckCase {
  const char* what;
  std::string text;
  std::string message;  // empty: accepted
};

TEST(CheckTextFile, LimitsAndMessages) {
  const std::string l80(80, 'x');
  const CheckCase cases[] = {
      {"790 lines of 80", Lines(790, l80), ""},
      {"empty file", "", ""},
      {"791st empty line", Lines(790, l80) + "\r\n", "T.TXT is longer than 790 lines."},
      {"791st line without an ending", Lines(790, "a") + "b", "T.TXT is longer than 790 lines."},
      {"81 characters", std::string(81, 'x'), "A line in T.TXT is longer than 80 characters."},
      {"300 characters", std::string(300, 'x') + "\r\n", "A line in T.TXT is longer than 80 characters."},
      {"too long beats too many", Lines(790, "a") + std::string(81, 'x'),
       "A line in T.TXT is longer than 80 characters."},
      {"tab counts as one", std::string(79, 'x') + "\t\r\n", ""},
      {"lines past Ctrl-Z are not read", Lines(790, "a") + "\x1a" + Lines(5, "b"), ""},
      {"bare LF ends lines", std::string(80, 'x') + "\n" + std::string(80, 'y') + "\n", ""},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    std::string path = dir.Write("T.TXT", c.text);
    std::vector<std::string> shown;
    bool ok = CheckTextFile(path, [&](const std::string& m) { shown.push_back(m); });
    std::string expected = c.message;
    if (auto at = expected.find("T.TXT"); at != std::string::npos) expected.replace(at, 5, path);
    EXPECT_EQ(ok, c.message.empty()) << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(shown.empty()) << c.what;
    } else {
      ASSERT_EQ(shown.size(), 1u) << c.what;
      EXPECT_EQ(shown[0], expected) << c.what;
    }
  }
}

TEST(CheckTextFile, NamesTheLineItRefuses) {
  ScratchDir dir;
  const struct {
    std::string text;
    int line;
  } cases[] = {{Lines(4, "a") + std::string(81, 'x'), 5}, {Lines(791, "a"), 791}, {std::string(81, 'x'), 1}};
  for (const auto& c : cases) {
    int line = 0;
    EXPECT_FALSE(CheckTextFile(dir.Write("T.TXT", c.text), [&](int at, const std::string&) { line = at; }));
    EXPECT_EQ(line, c.line);
  }
}

TEST(CheckTextFile, MissingFileRaisesIoError) {
  ScratchDir dir;
  EXPECT_THROW(CheckTextFile(dir.Path("none.txt"), [](const std::string&) {}), platform::IoError);
}

struct LoadCase {
  const char* what;
  std::string text;
  std::vector<std::string> lines;  // without the end mark
};

TEST(LoadTextFile, DosTextLines) {
  const LoadCase cases[] = {
      {"empty", "", {}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"bare LF", "ab\ncd\n", {"ab", "cd"}},
      {"last line without ending", "ab\r\ncd", {"ab", "cd"}},
      {"blank lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"Ctrl-Z ends the file",
       "ab\r\ncd\x1a"
       "ef\r\n",
       {"ab", "cd"}},
      {"Ctrl-Z right after an ending", "ab\r\n\x1a", {"ab"}},
      {"85 characters cut to 80", std::string(85, 'q'), {std::string(80, 'q')}},
      {"300 characters cut to 80, next line intact", std::string(300, 'q') + "\r\nz", {std::string(80, 'q'), "z"}},
      {"tab, control and high bytes unchanged", "\t\x01\xb0\xff\r\n", {"\t\x01\xb0\xff"}},
      {"lone CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"CR at the very end ends the line", "ab\r", {"ab"}},
      {"CR LF split across reads", std::string(65535, 'q') + "\r\nz", {std::string(80, 'q'), "z"}},
  };
  ScratchDir dir;
  auto buffer = std::make_unique<LineBuffer>();
  for (const auto& c : cases) {
    std::string path = dir.Write("t.txt", c.text);
    int n = LoadTextFile(path, *buffer);
    ASSERT_EQ(n, static_cast<int>(c.lines.size())) << c.what;
    for (int i = 1; i <= n; ++i) EXPECT_EQ(buffer->Line(i), c.lines[static_cast<size_t>(i - 1)] + kMark) << c.what;
  }
}

TEST(LoadTextFile, NeverPastSlot790) {
  ScratchDir dir;
  auto buffer = std::make_unique<LineBuffer>();
  std::string refusal;
  const Report keep = [&](const std::string& message) { refusal = message; };
  std::string path = dir.Write("t.txt", Lines(790, "a") + "b\r\nc\r\n");
  EXPECT_EQ(LoadTextFile(path, *buffer, keep), 790);
  EXPECT_EQ(refusal, TooManyLinesMessage(path));
  EXPECT_EQ(buffer->Line(790), "a" + kMark);
  refusal.clear();
  path = dir.Write("t.txt", Lines(790, "a"));
  EXPECT_EQ(LoadTextFile(path, *buffer, keep), 790);
  EXPECT_EQ(refusal, "");
}

TEST(LoadTextFile, ZeroFillsTheBuffer) {
  ScratchDir dir;
  auto buffer = std::make_unique<LineBuffer>();
  buffer->SetLine(5, "stale");
  LoadTextFile(dir.Write("t.txt", "x"), *buffer);
  EXPECT_EQ(buffer->Slot(5)[0], 0);
}

TEST(LineBuffer, SetLineKeepsAtMost81) {
  auto buffer = std::make_unique<LineBuffer>();
  for (int n : {1, 400, 790}) EXPECT_EQ(buffer->Line(n), "") << n;
  buffer->SetLine(790, std::string(100, 'z'));
  EXPECT_EQ(buffer->Line(790), std::string(81, 'z'));
  buffer->SetLine(1, "");
  EXPECT_EQ(buffer->Line(1), "");
  EXPECT_EQ(buffer->Slot(2) - buffer->Slot(1), kSlotSize);
}

// The loader reads a UTF-8 file as the code page 437 text it stands for, a line at a time, and holds
// that against the limits.
TEST(LoadTextFile, Utf8DocumentsAreReadAsCodePage437) {
  ScratchDir dir;
  auto lines = std::make_unique<LineBuffer>();
  std::vector<std::string> shown;
  const Report report = [&](const std::string& m) { shown.push_back(m); };

  // Both line ends, a tab, and a Ctrl-Z after which nothing counts (not even a character without a glyph).
  const std::string utf8 = dir.Write("utf8.txt", "Caf\xC3\xA9\r\nna\xC3\xAFve\tx\n\x1Aignored \xE4\xB8\xAD");
  ASSERT_TRUE(CheckTextFile(utf8, report));
  ASSERT_EQ(LoadTextFile(utf8, *lines), 2);
  EXPECT_EQ(lines->Line(1), "Caf\x82" + kMark);
  EXPECT_EQ(lines->Line(2), "na\x8Bve   x" + kMark);
  EXPECT_EQ(BuildCodeTable(utf8), BuildCodeTable(dir.Write("same.txt", "Caf\x82\r\nna\x8Bve   x\r\n")));

  // Not UTF-8: the bytes as they stand, tabs and all.
  const std::string cp437 = dir.Write("cp437.txt", "Caf\x82\tx\r\n");
  ASSERT_EQ(LoadTextFile(cp437, *lines), 1);
  EXPECT_EQ(lines->Line(1), "Caf\x82\tx" + kMark);

  // The length limit holds after conversion: 79 characters and a tab are 80 in code page 437 text but
  // more once the tab is expanded; 80 two-byte characters are 80.
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA9";
  EXPECT_TRUE(CheckTextFile(dir.Write("wide.txt", eighty + "\n"), report));
  EXPECT_FALSE(CheckTextFile(dir.Write("tab.txt", "\xC3\xA9" + std::string(78, 'x') + "\tx\n"), report));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.back(), LineTooLongMessage(dir.Path("tab.txt")));

  // A character without a glyph or an equivalent: refused where it stands, by the check and the loader.
  const std::string nihon = dir.Write("nihon.txt", "Greetings\n\tKonnichiwa \xE4\xB8\xAD!\n");
  EXPECT_FALSE(CheckTextFile(nihon, report));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown.back(), nihon + ", line 2, column 13: a character the PC character set lacks");
  std::string refusal;
  LoadTextFile(nihon, *lines, [&](const std::string& message) { refusal = message; });
  EXPECT_EQ(refusal, shown.back());

  // An omega has a glyph, but its byte is the line-end mark: kept, it would split the line in two.
  const std::string ohm = dir.Write("ohm.txt", "R = 10 k\xCE\xA9\n");
  EXPECT_FALSE(CheckTextFile(ohm, report));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.back(), ohm + ", line 1, column 9: a character that cannot stand inside a document line");
}

// The bundled examples are what a new author copies: one encoding (UTF-8, as Linux editors write) and one
// line end, and each one within the limits as the loader reads it.
TEST(LoadTextFile, TheExamplesAreUtf8WithLineFeedsAndFitTheLimits) {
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
