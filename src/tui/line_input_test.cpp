/*
 * Feeds scripted keys to LineInput and ReadLine, then checks what they return and what they leave
 * on the screen. The key rules of the field sit in one table that runs through a single
 * parameterised body; the separate tests cover what the table has no column for, such as the
 * cursor while the input still waits. Each test queues its keys before the call, because the input
 * reads them until one ends it.
 */
#include "tui/line_input.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/keys.h"
#include "testkit/screen.h"

namespace scv::tui {
namespace {

using platform::Attr;
using testkit::ScriptedScreen;
namespace k = platform;

struct InputCase {
  const char* name;
  // Its length sets the width of the field, so the expected text must be just as long, trailing
  // blanks included.
  std::string start;
  std::vector<int> keys;  // the last one ends the input
  std::string text;
  // May differ from the last of keys: the left button is reported as kKeyEnter and the right
  // button as kKeyEsc.
  int end_key;
};

class LineInputTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(LineInputTest, EditsTheField) {
  const InputCase& c = GetParam();
  ScriptedScreen s;
  s.con.set_text_attr(Attr(k::kYellow, k::kBlack));
  for (int key : c.keys) s.term.Keys({key});
  LineInputResult r = LineInput(s.con, c.start, 25, 16);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.key, c.end_key);
  // Fails when an earlier key ended the input and left the rest unread.
  EXPECT_EQ(s.term.keys_left(), 0u);
  // The screen must agree with the result, so the Esc cases also check that the field is blanked
  // where it stands.
  EXPECT_EQ(s.Text(25, 16, static_cast<int>(c.text.size())), c.text);
  EXPECT_EQ(s.AttrAt(25, 16), Attr(k::kYellow, k::kBlack));
  // Some cases end in insert mode, so this also checks that the block cursor is put back.
  EXPECT_EQ(s.con.cursor().shape, platform::CursorShape::kNormal);
}

constexpr int kEnter = k::kKeyEnter;

// Test logs name a case by its name, not by the bytes of the record.
void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

// Two traces: in "typing_stops_at_the_last_column" c lands on column 3 and the cursor stays there,
// so d replaces it and gives "abd"; in "backspace_steps_left_then_deletes" two Rights reach c, and
// Backspace steps onto b and removes it. The names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineInputTest,
    ::testing::Values(
        InputCase{"overwrite", "abc  ", {'X', 'Y', kEnter}, "XYc  ", kEnter},
        InputCase{"insert_pushes_the_last_out", "abcde", {k::kKeyIns, 'X', kEnter}, "Xabcd", kEnter},
        InputCase{"ins_toggles_back", "abcde", {k::kKeyIns, k::kKeyIns, 'X', kEnter}, "Xbcde", kEnter},
        InputCase{"typing_stops_at_the_last_column", "   ", {'a', 'b', 'c', 'd', kEnter}, "abd", kEnter},
        InputCase{"backspace_on_first_column_deletes_there", "abc  ", {k::kKeyBackspace, kEnter}, "bc   ", kEnter},
        InputCase{"backspace_steps_left_then_deletes",
                  "abc  ",
                  {k::kKeyRight, k::kKeyRight, k::kKeyBackspace, kEnter},
                  "ac   ",
                  kEnter},
        InputCase{"char_127_is_backspace", "abc  ", {k::kKeyEnd, k::kKeyDelChar, kEnter}, "ab   ", kEnter},
        InputCase{"del_at_the_cursor", "abcde", {k::kKeyRight, k::kKeyDel, kEnter}, "acde ", kEnter},
        InputCase{"del_on_a_blank_keeps_the_field",
                  "ab cd",
                  {k::kKeyRight, k::kKeyRight, k::kKeyDel, kEnter},
                  "ab cd",
                  kEnter},
        InputCase{"end_after_last_non_blank", "ab   ", {k::kKeyEnd, 'X', kEnter}, "abX  ", kEnter},
        InputCase{"end_of_a_full_field_is_its_last_column", "abcde", {k::kKeyEnd, 'X', kEnter}, "abcdX", kEnter},
        InputCase{"end_of_a_blank_field", "   ", {k::kKeyEnd, 'X', kEnter}, "X  ", kEnter},
        InputCase{"home", "abc", {k::kKeyEnd, k::kKeyHome, 'X', kEnter}, "Xbc", kEnter},
        InputCase{"left_stops_at_first_column", "abc", {k::kKeyLeft, 'X', kEnter}, "Xbc", kEnter},
        InputCase{"right_stops_at_last_column",
                  "abc",
                  {k::kKeyRight, k::kKeyRight, k::kKeyRight, 'X', kEnter},
                  "abX",
                  kEnter},
        InputCase{"control_characters_and_mouse_ignored",
                  "abc",
                  {1, k::kKeyTab, k::kMouseRight, k::kKeyF1, 'X', kEnter},
                  "Xbc",
                  kEnter},
        InputCase{"code_page_437_characters", "  ", {k::HighCharKey(0x82), kEnter}, "\x82 ", kEnter},
        InputCase{"left_button_is_enter", "ab", {'X', k::kMouseLeftButton}, "Xb", kEnter},
        InputCase{"esc_empties", "ab", {'X', k::kKeyEsc}, "  ", k::kKeyEsc},
        InputCase{"right_button_empties", "ab", {'X', k::kMouseRightButton}, "  ", k::kKeyEsc},
        InputCase{"f10_keeps_the_text", "ab", {'X', k::kKeyF10}, "Xb", k::kKeyF10},
        InputCase{"up", "ab", {k::kKeyUp}, "ab", k::kKeyUp}, InputCase{"down", "ab", {k::kKeyDown}, "ab", k::kKeyDown},
        InputCase{"pgup_enters_nothing", "ab", {k::kKeyPgUp}, "ab", k::kKeyPgUp},
        InputCase{"pgdn", "ab", {k::kKeyPgDn}, "ab", k::kKeyPgDn}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineInputTest, CursorFollowsTheEditAndShowsTheMode) {
  ScriptedScreen s;
  s.term.Keys({'a', k::kKeyIns, k::kKeyEnter});
  LineInput(s.con, std::string(28, ' '), 25, 16);
  // The cursor as the terminal last showed it, while the input waited for Enter.
  EXPECT_EQ(s.term.cursor().col, 26);
  // Typing one character moved the cursor from column 25 to 26 on the same row; Ins changed its
  // shape without moving it.
  EXPECT_EQ(s.term.cursor().row, 16);
  EXPECT_EQ(s.term.cursor().shape, platform::CursorShape::kBlock);
  // The console already has the normal shape again, while the terminal still holds what it was
  // last shown.
  EXPECT_EQ(s.con.cursor().shape, platform::CursorShape::kNormal);
}

TEST(LineInputTest, InsertModeKeepsTheWidth) {
  ScriptedScreen s;
  s.term.Keys({k::kKeyIns});
  s.term.Type(std::string(30, 'x'));
  s.term.Keys({k::kKeyEnter});
  // Each x pushes a blank out at the right until 28 are in; the last two change nothing. The field
  // covers columns 25 to 52, so 53 is the first cell outside it.
  EXPECT_EQ(LineInput(s.con, std::string(28, ' '), 25, 16).text, std::string(28, 'x'));
  EXPECT_EQ(s.Ch(53, 16), ' ');  // nothing written past the field
}

TEST(ReadLineTest, EchoesAtTheCursorAndEditsTheLine) {
  ScriptedScreen s;
  s.con.set_text_attr(Attr(k::kBlack, k::kLightGray));
  s.con.GotoXY(8, 25);
  s.term.Type("Halvx");
  s.term.Keys({k::kKeyBackspace});
  s.term.Type("orin");
  s.term.Keys({k::kKeyEnter});
  EXPECT_EQ(ReadLine(s.con), "Halvorin");
  EXPECT_EQ(s.Text(8, 25, 9), "Halvorin ");
  EXPECT_EQ(s.AttrAt(8, 25), Attr(k::kBlack, k::kLightGray));
  // Eight characters from column 8 fill columns 8 to 15, which leaves the cursor on 16.
  EXPECT_EQ(s.con.cursor().col, 16);
}

TEST(ReadLineTest, KeepsAtMostMaxLenAndEscClears) {
  ScriptedScreen s;
  s.con.GotoXY(11, 20);
  s.term.Type("abc");
  s.term.Keys({k::kKeyEsc});
  s.term.Type("report.txt and more");
  s.term.Keys({k::kMouseDown, k::kKeyEnter});
  // Esc drops "abc" and takes the echo back to column 11. The limit of 16 cuts the result only:
  // the row below expects all 19 typed characters on the screen.
  EXPECT_EQ(ReadLine(s.con, 16), "report.txt and m");
  EXPECT_EQ(s.Text(11, 20, 19), "report.txt and more");
}

TEST(ReadLineTest, EchoStopsAtTheEdgeOfTheRow) {
  ScriptedScreen s;
  s.con.GotoXY(75, 3);
  s.term.Type("0123456789");
  s.term.Keys({k::kKeyBackspace, k::kKeyEnter});
  // Columns 75 to 80 have room for six digits, yet all ten are kept. Backspace removes the 9,
  // which was never echoed, so the six on the screen must stay as they are.
  EXPECT_EQ(ReadLine(s.con), "012345678");
  EXPECT_EQ(s.Text(75, 3, 6), "012345");
  EXPECT_EQ(s.Text(1, 4, 5), "     ");  // no wrap onto the next row
}

}  // namespace
}  // namespace scv::tui
