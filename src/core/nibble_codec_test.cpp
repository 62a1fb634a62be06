#include "core/nibble_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "testkit/files.h"

namespace scv::core {
namespace {

using testkit::Lines;
using testkit::ScratchDir;

const char kMarkChar = static_cast<char>(kLineEndMark);

// A buffer as LoadTextFile leaves it: each line ending in the mark.
std::unique_ptr<LineBuffer> Marked(const std::vector<std::string>& lines) {
  auto b = std::make_unique<LineBuffer>();
  // Slots count from 1, so element i of the vector goes to slot i + 1.
  for (size_t i = 0; i < lines.size(); ++i) b->SetLine(static_cast<int>(i + 1), lines[i] + kMarkChar);
  return b;
}

// Positions after `head` stay 0, which is also what ranking leaves where it runs out of
// characters. std::copy checks no bounds, so `head` may hold at most 15 values.
CodeTable TableOf(std::initializer_list<uint8_t> head) {
  CodeTable t{};
  std::copy(head.begin(), head.end(), t.begin());
  return t;
}

TEST(NibbleCodec, WorkedExample) {
  ScratchDir dir;
  CodeTable table = BuildCodeTable(dir.Write("t.txt", "aab\r\n~a\r\n"));
  // 'a' occurs three times, the end mark twice and 'b' once; "~" is left out although it occurs as
  // often as 'b'.
  EXPECT_EQ(table, TableOf({97, 234, 98}));
  auto lines = Marked({"aab", "~a"});
  std::vector<uint8_t> out;
  ASSERT_EQ(CompressLines(*lines, 2, table, out), 5u);
  // "aab" and its mark are nibbles 0 0 2 1. "~" is 0x7E and not in the table, so it takes 15 7 14;
  // 'a' and the mark add 0 1. Nine nibbles leave half a byte, which is filled with 15.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x21, 0xF7, 0xE0, 0x1F}));
  auto back = std::make_unique<LineBuffer>();
  ASSERT_EQ(ExpandLines(out.data(), out.size(), table, *back), 2);
  EXPECT_EQ(back->Line(1), "aab");
  EXPECT_EQ(back->Line(2), "~a");
}

struct TableCase {
  const char* what;
  std::string text;
  CodeTable table;
};

TEST(BuildCodeTable, Ranking) {
  // In the 255-character case the end mark counts 257 (one long line and 256 short ones), 'y' 256
  // and 'z' 255; counting all 300 'z' would put it first. The Ctrl-Z literal is in two pieces
  // because a 'b' directly after \x1a would be read as another hex digit.
  const TableCase cases[] = {
      {"empty file counts one end mark", "", TableOf({234})},
      {"ties go to the lower value", "ba\r\n", TableOf({'a', 'b', 234})},
      {"tilde never enters, not even as filler", "~~~~~~x\r\n", TableOf({'x', 234})},
      {"only the first 255 characters of a line", std::string(300, 'z') + "\r\n" + Lines(256, "y"),
       TableOf({234, 'y', 'z'})},
      {"Ctrl-Z ends counting",
       "a\x1a"
       "bbbb",
       TableOf({'a', 234})},
  };
  ScratchDir dir;
  for (const auto& c : cases) EXPECT_EQ(BuildCodeTable(dir.Write("t.txt", c.text)), c.table) << c.what;
}

TEST(BuildCodeTable, TrueCountsAbove32767) {
  // 'b' occurs 40000 times, 'a' 39501 times; a 16-bit signed counter would rank them wrongly.
  std::array<uint32_t, 256> counts{};
  counts['a'] = 39501;
  counts['b'] = 40000;
  // In 16 signed bits 40000 would become -25536 and 39501 would become -26035, so this 500 would
  // rank first.
  counts[234] = 500;
  EXPECT_EQ(RankCodeTable(counts), TableOf({'b', 'a', 234}));
}

TEST(CompressLines, FillNibbleAndEscapes) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    CodeTable table;
    std::vector<uint8_t> bytes;
  };
  // The fill is 15, the nibble that opens an escape: with nothing after it, it yields no character
  // when expanded. For character 0, the zero padding in TableOf({234}) counts as a real entry:
  // position 1 holds 0, so 0 and the mark give nibbles 1 0. Only a table without a 0 forces the
  // escape 15 0 0.
  const Case cases[] = {
      {"even nibble count, no fill", {"a"}, TableOf({'a', 234}), {0x01}},
      {"odd count gets a fill nibble", {"aa"}, TableOf({'a', 234}), {0x00, 0x1F}},
      {"character 0 through the table's first 0", {std::string(1, '\0')}, TableOf({234}), {0x10}},
      {"character 0 escaped when no position holds 0",
       {std::string(1, '\0')},
       {234, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {0xF0, 0x00}},
      {"234 inside a line is coded like the end mark",
       {std::string("a") + kMarkChar + "b"},
       TableOf({'a', 234, 'b'}),
       {0x01, 0x21}},
  };
  for (const auto& c : cases) {
    auto lines = Marked(c.lines);
    std::vector<uint8_t> out;
    auto n = CompressLines(*lines, static_cast<int>(c.lines.size()), c.table, out);
    ASSERT_TRUE(n) << c.what;
    EXPECT_EQ(out, c.bytes) << c.what;
  }
}

TEST(CompressLines, EmptyBufferGivesEmptyStream) {
  auto lines = std::make_unique<LineBuffer>();
  // Old content shows that the stream is replaced, not appended to.
  std::vector<uint8_t> out{1, 2, 3};
  EXPECT_EQ(CompressLines(*lines, 0, TableOf({234}), out), 0u);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ExpandLines(out.data(), 0, TableOf({234}), *lines), 0);
}

