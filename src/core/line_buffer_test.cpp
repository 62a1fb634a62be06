#include "core/line_buffer.h"

#include <gtest/gtest.h>

#include <memory>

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
  bool over = false;
  std::string path = dir.Write("t.txt", Lines(790, "a") + "b\r\nc\r\n");
  EXPECT_EQ(LoadTextFile(path, *buffer, &over), 790);
  EXPECT_TRUE(over);
  EXPECT_EQ(buffer->Line(790), "a" + kMark);
  path = dir.Write("t.txt", Lines(790, "a"));
  EXPECT_EQ(LoadTextFile(path, *buffer, &over), 790);
  EXPECT_FALSE(over);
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
  buffer->SetLine(790, std::string(100, 'z'));
  EXPECT_EQ(buffer->Line(790), std::string(81, 'z'));
  buffer->SetLine(1, "");
  EXPECT_EQ(buffer->Line(1), "");
  EXPECT_EQ(buffer->Slot(2) - buffer->Slot(1), kSlotSize);
}

}  // namespace
}  // namespace scv::core
