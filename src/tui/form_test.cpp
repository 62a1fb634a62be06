/*
 * Drives Form::Run with scripted keys and checks the end it returns, the field values and the
 * screen. The keys are queued in s.term before Run, which reads them until F10, the right button
 * or Esc ends it. at_reads()[n] holds the screen as it stood when key n, counted from 0, was asked
 * for, so it shows the effect of the keys before that one.
 */
#include "tui/form.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "testkit/screen.h"

namespace scv::tui {
namespace {

using platform::Attr;
using testkit::ScriptedScreen;
namespace k = platform;

// Text and Number leave the message position at its default, column 1 of row 25, where the tests
// look for it.
FormField Text(int row, int width, std::string value = {}) {
  FormField f;
  f.kind = FormField::Kind::kText;
  f.col = 36;
  f.row = row;
  f.width = width;
  f.text = std::move(value);
  f.message = "F1 - Help ";
  return f;
}

FormField Number(int row, int width, int max, int value) {
  FormField f;
  f.kind = FormField::Kind::kNumber;
  f.col = 36;
  f.row = row;
  f.width = width;
  f.min = 0;
  f.max = max;
  f.number = value;
  f.message = "F1 - Help ";
  return f;
}

// The compile form's kinds of field: a name, a Y/N letter, two colours.
Form CompileLike() {
  FormField printing = Text(10, 1, "Y");
  printing.upper_case = true;
  // The tests address these by index: 0 is the name, 1 the letter, 2 a number from 0 to 15 that
  // starts as 14, and 3 a number from 0 to 7 that starts as 1.
  return Form({Text(5, 44), printing, Number(12, 2, 15, 14), Number(14, 1, 7, 1)});
}

TEST(FormTest, DrawsFieldsInTheirColoursAndTheActiveMessage) {
  ScriptedScreen s;
  Form form = CompileLike();
  const FormColors colors;
  s.term.Keys({k::kKeyDown, k::kKeyDown, k::kKeyF10});
  ASSERT_EQ(form.Run(s.con), FormEnd::kAccepted);
  const auto& first = s.term.at_reads()[0];
  EXPECT_EQ(first.at(36, 5).attr, colors.active);
  // The last column of a 44-wide field that starts at 36: 36 + 44 - 1 = 79.
  EXPECT_EQ(first.at(79, 5).attr, colors.active);
  EXPECT_EQ(first.at(36, 10).attr, colors.inactive);
  EXPECT_EQ(first.Text(36, 12, 2), "14");
  EXPECT_EQ(first.at(36, 12).attr, colors.inactive);
  EXPECT_EQ(first.Text(1, 25, 10), "F1 - Help ");
  EXPECT_EQ(first.at(1, 25).attr, colors.message);
  const auto& third = s.term.at_reads()[2];
  EXPECT_EQ(third.at(36, 5).attr, colors.inactive);
  EXPECT_EQ(third.at(36, 12).attr, colors.active);
  // After the form the message is gone again.
  EXPECT_EQ(s.Text(1, 25, 10), std::string(10, ' '));
  EXPECT_EQ(form.active(), 2);
}

TEST(FormTest, FieldsFormARing) {
  // Each run starts in field 0. In the second case the keys lead to 1, 2, 3 and then 0; in the
  // last case to 1, 2 and back to 1.
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{k::kKeyEnter}, 1},
      {{k::kKeyTab, k::kKeyDown, k::kKeyEnter, k::kKeyDown}, 0},  // from the last back to the first
      {{k::kKeyUp}, 3},
      {{k::kKeyShiftTab, k::kKeyShiftTab}, 2},
      {{k::kMouseDown, k::kMouseLeftButton, k::kMouseUp}, 1},
  };
  for (const auto& [keys, active] : cases) {
    ScriptedScreen s;
    Form form = CompileLike();
    for (int key : keys) s.term.Keys({key});
    s.term.Keys({k::kMouseRightButton});
    EXPECT_EQ(form.Run(s.con), FormEnd::kAccepted);
    EXPECT_EQ(form.active(), active);
  }
}