TEST(CompressLines, RefusesAStreamOverTheLimit) {
  // 790 lines of 80 characters that are all escaped: 790 * (80 * 3 + 1) nibbles, far over 50000 bytes.
  auto lines = std::make_unique<LineBuffer>();
  std::string line;
  // The values run from 128 to 207, so none is in the table and none is 234, which would be coded
  // as an end mark. The total is 190390 nibbles, or 95195 bytes.
  for (int i = 0; i < 80; ++i) line += static_cast<char>(128 + i % 100);
  for (int n = 1; n <= kMaxLines; ++n) lines->SetLine(n, line + kMarkChar);
  std::vector<uint8_t> out;
  EXPECT_FALSE(CompressLines(*lines, kMaxLines, TableOf({234}), out));
  EXPECT_TRUE(out.empty());
  // Exactly at the limit is fine: one line of 3 escaped characters plus the mark is 10 nibbles, 5 bytes.
  lines->SetLine(1, std::string("\x80\x81\x82") + kMarkChar);
  EXPECT_EQ(CompressLines(*lines, 1, TableOf({234}), out, 5), 5u);
  EXPECT_FALSE(CompressLines(*lines, 1, TableOf({234}), out, 4));
}

TEST(NibbleCodec, RoundTripOfEveryByteValue) {
  std::vector<std::string> text;
  for (int c = 0; c < 256; c += 16) {
    std::string line;
    // 234 is left out because expansion would end the line there.
    for (int k = 0; k < 16; ++k)
      if (c + k != kLineEndMark) line += static_cast<char>(c + k);
    text.push_back(line);
  }
  // An empty line is a lone mark in the stream and must still come back as a line.
  text.push_back("");
  ScratchDir dir;
  auto lines = Marked(text);
  // The value 15 sits at position 5, so a mix-up between the character 15 and the escape nibble 15
  // would show here.
  CodeTable table = TableOf({' ', 'e', 't', 234, 0, 15});
  std::vector<uint8_t> out;
  ASSERT_TRUE(CompressLines(*lines, static_cast<int>(text.size()), table, out));
  auto back = std::make_unique<LineBuffer>();
  ASSERT_EQ(ExpandLines(out.data(), out.size(), table, *back), static_cast<int>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(back->Line(static_cast<int>(i + 1)), text[i]);
}

TEST(ExpandLines, BoundsOfATrustedStream) {
  const CodeTable table = TableOf({'a', 234});
  auto out = std::make_unique<LineBuffer>();
  // 1000 line ends: only max_lines of them are stored.
  std::vector<uint8_t> ends(500, 0x11);
  EXPECT_EQ(ExpandLines(ends.data(), ends.size(), table, *out), kMaxLines);
  EXPECT_EQ(ExpandLines(ends.data(), ends.size(), table, *out, 19), 19);
  // The slot after the 19th is untouched.
  out->SetLine(20, "keep");
  ExpandLines(ends.data(), ends.size(), table, *out, 19);
  EXPECT_EQ(out->Line(20), "keep");
  // A 200-character line keeps 81 characters.
  std::vector<uint8_t> wide(100, 0x00);
  wide.push_back(0x1F);
  ASSERT_EQ(ExpandLines(wide.data(), wide.size(), table, *out), 1);
  EXPECT_EQ(out->Line(1), std::string(81, 'a'));
  // An escape that begins as a line reaches its 81st character writes nothing past that line's slot.
  std::vector<uint8_t> full(42, 0x00);  // 80 characters,
  full[40] = 0xF4;                      // "A",
  full[41] = 0x11;                      // then two line ends
  out->SetLine(2, "keep");
  ASSERT_EQ(ExpandLines(full.data(), full.size(), table, *out, 1), 1);
  EXPECT_EQ(out->Line(1), std::string(80, 'a') + "A");
  EXPECT_EQ(out->Line(2), "keep");
  // Characters after the last mark, and a dangling escape, are dropped.
  const uint8_t tail[] = {0x01, 0x00, 0xF7};
  ASSERT_EQ(ExpandLines(tail, sizeof tail, table, *out), 1);
  EXPECT_EQ(out->Line(1), "a");
}

// The expansion as the format describes it, a nibble at a time: the yardstick for the fast one.
std::vector<std::string> ReferenceExpand(const std::vector<uint8_t>& stream, const CodeTable& table, int max_lines) {
  std::vector<std::string> lines;
  std::string line;
  // `escape` is set by a nibble 15 and lasts for the next two nibbles; `held` tells whether the
  // first of them is already in `high`.
  bool escape = false, held = false;
  int high = 0;
  auto emit = [&](uint8_t c) {
    // Table characters and escaped ones both pass through here, so an escaped 234 ends a line just
    // like a coded one.
    if (c != kLineEndMark) {
      if (line.size() < kMaxSlotChars) line += static_cast<char>(c);
      return;
    }
    // Past max_lines the line is dropped but still cleared.
    if (static_cast<int>(lines.size()) < max_lines) lines.push_back(line);
    line.clear();
  };
  for (uint8_t b : stream) {
    for (int x : {b >> 4, b & 15}) {
      if (escape) {
        if (!held) {
          high = x;
          held = true;
        } else {
          emit(static_cast<uint8_t>(high << 4 | x));
          held = escape = false;
        }
      } else if (x == 15) {
        escape = true;
      } else {
        emit(table[x]);
      }
    }
  }
  return lines;
}

// Random streams over tables with the mark at one place, at two, or nowhere, escape nibbles bunched
// together, escaped end marks anywhere (across words too), over-long lines: the line count without
// expanding, and expanding in parts, agree with the nibble-at-a-time expansion.
TEST(ExpandLines, FastPathsAgreeWithTheNibbleByNibbleExpansion) {
  // The fixed seed makes a failing round repeat exactly.
  std::mt19937 rng(7);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto out = std::make_unique<LineBuffer>();
  for (int round = 0; round < 3000; ++round) {
    CodeTable table{};
    for (auto& t : table) t = static_cast<uint8_t>(pick(0, 3) == 0 ? 0 : pick(32, 255));
    const int marks = pick(0, 2);
    for (int m = 0; m < marks; ++m) table[static_cast<size_t>(pick(0, 14))] = kLineEndMark;
    std::vector<uint8_t> stream(static_cast<size_t>(pick(0, 400)));
    const int escape_odds = pick(1, 12);  // 1: mostly escapes
    const int escaped_mark_odds = pick(0, 1) ? 20 : 1000;
    std::vector<int> nibbles;
    // An escaped mark adds three nibbles at once, so the list can overshoot. The surplus is not
    // packed, and a stream may therefore end in the middle of an escape.
    while (nibbles.size() < 2 * stream.size()) {
      if (pick(0, escaped_mark_odds) == 0) {
        nibbles.insert(nibbles.end(), {15, kLineEndMark >> 4, kLineEndMark & 15});
        continue;
      }
      // 14 is drawn more often on purpose: it is the last table position, right beside the escape
      // value.
      nibbles.push_back(pick(0, escape_odds) == 0 ? 15 : pick(0, 60) == 0 ? 14 : pick(0, 15));
    }
    for (size_t i = 0; i < stream.size(); ++i)
      stream[i] = static_cast<uint8_t>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    const int max_lines = pick(0, 3) == 0 ? pick(0, 5) : kMaxLines;
    const std::vector<std::string> want = ReferenceExpand(stream, table, max_lines);
    const int n = static_cast<int>(want.size());
    ASSERT_EQ(CountLines(stream.data(), stream.size(), table, max_lines), n) << "round " << round;

    LineExpander expander(stream.data(), stream.size(), table, *out, max_lines);
    // Steps of uneven size stop the expansion at different places in the stream. The loop ends
    // once n lines are reported, at once when n is 0.
    for (int step = pick(0, 3); expander.ExpandTo(step) < n; step += pick(1, 5)) {
    }
    ASSERT_EQ(expander.ExpandAll(), n) << "round " << round;
    // `out` is reused by all rounds, so only slots 1 to n belong to this one.
    for (int k = 0; k < n; ++k) ASSERT_EQ(out->Line(k + 1), want[static_cast<size_t>(k)]) << "round " << round;
  }
}

// Streams of many lines, expanded whole and a few lines at a time: lines and escapes across the places
// where expanding takes up its work again, lines many times a slot's length, a cut-off end, and the
// slot after the line limit left alone.
TEST(ExpandLines, LongStreamsAgreeWithTheNibbleByNibbleExpansion) {
  std::mt19937 rng(13);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const CodeTable table = TableOf({'e', 't', kLineEndMark, ' ', 'a'});  // the rest code character 0
  const int coded[] = {0, 1, 3, 4, 9};
  auto out = std::make_unique<LineBuffer>();
  for (int round = 0; round < 300; ++round) {
    std::vector<int> nibbles;
    const int lines = pick(1, 60);
    for (int n = 0; n < lines; ++n) {
      for (int len = pick(0, 3) == 0 ? pick(82, 700) : pick(0, 90); len > 0; --len) {
        if (pick(0, 3) == 0) {
          int c = pick(0, 255);
          if (c == kLineEndMark) c = 'x';
          nibbles.insert(nibbles.end(), {15, c >> 4, c & 15});
        } else {
          nibbles.push_back(coded[pick(0, 4)]);
        }
      }
      if (pick(0, 1)) {
        nibbles.push_back(2);
      } else {
        nibbles.insert(nibbles.end(), {15, kLineEndMark >> 4, kLineEndMark & 15});
      }
    }
    if (nibbles.size() % 2) nibbles.push_back(15);
    std::vector<uint8_t> stream(nibbles.size() / 2);
    for (size_t i = 0; i < stream.size(); ++i)
      stream[i] = static_cast<uint8_t>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    if (pick(0, 3) == 0) stream.resize(static_cast<size_t>(pick(0, static_cast<int>(stream.size()))));
    const int max_lines = pick(0, 2) == 0 ? pick(1, lines) : kMaxLines;
    const std::vector<std::string> want = ReferenceExpand(stream, table, max_lines);
    const int n = static_cast<int>(want.size());
    if (max_lines < kMaxLines) out->SetLine(max_lines + 1, "keep");

    ASSERT_EQ(ExpandLines(stream.data(), stream.size(), table, *out, max_lines), n) << "round " << round;
    for (int k = 0; k < n; ++k) ASSERT_EQ(out->Line(k + 1), want[static_cast<size_t>(k)]) << "round " << round;
    out->Clear();
    if (max_lines < kMaxLines) out->SetLine(max_lines + 1, "keep");
    LineExpander expander(stream.data(), stream.size(), table, *out, max_lines);
    for (int step = 1; step <= kMaxLines && expander.ExpandTo(step) < n; step += pick(1, 7)) {
    }
    ASSERT_EQ(expander.ExpandAll(), n) << "round " << round;
    for (int k = 0; k < n; ++k) ASSERT_EQ(out->Line(k + 1), want[static_cast<size_t>(k)]) << "round " << round;
    if (max_lines < kMaxLines) {
      ASSERT_EQ(out->Line(max_lines + 1), "keep") << "round " << round;
    }
  }
}

// Documents of every length and spread of characters come back as they went in.
TEST(NibbleCodec, RandomDocumentsRoundTrip) {
  std::mt19937 rng(11);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 200; ++round) {
    auto lines = std::make_unique<LineBuffer>();
    const int count = pick(0, kMaxLines);
    const int spread = pick(1, 255);
    std::array<uint32_t, 256> counts{};
    std::vector<std::string> text;
    for (int n = 1; n <= count; ++n) {
      std::string line;
      for (int len = pick(0, kMaxLineChars); len > 0; --len) {
        // Four characters in five are letters from a small range, which suit the table; the rest
        // come from 0 to `spread` and often need escapes.
        char c = static_cast<char>(pick(0, 4) ? 'a' + pick(0, spread % 26) : pick(0, spread));
        if (static_cast<uint8_t>(c) == kLineEndMark) c = 'x';
        line += c;
      }
      text.push_back(line);
      for (unsigned char c : line) ++counts[c];
      // One mark per line, as BuildCodeTable counts them.
      ++counts[kLineEndMark];
      lines->SetLine(n, line + kMarkChar);
    }
    const CodeTable table = RankCodeTable(counts);
    std::vector<uint8_t> stream;
    // A long document full of escapes can pass the default 50000 bytes, so the limit is raised to
    // 1048576.
    if (!CompressLines(*lines, count, table, stream, 1 << 20)) FAIL() << "round " << round;
    ASSERT_EQ(CountLines(stream.data(), stream.size(), table), count) << "round " << round;
    auto back = std::make_unique<LineBuffer>();
    ASSERT_EQ(ExpandLines(stream.data(), stream.size(), table, *back), count) << "round " << round;
    for (int n = 1; n <= count; ++n) ASSERT_EQ(back->Line(n), text[static_cast<size_t>(n - 1)]) << "round " << round;
  }
}

}  // namespace
}  // namespace scv::core

