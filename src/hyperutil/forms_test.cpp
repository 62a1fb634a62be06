/*
 * Runs the forms against a scripted terminal and checks both what they draw and what they return.
 * Keys are queued before the form is called, and the call then runs through them without waiting.
 * The terminal keeps a copy of the screen for each key read, so at_reads()[n] shows the state just
 * before key n takes effect. A script therefore has to end with a key that closes the form or
 * answers the question. The work file text is tested without a screen.
 */
#include "hyperutil/forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "testkit/screen.h"
#include "tui/draw.h"

namespace scv::hyperutil {
namespace {

using platform::Attr;
namespace keys = platform;

// The colors tui::Form gives the field with the cursor and the others; ActiveField finds the
// current field by the first of them alone.
constexpr uint8_t kActive = Attr(platform::kWhite, platform::kBlue);
constexpr uint8_t kInactive = Attr(platform::kBlue, platform::kLightGray);
constexpr uint8_t kYellowOnRed = Attr(platform::kYellow, platform::kRed);

// Where each of the 17 fields starts: the button word, then the 16 lines.
struct FieldAt {
  int col, row;
};
// Fields count from 1 here, not from 0 as in the form. The button word stands apart at column 20;
// field 2 is the first text line at row 7 and field 17 the last at row 22.
FieldAt FieldStart(int field) {
  return field == 1 ? FieldAt{20, 5} : FieldAt{5, 5 + field};
}

// The field (1-17) drawn active on a screen; 0 when none is, -1 when several are.
int ActiveField(const platform::CellBuffer& screen) {
  // Goes from 0 to the number of the first active field, and to -1 at a second one. Since -1
  // counts as true as well, a third match leaves it at -1.
  int found = 0;
  for (int field = 1; field <= 17; ++field) {
    const FieldAt at = FieldStart(field);
    if (screen.at(at.col, at.row).attr == kActive) found = found ? -1 : field;
  }
  return found;
}

TEST(EntryFormTest, TheScreenItsFieldsAndItsHintLine) {
  testkit::ScriptedScreen s;
  // Esc is the whole script, so the one screen kept is the form as first drawn.
  s.term.Keys({keys::kKeyEsc});
  EditedEntry entry;
  EXPECT_EQ(EntryForm(s.con, entry), tui::FormEnd::kAbandoned);
  const platform::CellBuffer& screen = s.term.at_reads()[0];
  EXPECT_EQ(screen.Text(2, 2, 78), tui::CenterIn("* * *   HYPERTEXT  Utility   * * *", 78));
  EXPECT_EQ(screen.Text(5, 5, 14), "Button Word : ");
  EXPECT_EQ(screen.at(5, 5).attr, Attr(platform::kYellow, platform::kBlack));
  // EntryForm writes "F1-HELP. " and then the hint line, which covers the period; the two blanks
  // expected here check that order of drawing.
  EXPECT_EQ(screen.Text(2, 25, 10), std::string("F1-HELP  \x18"));
  EXPECT_EQ(screen.Text(11, 25, 69), "\x18\x19, <ENTER> or MOUSE to move.  F10 or MOUSE right button to continue.");
  EXPECT_EQ(screen.at(2, 25).attr, kYellowOnRed);
  // The button word is 30 wide, every line 70.
  EXPECT_EQ(screen.at(49, 5).attr, kActive);
  // The button word starts at column 20, so its 30 characters end at column 49 and column 50 is
  // the first outside it.
  EXPECT_NE(screen.at(50, 5).attr, kActive);
  // The 70 characters from column 5 end at column 74; column 75 belongs to the frame. All the
  // lines are inactive because the cursor starts in the button word.
  for (int row = 7; row <= 22; ++row) {
    EXPECT_EQ(screen.at(5, row).attr, kInactive) << row;
    EXPECT_EQ(screen.at(74, row).attr, kInactive) << row;
    EXPECT_NE(screen.at(75, row).attr, kInactive) << row;
  }
  EXPECT_EQ(s.con.cursor().col, 20);
  EXPECT_EQ(s.con.cursor().row, 5);
}

// Starting from field 1 of 17, going back leads to 17 and going forward from 17 leads to 1. The
// side arrows are included because EntryForm turns them into line movements.
TEST(EntryFormTest, TheFieldsAreLinkedInARing) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int field;
  };
  const Case cases[] = {
      {"up from the button word to the last line", {keys::kKeyUp}, 17},
      {"left does the same", {keys::kKeyLeft}, 17},
      {"down to the first line", {keys::kKeyDown}, 2},
      {"right and Enter too", {keys::kKeyRight, keys::kKeyEnter}, 3},
      {"the last line down to the button word", {keys::kKeyUp, keys::kKeyDown}, 1},
      {"the last line up to the one before", {keys::kKeyUp, keys::kKeyUp}, 16},
      {"fifteen lines down", std::vector<int>(15, keys::kKeyDown), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::ScriptedScreen s;
    for (int key : c.keys) s.term.Keys({key});
    s.term.Keys({keys::kKeyEsc});
    EditedEntry entry;
    EntryForm(s.con, entry);
    // The last screen kept is the one on which the closing Esc was read, so it shows the effect of
    // all the keys before it.
    EXPECT_EQ(ActiveField(s.term.at_reads().back()), c.field);
  }
}

// Covers the way from the keyboard to the entry: characters that are special elsewhere, such as
// the bar, the tilde and #, have to arrive as plain text.
TEST(EntryFormTest, TypedTextComesBackAndEveryCharacterIsTaken) {
  testkit::ScriptedScreen s;
  s.term.Type("Tab|~#");
  s.term.Keys({keys::kKeyDown});
  s.term.Type("#Zdemo.exe,/a");
  // Two steps down pass over the second line, which has to come back empty while the next text
  // lands in lines[2].
  s.term.Keys({keys::kKeyDown, keys::kKeyDown});
  // Two characters above 127 and a blank at the end: the characters have to survive, the blank is
  // trimmed when the form is read back.
  s.term.Type("\x82t\xe9 ");
  s.term.Keys({keys::kKeyF10});
  EditedEntry entry;
  // Set before the form runs and never visited by the keys, this line shows that the fields start
  // from the entry and that an untouched one is written back unchanged.
  entry.lines[5] = "kept from before";
  EXPECT_EQ(EntryForm(s.con, entry), tui::FormEnd::kAccepted);
  EXPECT_EQ(entry.button, "Tab|~#");
  EXPECT_EQ(entry.lines[0], "#Zdemo.exe,/a");
  EXPECT_EQ(entry.lines[1], "");
  EXPECT_EQ(entry.lines[2], "\x82t\xe9");
  EXPECT_EQ(entry.lines[5], "kept from before");
}

TEST(EntryFormTest, F1ShowsTheHelpOfTheFieldAndTheFormGoesOn) {
  testkit::ScriptedScreen s;
  // F1 on the button word; a mouse movement does not close the box, a key does. Then the same on a line.
  // The lines' help has three pages, a key turning each.
  s.term.Keys(
      {keys::kKeyF1, keys::kMouseUp, 'x', keys::kKeyDown, keys::kKeyDown, keys::kKeyF1, 'y', 'z', 'w', keys::kKeyEsc});
  EditedEntry entry;
  EntryForm(s.con, entry);
  const auto& reads = s.term.at_reads();
  // Ten keys give ten screens. Screens 1 and 2 show the small box, 3 the form again, 6 to 8 the
  // three help pages, and 9 the form when Esc is read.
  ASSERT_EQ(reads.size(), 10u);
  const platform::CellBuffer& small = reads[1];
  EXPECT_EQ(small.at(12, 11).ch, tui::kDoubleTopLeft);
  EXPECT_EQ(small.at(68, 15).ch, tui::kDoubleBottomRight);
  EXPECT_EQ(small.at(40, 13).attr, kYellowOnRed);
  EXPECT_EQ(small.Text(14, 12, 52), "This Button must be identical in spelling and spaces");
  EXPECT_EQ(small.Text(14, 14, 53), "sensitive. Upper and lower case are treated the same.");
  EXPECT_EQ(reads[2], small) << "the mouse movement left the box up";
  EXPECT_FALSE(s.term.cursors_at_reads()[1].visible) << "no cursor in the field under the box";
  EXPECT_TRUE(s.term.cursors_at_reads()[3].visible) << "and the field has it back";
  EXPECT_EQ(reads[3].at(12, 11).ch, reads[0].at(12, 11).ch) << "the box is gone";

  // Key 5 is the second F1, pressed on a text line, so screen 6 is the first one with the large
  // box.
  const platform::CellBuffer& big = reads[6];
  EXPECT_EQ(big.at(12, 4).ch, tui::kDoubleTopLeft);
  EXPECT_EQ(big.at(68, 22).ch, tui::kDoubleBottomRight);
  EXPECT_EQ(big.Text(14, 5, 50), "HyperText can be Text or an .EXE .COM or .BAT file");
  EXPECT_EQ(big.Text(14, 7, 51), "The #Z Commmand must be entered in the first column");
  EXPECT_EQ(big.Text(14, 21, 11), "the screen.");
  EXPECT_NE(big.RowText(22).find(" 1/3  any key: more  Esc: back "), std::string::npos);
  // The command letters, then the music notation, in the same box.
  const platform::CellBuffer& commands = reads[7];
  EXPECT_EQ(commands.Text(14, 7, 52), "#Zprog.exe,params  runs the program; the first comma");
  EXPECT_EQ(commands.Text(14, 16, 27), "#D2.5              waits 2.");
  EXPECT_EQ(commands.at(68, 22).ch, tui::kDoubleBottomRight);
  const platform::CellBuffer& music = reads[8];
  EXPECT_EQ(music.Text(14, 7, 50), "C D E F G A B  a note; + after it is sharp, - flat");
  EXPECT_EQ(music.Text(14, 14, 34), "~              the end of the tune");
  EXPECT_NE(music.RowText(22).find(" 3/3  any key: back to the entry "), std::string::npos);
  EXPECT_EQ(music.at(40, 20).attr, kYellowOnRed);
  // Two steps down from the button word give field 3. The keys that turned the pages must neither
  // move the cursor nor type anything.
  EXPECT_EQ(ActiveField(reads[9]), 3);
  EXPECT_EQ(entry.button, "") << "F1 and the key that closed the box typed nothing";
  EXPECT_EQ(entry.lines[1], "");
}

TEST(EntryFormTest, EscClosesTheHelpAtAnyPageAndEveryLineFitsTheBox) {
  testkit::ScriptedScreen s;
  // The first Esc is taken by the help box and the form goes on, which the "a" typed after it
  // proves; the second Esc ends the form.
  s.term.Keys({keys::kKeyDown, keys::kKeyF1, keys::kKeyEsc, 'a', keys::kKeyEsc});
  EditedEntry entry;
  EntryForm(s.con, entry);
  EXPECT_EQ(s.term.at_reads().back().at(12, 4).ch, s.term.at_reads()[0].at(12, 4).ch) << "the box is gone";
  EXPECT_EQ(entry.lines[0], "a");
  for (const std::vector<std::string>& page : EntryTextHelpPages()) {
    // The box has 17 free rows, 5 to 21. Lines start at column 14, so 53 characters end at column
    // 66, short of the border at 68. HelpBox does not clip, so a longer page would write over the
    // frame.
    EXPECT_LE(page.size(), 17u);
    for (const std::string& line : page) EXPECT_LE(line.size(), 53u) << line;
  }
}

TEST(EntryFormTest, TheLinesStandInAFrameThatNamesTheDatabase) {
  testkit::ScriptedScreen s;
  s.term.Keys({keys::kKeyEsc});
  EditedEntry entry;
  EntryForm(s.con, entry, "GUIDE.HYP");
  const platform::CellBuffer& screen = s.term.at_reads()[0];
  const uint8_t label = Attr(platform::kYellow, platform::kBlack);
  EXPECT_EQ(screen.at(4, 6).ch, tui::kSingleTopLeft);
  EXPECT_EQ(screen.at(75, 23).ch, tui::kSingleBottomRight);
  EXPECT_EQ(screen.at(4, 15).attr, label);
  // The title has 26 characters, centered in the 70 columns from 5 to 74: 22 stay free on either
  // side, so it runs from column 27 to 52.
  EXPECT_EQ(screen.Text(27, 6, 26), " Entry text for GUIDE.HYP ");
  // Columns 26 and 53 are the neighbors of the title; they must still show the border, so the
  // title is not padded to the full width.
  EXPECT_EQ(screen.at(26, 6).ch, 196);
  EXPECT_EQ(screen.at(53, 6).ch, 196);
  EXPECT_NE(screen.RowText(23).find(" 16 lines of 70 characters "), std::string::npos);
}

TEST(WorkFileEntryTest, TheEntryAsTheWorkFileTakesIt) {
  // Fills the lines from the first on and leaves the rest empty. It takes at most 16 lines, the
  // size of the array, and does not check that.
  auto entry = [](std::string button, std::vector<std::string> lines) {
    EditedEntry e;
    e.button = std::move(button);
    for (size_t i = 0; i < lines.size(); ++i) e.lines[i] = lines[i];
    return e;
  };
  EXPECT_EQ(WorkFileEntry(entry("Word", {"one"})), "Word\r\n one\r\n\r\n");
  // Empty lines between filled ones keep their place as a lone blank; those after the last go.
  EXPECT_EQ(WorkFileEntry(entry("Word", {"one", "", "three", "", ""})), "Word\r\n one\r\n \r\n three\r\n\r\n");
  // The text stands in the third line here. Empty lines before it are kept as lone blanks, since
  // only those after the last text are dropped.
  EXPECT_EQ(WorkFileEntry(entry("Word", {"", "", "sixteenth"})), "Word\r\n \r\n \r\n sixteenth\r\n\r\n");
  // A button word never starts with a blank in the work file, or it would read as a line of text.
  EXPECT_EQ(WorkFileEntry(entry("  Two words", {"x"})), "Two words\r\n x\r\n\r\n");
  // Three ways to have nothing to write: no button word, one of blanks only, and a word without
  // any text line.
  EXPECT_EQ(WorkFileEntry(entry("", {"text"})), std::nullopt);
  EXPECT_EQ(WorkFileEntry(entry("   ", {"text"})), std::nullopt);
  EXPECT_EQ(WorkFileEntry(entry("Word", {})), std::nullopt);
}

TEST(ColorsFormTest, StartsAtZeroAndThreeAndGivesWhatWasTyped) {
  testkit::ScriptedScreen s;
  s.term.Keys({keys::kKeyF10});
  const BoxColors untouched = ColorsForm(s.con);
  EXPECT_EQ(untouched.text, 0);
  EXPECT_EQ(untouched.background, 3);
  const platform::CellBuffer& screen = s.term.at_reads()[0];
  EXPECT_EQ(screen.Text(2, 2, 78), tui::CenterIn("* * *  HYPERTEXT  PRESENTATION  COLORS  * * *", 78));
  EXPECT_EQ(screen.Text(9, 10, 26), "   HyperText Text color : ");
  EXPECT_EQ(screen.Text(6, 12, 29), "HyperText Background color : ");
  // The blank after the 0 belongs to the field, which is two digits wide; the background field has
  // room for one digit.
  EXPECT_EQ(screen.Text(36, 10, 2), "0 ");
  EXPECT_EQ(screen.Text(36, 12, 1), "3");
  EXPECT_EQ(screen.Text(1, 25, 8), "F1-Help ");
  EXPECT_EQ(screen.Text(10, 25, 3), " \x18\x19");

  // Left and Right go between the two fields as Up and Down do; F1 shows the chart.
  testkit::ScriptedScreen t;
  t.term.Type("14");
  // Right leaves the text color for the background, F1 opens the chart over it and "x" closes the
  // chart without reaching the field.
  t.term.Keys({keys::kKeyRight, keys::kKeyF1, 'x'});
  t.term.Type("1");
  // Goes to the text color and back before accepting, so both values also have to survive leaving
  // and entering the fields again.
  t.term.Keys({keys::kKeyLeft, keys::kKeyRight, keys::kMouseRightButton});
  const BoxColors typed = ColorsForm(t.con);
  EXPECT_EQ(typed.text, 14);
  EXPECT_EQ(typed.background, 1);
  EXPECT_TRUE(testkit::EverShown(t.term, "  Press any key  "));
}

TEST(ColorsFormTest, EscUsesTheValuesTheFormLeaves) {
  testkit::ScriptedScreen s;
  s.term.Type("12");
  s.term.Keys({keys::kKeyDown});
  s.term.Type("9");  // beyond the background range: Esc does not check it
  s.term.Keys({keys::kKeyEsc});
  const BoxColors colors = ColorsForm(s.con);
  // The 12 is within its range and comes back as typed. The 9 was still in the current field at
  // Esc, and ColorsForm brings it down to 7, the highest background.
  EXPECT_EQ(colors.text, 12);
  EXPECT_EQ(colors.background, 7);
}

// The cases put refused keys before the answer, among them Enter, Esc and the left mouse button,
// none of which may count as yes or no.
TEST(QuestionTest, OnlyYAndNAreTaken) {
  struct Case {
    std::vector<int> keys;
    bool yes;
  };
  const Case cases[] = {
      {{'Y'}, true},      {{'y'}, true},
      {{'n'}, false},     {{keys::kKeyEnter, keys::kKeyEsc, 'x', keys::kMouseLeftButton, 'N'}, false},
      {{'q', 'y'}, true},
  };
  for (const Case& c : cases) {
    testkit::ScriptedScreen s;
    for (int key : c.keys) s.term.Keys({key});
    EXPECT_EQ(AskYesNo(s.con, "Do you want to add another (Y/N) ?"), c.yes);
    // No key left over means the refused ones were read and passed over; had one of them been
    // taken as an answer, the rest of the script would remain.
    EXPECT_EQ(s.term.keys_left(), 0u);
    const platform::CellBuffer& screen = s.term.at_reads()[0];
    EXPECT_EQ(screen.at(18, 10).ch, tui::kDoubleTopLeft);
    EXPECT_EQ(screen.at(63, 14).ch, tui::kDoubleBottomRight);
    EXPECT_EQ(screen.Text(22, 12, 34), "Do you want to add another (Y/N) ?");
    EXPECT_EQ(screen.at(22, 12).attr, Attr(platform::kYellow, platform::kBlue));
    EXPECT_EQ(screen.at(5, 5).ch, 178) << "the shaded title screen behind";
    EXPECT_EQ(s.term.cursor().col, 60);
    EXPECT_EQ(s.term.cursor().row, 12);
  }
}

}  // namespace
}  // namespace scv::hyperutil