TEST(FormTest, ValuesAfterRun) {
  ScriptedScreen s;
  Form form = CompileLike();
  s.term.Type("guide");
  s.term.Keys({k::kKeyEnter});
  s.term.Type("n");
  s.term.Keys({k::kKeyEnter});
  s.term.Type("3");                                     // replaces 14
  s.term.Keys({k::kKeyEnter, k::kKeyDel, k::kKeyF10});  // deleting the 1 leaves it empty: 0
  ASSERT_EQ(form.Run(s.con), FormEnd::kAccepted);
  EXPECT_EQ(form.field(0).text, "guide");
  EXPECT_EQ(form.field(1).text, "N");
  EXPECT_EQ(form.field(2).number, 3);
  EXPECT_EQ(form.field(3).number, 0);
  // The value is padded to the field's width of 2, so nothing of the old 14 is left on the screen.
  EXPECT_EQ(s.Text(36, 12, 2), "3 ");
  EXPECT_EQ(s.Text(36, 14, 1), "0");  // an empty number field shows 0
}

TEST(FormTest, OnlyTheFirstDigitReplacesTheOldNumber) {
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{'1', '2'}, 12},
      {{k::kKeyRight, '7'}, 17},  // a cursor key first keeps the value and types over it
      {{'x', '9'}, 9},            // not a digit: nothing typed
  };
  for (const auto& [keys, number] : cases) {
    ScriptedScreen s;
    // Starting from 14, '1' clears the field and '2' makes it 12. In the second case Right puts
    // the cursor on the 4, which '7' overwrites. The maximum of 99 keeps the range check out of
    // the way.
    Form form({Number(12, 2, 99, 14)});
    for (int key : keys) s.term.Keys({key});
    s.term.Keys({k::kKeyF10});
    ASSERT_EQ(form.Run(s.con), FormEnd::kAccepted);
    EXPECT_EQ(form.field(0).number, number);
  }
}

TEST(FormTest, OutOfRangeNumberIsRefusedWithTheRangeMessage) {
  ScriptedScreen s;
  s.Pattern();
  const std::string row25 = s.Text(1, 25, 80);
  Form form = CompileLike();
  form.set_active(3);
  s.term.Type("9");
  s.term.Keys({k::kKeyDown, 'x', k::kKeyF10, k::kKeyBackspace});
  s.term.Type("5");
  s.term.Keys({k::kKeyF10});
  ASSERT_EQ(form.Run(s.con), FormEnd::kAccepted);
  const auto& reads = s.term.at_reads();
  // One read per key, seven in all. Read 2 waits for 'x' under the first range message, read 3 for
  // F10 with the row restored, and read 4 for Backspace under the second message.
  ASSERT_EQ(reads.size(), 7u);
  const std::string message = " Enter a number from 0 to 7 ";
  // The message has 28 characters; centred on 80 columns it leaves (80 - 28) / 2 = 26 before it
  // and starts at column 27.
  EXPECT_EQ(reads[2].Text(27, 25, static_cast<int>(message.size())), message);
  EXPECT_EQ(reads[2].at(27, 25).attr, FormColors{}.message);
  // The next key ('x', no digit) takes the message away; F10 is refused in the same way.
  EXPECT_EQ(reads[3].Text(27, 25, static_cast<int>(message.size())), row25.substr(26, message.size()));
  EXPECT_EQ(reads[4].Text(27, 25, static_cast<int>(message.size())), message);
  EXPECT_EQ(form.active(), 3);
  EXPECT_EQ(form.field(3).number, 5);
  EXPECT_EQ(Form::RangeMessage(form.field(2)), "Enter a number from 0 to 15");
  EXPECT_EQ(s.Text(1, 25, 80), row25);
}