namespace scv::core {
namespace {

// From the text file through the buffer, the stream and back, as the compiler and the viewer do it.
TEST(NibbleCodec, FileToStreamAndBack) {
  struct Case {
    const char* what;
    std::string text;
    size_t stream_bytes;
    std::vector<std::string> lines;
  };
  // In the last case 4 + 1 + 5 characters and the mark make 11 nibbles, 6 bytes with the fill.
  // Byte 234 followed by 'r' is not valid UTF-8, so the text is taken as code page 437 and the
  // byte stays.
  const Case cases[] = {
      // 'a' 'b' 'c' and the mark: four nibbles a line.
      {"few distinct characters, one nibble each", "abc\r\ncab\r\n", 4, {"abc", "cab"}},
      // Five "~" escaped (15 nibbles), 'x' and the mark one each: 17 nibbles and a fill.
      {"the most frequent tilde still escapes", "~~~~~x\r\n", 9, {"~~~~~x"}},
      {"234 inside a line splits it", std::string("left") + kMarkChar + "right\r\n", 6, {"left", "right"}},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("t.txt", c.text);
    const CodeTable table = BuildCodeTable(path);
    auto lines = std::make_unique<LineBuffer>();
    const int n = LoadTextFile(path, *lines);
    std::vector<uint8_t> stream;
    ASSERT_EQ(CompressLines(*lines, n, table, stream), c.stream_bytes) << c.what;
    auto back = std::make_unique<LineBuffer>();
    // The count is held against the expected lines, not against n: a 234 inside a line makes two
    // lines out of one.
    ASSERT_EQ(ExpandLines(stream.data(), stream.size(), table, *back), static_cast<int>(c.lines.size())) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(back->Line(static_cast<int>(i + 1)), c.lines[i]) << c.what;
  }
}

}  // namespace
}  // namespace scv::core