TEST(FormTest, EscAbandons) {
  ScriptedScreen s;
  Form form = CompileLike();
  s.term.Keys({k::kKeyDown, k::kKeyDown});
  s.term.Type("99");
  s.term.Keys({k::kKeyEsc});  // no range check on the way out
  EXPECT_EQ(form.Run(s.con), FormEnd::kAbandoned);
}

TEST(FormTest, EditingKeysInsideAField) {
  ScriptedScreen s;
  Form form({Text(5, 8, "abcdef")});
  // End and Backspace leave abcde, Home and Del leave bcde. Right and Ins then let X go in after
  // b, giving bXcde, and two Lefts lead back to the start, where Y goes in.
  s.term.Keys({k::kKeyEnd, k::kKeyBackspace, k::kKeyHome, k::kKeyDel, k::kKeyRight, k::kKeyIns, 'X', k::kKeyLeft,
               k::kKeyLeft, 'Y', k::kKeyF10});
  ASSERT_EQ(form.Run(s.con), FormEnd::kAccepted);
  EXPECT_EQ(form.field(0).text, "YbXcde");
  // Insert mode was still on at F10; Run resets the shape itself.
  EXPECT_EQ(s.con.cursor().shape, platform::CursorShape::kNormal);
}

TEST(FormTest, HookRunsFirstAndMayChangeValues) {
  ScriptedScreen s;
  Form form = CompileLike();
  const std::string picked = "/home/author/documents/a/long/path/to/the/chosen/guide.txt";
  std::vector<std::pair<int, int>> seen;
  form.set_key_hook([&](Form& f, int index, int key) {
    seen.push_back({index, key});
    if (key != k::kKeyF1) return false;
    f.field(index).text = picked;
    // Loads the path into the form's editor as an unedited value, so the Down that leaves the
    // field doesn't cut the stored path to 44 characters.
    f.Redraw(s.con);
    return true;
  });
  s.term.Keys({'a', k::kKeyF1, k::kKeyDown, k::kKeyF10});
  ASSERT_EQ(form.Run(s.con), FormEnd::kAccepted);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1], std::make_pair(0, int{k::kKeyF1}));
  EXPECT_EQ(seen[3], std::make_pair(1, int{k::kKeyF10}));
  // A value longer than the field survives as long as nobody edits it.
  EXPECT_EQ(form.field(0).text, picked);
  EXPECT_EQ(s.Text(36, 5, 44), picked.substr(0, 44));
}

TEST(FormTest, HookSeesWhatHasBeenTyped) {
  ScriptedScreen s;
  Form form = CompileLike();
  std::string at_f1;
  form.set_key_hook([&](Form& f, int, int key) {
    if (key != k::kKeyF1) return false;
    at_f1 = f.field(0).text;
    s.con.ShowCursor(false);  // as a dialog that hides the cursor would
    s.con.GotoXY(1, 1);
    return true;
  });
  s.term.Type("doc");
  s.term.Keys({k::kKeyF1, k::kKeyEsc});
  form.Run(s.con);
  EXPECT_EQ(at_f1, "doc");
  EXPECT_TRUE(s.term.cursor().visible);  // back in the field for the next key
  // The field starts at column 36 and three characters have been typed: 36 + 3 = 39.
  EXPECT_EQ(s.term.cursor().col, 39);
  EXPECT_EQ(s.term.cursor().row, 5);
}

TEST(FormTest, SideArrowsCanMoveBetweenFields) {
  ScriptedScreen s;
  Form form({Text(5, 30), Text(7, 70), Text(8, 70)});
  form.set_side_arrows_move(true);
  // Right goes from 0 to 1, 2 and round to 0; Left then wraps back to 2.
  s.term.Keys({k::kKeyRight, k::kKeyRight, k::kKeyRight, k::kKeyLeft, k::kKeyF10});
  ASSERT_EQ(form.Run(s.con), FormEnd::kAccepted);
  EXPECT_EQ(form.active(), 2);
}

}  // namespace
}  // namespace scv::tui
