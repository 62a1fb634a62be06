// The dialogs' screens: the cells and colours that the other screens rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "platform/keys.h"
#include "testkit/screen.h"

namespace scv::dialogs {
namespace {

using platform::Attr;
using testkit::ScriptedScreen;
namespace k = platform;

// Error boxes, the windows of ExitHandler, the form hint line and the prompt of the colour chart
// share this colour.
constexpr uint8_t kYellowOnRed = Attr(k::kYellow, k::kRed);
// The help pages and the character chart share this one.
constexpr uint8_t kBlackOnGray = Attr(k::kBlack, k::kLightGray);

// The screen as it stood when the dialog waited for its last key.
const platform::CellBuffer& AtLastRead(const ScriptedScreen& s) {
  // The dialog must have read at least one key, since back() on an empty list is undefined. The
  // reference points into s and is good for as long as s lives.
  return s.term.at_reads().back();
}

TEST(TitleScreenTest, FrameAndBarAcrossTheInside) {
  ScriptedScreen s;
  // The pattern puts something in the cells beforehand, so blanks found later were really written
  // by TitleScreen.
  s.Pattern();
  s.con.set_text_attr(Attr(k::kYellow, k::kBlack));
  TitleScreen(s.con, "* * *  COMPILE  * * *", k::kWhite, k::kBlue);
  const auto& scr = s.con.screen();
  // 201 and 188 are the upper left and lower right corners of the double frame, which therefore
  // spans the full width and three rows.
  EXPECT_EQ(scr.at(1, 1).ch, 201);
  EXPECT_EQ(scr.at(80, 3).ch, 188);
  EXPECT_EQ(scr.at(1, 2).ch, 186);
  // The frame takes the white of the title but stands on black; the blue belongs to the bar inside
  // it.
  EXPECT_EQ(scr.at(1, 2).attr, Attr(k::kWhite, k::kBlack));
  EXPECT_EQ(scr.at(40, 1).ch, 205);
  // 21 characters centred in 78 columns from column 2: 28 blanks before.
  EXPECT_EQ(s.Text(2, 2, 78), std::string(28, ' ') + "* * *  COMPILE  * * *" + std::string(29, ' '));
  // The blanks beside the title must carry the bar's colour too. ASSERT stops at the first wrong
  // column instead of reporting up to 78 of them.
  for (int col = 2; col <= 79; ++col) ASSERT_EQ(scr.at(col, 2).attr, Attr(k::kWhite, k::kBlue)) << col;
  // The rest of the screen is cleared in the text colour that was current.
  EXPECT_EQ(scr.at(1, 4), (platform::Cell{' ', Attr(k::kYellow, k::kBlack)}));
  EXPECT_EQ(scr.at(80, 25), (platform::Cell{' ', Attr(k::kYellow, k::kBlack)}));
}

TEST(TitleScreenTest, ShadedAndBackdropFills) {
  ScriptedScreen s;
  ShadedTitleScreen(s.con, "VIEW", k::kWhite, k::kBlue);
  // The shading starts right below the title frame and reaches the last cell of the screen. Its
  // blue is the background colour handed in for the title, with light grey on it.
  EXPECT_EQ(s.con.screen().at(1, 4), (platform::Cell{178, Attr(k::kLightGray, k::kBlue)}));
  EXPECT_EQ(s.con.screen().at(80, 25), (platform::Cell{178, Attr(k::kLightGray, k::kBlue)}));
  EXPECT_EQ(s.con.screen().at(2, 2).attr, Attr(k::kWhite, k::kBlue));

  // The current colour is set apart from what MenuBackdrop uses, so that the change of text colour
  // checked at the end is visible.
  s.con.set_text_attr(Attr(k::kYellow, k::kBlack));
  MenuBackdrop(s.con, "Halvorin");
  EXPECT_EQ(s.con.screen().at(1, 4), (platform::Cell{178, Attr(k::kBlue, k::kBlack)}));
  EXPECT_EQ(s.con.screen().at(40, 25), (platform::Cell{178, Attr(k::kBlue, k::kBlack)}));
  // Eight letters in the 78 columns from column 2 leave 35 blanks on either side, so the title
  // starts at column 37.
  EXPECT_EQ(s.Text(37, 2, 8), "Halvorin");
  EXPECT_EQ(s.con.screen().at(2, 2).attr, Attr(k::kWhite, k::kRed));
  EXPECT_EQ(s.con.screen().at(79, 2).attr, Attr(k::kWhite, k::kRed));
  EXPECT_EQ(s.con.screen().at(1, 1), (platform::Cell{201, Attr(k::kWhite, k::kBlack)}));
  // MenuBackdrop leaves a new text colour behind: what is drawn next without a colour of its own
  // comes out yellow on blue, not in the caller's yellow on black.
  EXPECT_EQ(s.con.text_attr(), Attr(k::kYellow, k::kBlue));
}

TEST(ErrorBoxTest, CentredYellowOnRedAndGoneAfterAKey) {
  ScriptedScreen s;
  s.Pattern();
  // A copy and not a reference, since the console's screen changes while the box is up.
  const platform::CellBuffer before = s.con.screen();
  // kMouseDown is a movement of the mouse, not a button, so the box must read past it and close on
  // 'x'.
  s.term.Keys({k::kMouseDown, 'x'});
  ErrorBox(s.con, "Wild cards are not supported.");
  const auto& shown = AtLastRead(s);
  EXPECT_EQ(shown.at(1, 18).ch, 201);
  EXPECT_EQ(shown.at(80, 20).ch, 188);
  EXPECT_EQ(shown.at(1, 18).attr, kYellowOnRed);
  // 29 characters between columns 1 and 80 start at column 26.
  EXPECT_EQ(shown.Text(26, 19, 29), "Wild cards are not supported.");
  // The blank just before the text already has the box's colour, so the row is filled and not
  // merely written on.
  EXPECT_EQ(shown.at(25, 19), (platform::Cell{' ', kYellowOnRed}));
  EXPECT_EQ(shown.at(26, 19).attr, kYellowOnRed);
  EXPECT_FALSE(s.term.cursor().visible);
  // Mouse movement did not end it; the key did, and the screen is back.
  EXPECT_EQ(s.term.keys_left(), 0u);
  // The box has put back the patterned screen it covered, frame rows included.
  EXPECT_EQ(s.con.screen(), before);
  EXPECT_FALSE(s.con.cursor().visible);
}

TEST(ErrorBoxTest, LongMessageIsCutToTheScreenWidth) {
  ScriptedScreen s;
  s.term.Keys({k::kKeyEnter});
  // 79 letters and "BCD" make 82 characters, two more than a row holds. The expected row keeps the
  // "B" in column 80 and starts with the text in column 1, so a message this long covers both
  // uprights of the frame.
  std::string message(79, 'a');
  message += "BCD";
  ErrorBox(s.con, message);
  EXPECT_EQ(AtLastRead(s).RowText(19), std::string(79, 'a') + "B");
}

TEST(WaitTest, KeyOrTime) {
  // The script mixes keys and pauses. The limit and the elapsed time are in milliseconds of the
  // scripted clock, so no real time needs to pass.
  struct Case {
    const char* name;
    int32_t limit;
    std::vector<int> keys;  // 0 is a pause of 3000 ms
    uint64_t elapsed;
    // Unused pauses count here as well as keys: after the timeout at 1001 ms both the pause and
    // the 'a' are still in the queue.
    size_t keys_left;
  };
  // Time is up once more than the limit has passed, hence 1001 for a limit of 1000 even though the
  // pause lasts 3000. With a limit of 5000 the same pause ends first, 'a' is taken at 3000 and 'b'
  // is left. The last case guards the arithmetic: INT32_MAX + 1 does not fit into 32 bits.
  const Case cases[] = {
      {"no limit waits for the key", 0, {0, 0, 'a', 'b'}, 6000, 1},
      {"negative is no limit too", -5, {0, k::kMouseLeftButton}, 3000, 0},
      {"times out just past the limit", 1000, {0, 'a'}, 1001, 2},
      {"a key before the limit ends it", 5000, {0, 'a', 'b'}, 3000, 1},
      {"mouse movement does not end it", 1000, {k::kMouseUp, k::kMouseRight, 0}, 1001, 1},
      {"a mouse button ends it", 5000, {k::kMouseUp, k::kMouseRightButton}, 0, 0},
      {"the longest limit still blocks", INT32_MAX, {0, 'a'}, 3000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedScreen s;
    for (int key : c.keys) {
      if (key == 0)
        s.term.Pause(3000);
      else
        s.term.Keys({key});
    }
    // The start is taken after the script is queued, and the difference is compared, so the test
    // does not depend on where the clock begins.
    const uint64_t start = s.clock.NowMs();
    WaitKeyOrTime(s.con, c.limit);
    EXPECT_EQ(s.clock.NowMs() - start, c.elapsed);
    EXPECT_EQ(s.term.keys_left(), c.keys_left);
    // Whatever else was typed is dropped, so that nothing reaches the next screen.
    EXPECT_EQ(s.term.flushes(), 1);
    // It blocks on the keyboard rather than polling: one read per key or movement, one to time out.
    EXPECT_LE(s.term.at_reads().size(), 4u);
  }
}

// Four movements are passed over and 'q' ends the wait. The next read gives 'r', so WaitAnyKey
// takes no more than the one key.
TEST(WaitTest, AnyKeySkipsMouseMovement) {
  ScriptedScreen s;
  s.term.Keys({k::kMouseUp, k::kMouseDown, k::kMouseLeft, k::kMouseRight, 'q', 'r'});
  WaitAnyKey(s.con);
  EXPECT_EQ(s.term.keys_left(), 1u);
  EXPECT_EQ(s.con.ReadKey(), 'r');
}

TEST(FormHintLineTest, BothVariantsPutTheArrowsInColumns11And12) {
  // The text after the arrows is the same in both variants and starts at column 13, so the
  // variants can differ in front of the arrows alone.
  const std::string tail = ", <ENTER> or MOUSE to move.  F10 or MOUSE right button to continue.";
  for (bool utility : {false, true}) {
    ScriptedScreen s;
    FormHintLine(s.con, utility);
    // Characters 24 and 25 are the up and down arrows of the PC character set.
    EXPECT_EQ(s.Ch(11, 25), 24);
    EXPECT_EQ(s.Ch(12, 25), 25);
    EXPECT_EQ(s.Text(13, 25, static_cast<int>(tail.size())), tail);
    const int first = utility ? 10 : 9;
    EXPECT_EQ(s.AttrAt(first, 25), kYellowOnRed);
    // The cell before the first one still has the default colour, which pins down where the line
    // begins.
    EXPECT_EQ(s.AttrAt(first - 1, 25), Attr(k::kLightGray, k::kBlack)) << "starts one column later";
    // The tail has 67 characters, so its last one stands in column 79 and must still be yellow on
    // red.
    EXPECT_EQ(s.AttrAt(12 + static_cast<int>(tail.size()), 25), kYellowOnRed);
  }
}

TEST(TitledBoxTest, EdgesInTheTextColourAndTheTitleOnTheTop) {
  ScriptedScreen s;
  s.Pattern();
  // Kept by value to show at the end that the box draws its edges and leaves the patterned inside
  // alone.
  const platform::Cell inside = s.con.screen().at(20, 8);
  s.con.set_text_attr(Attr(k::kWhite, k::kBlue));
  // Left, top, right and bottom, followed by the title.
  TitledBox(s.con, 10, 5, 50, 15, "Buttons");
  EXPECT_EQ(s.Ch(10, 5), 201);
  EXPECT_EQ(s.Ch(50, 5), 187);
  EXPECT_EQ(s.Ch(10, 15), 200);
  EXPECT_EQ(s.Ch(50, 15), 188);
  EXPECT_EQ(s.Ch(10, 10), 186);
  EXPECT_EQ(s.Ch(30, 15), 205);
  EXPECT_EQ(s.AttrAt(50, 10), Attr(k::kWhite, k::kBlue));
  // 10 + 40 div 2 - 8 div 2 = 26.
  EXPECT_EQ(s.Ch(25, 5), 205);
  // The literal is split because a hex escape takes in as many hex digits as follow it: in one
  // piece, the "B" of "Buttons" would become part of the escape. With its two end marks the title
  // takes 9 columns, 26 to 34, so the plain edge must be back in columns 25 and 35.
  EXPECT_EQ(s.Text(26, 5, 9),
            "\xb5"
            "Buttons"
            "\xc6");
  EXPECT_EQ(s.Ch(35, 5), 205);
  EXPECT_EQ(s.con.screen().at(20, 8), inside);
}

TEST(ColorChartTest, LinesSamplesAndTheWait) {
  ScriptedScreen s;
  s.Pattern();
  const platform::CellBuffer before = s.con.screen();
  // The movement must not close the chart; 'x' does.
  s.term.Keys({k::kMouseLeft, 'x'});
  s.con.ShowCursor(true);  // as the form field that asked for the chart leaves it
  ColorChart(s.con);
  const auto& shown = AtLastRead(s);
  // The cursor was visible before the call, so the chart itself must have hidden it by the time it
  // waits.
  EXPECT_FALSE(s.term.cursors_at_reads().back().visible);
  const uint8_t yellow = Attr(k::kYellow, k::kBlack);
  EXPECT_EQ(shown.at(1, 4), (platform::Cell{201, yellow}));
  EXPECT_EQ(shown.at(80, 24), (platform::Cell{188, yellow}));
  EXPECT_EQ(shown.Text(10, 5, 53), " Background               Text                  Color");
  // Colour n stands in row n + 7: 1 in row 8, 12 in row 19, and the last one, 15, in row 22.
  EXPECT_EQ(shown.Text(10, 8, 52), "     1                     1      Text          Blue");
  EXPECT_EQ(shown.Text(10, 19, 56), "                          12      Text          LightRed");
  EXPECT_EQ(shown.Text(10, 7, 53), "     0                     0                    Black");
  EXPECT_EQ(shown.Text(58, 22, 5), "White");
  // Background numbers end with 7 in row 14. Row 15, for colour 8, therefore has a blank in that
  // column.
  EXPECT_EQ(shown.at(15, 14).ch, '7');
  EXPECT_EQ(shown.at(15, 15).ch, ' ');
  EXPECT_EQ(shown.at(10, 8).attr, yellow);
  // Samples: the background swatch for 1 to 7, the word for 1 to 15, none for black.
  EXPECT_EQ(shown.at(21, 8), (platform::Cell{' ', Attr(k::kBlue, k::kBlue)}));
  // Row 13 is colour 6, brown. The swatch is blanks with the same colour in front and behind, and
  // it ends at column 23, so column 24 is back to yellow on black.
  EXPECT_EQ(shown.at(23, 13), (platform::Cell{' ', Attr(k::kBrown, k::kBrown)}));
  EXPECT_EQ(shown.at(24, 13).attr, yellow);
  EXPECT_EQ(shown.at(21, 15).attr, yellow);
  EXPECT_EQ(shown.Text(44, 19, 4), "Text");
  EXPECT_EQ(shown.at(44, 19).attr, Attr(k::kLightRed, k::kBlack));
  // Row 7 is black, where a sample could not be seen on the black chart; both places keep the
  // chart's own colour.
  EXPECT_EQ(shown.at(21, 7).attr, yellow);
  EXPECT_EQ(shown.at(44, 7).attr, yellow);
  // The prompt is written over the bottom edge of the frame, which is also in row 24.
  EXPECT_EQ(shown.Text(30, 24, 17), "  Press any key  ");
  EXPECT_EQ(shown.at(30, 24).attr, kYellowOnRed);
  EXPECT_EQ(s.con.screen(), before);
  EXPECT_EQ(s.term.keys_left(), 0u);
}

TEST(ColorChartTest, GoesAwayByItselfAfterAMinute) {
  ScriptedScreen s;
  const uint64_t start = s.clock.NowMs();
  ColorChart(s.con);
  // No key is queued, so the wait runs out. As in WaitTest, it ends one millisecond past its
  // limit, here 60000.
  EXPECT_EQ(s.clock.NowMs() - start, 60001u);
}

TEST(AsciiChartTest, CodesEightToARow) {
  ScriptedScreen s;
  s.term.Keys({' '});
  // Shown beforehand, so that the hidden cursor found at the wait is the chart's doing.
  s.con.ShowCursor(true);
  AsciiChart(s.con);
  const auto& shown = AtLastRead(s);
  EXPECT_FALSE(s.term.cursors_at_reads().back().visible);
  EXPECT_EQ(shown.at(10, 4), (platform::Cell{201, kBlackOnGray}));
  EXPECT_EQ(shown.at(70, 21), (platform::Cell{188, kBlackOnGray}));
  // An entry is a blank, three digits, a blank and the character, with one more blank before the
  // next: 7 columns. The codes 127 to 254 make 16 rows of eight, from row 5 to row 20, and the
  // last row starts with 247.
  EXPECT_EQ(shown.Text(12, 5, 13), " 127 \x7f  128 \x80");
  const std::string last_row = shown.Text(12, 20, 55);
  EXPECT_EQ(last_row.substr(0, 6), " 247 \xf7");
  EXPECT_EQ(last_row.substr(last_row.size() - 5), "254 \xfe");
  // Eight entries of 7 columns from column 12, less the final blank, end at column 66, where
  // character 254 stands. Column 67 is blank again.
  EXPECT_EQ(shown.at(66, 20).attr, kBlackOnGray);
  EXPECT_EQ(shown.at(67, 20).ch, ' ');
}

TEST(HelpTopicTest, PagesAndTheirLines) {
  struct Case {
    int topic;
    tui::Rect window;
    int col, row;
    std::string line;
  };
  // A few lines from each page are enough to pin its text column and rows, among them the last
  // line of each. The editor's pages are compared in full further down.
  const Case cases[] = {
      {21, {2, 6, 78, 17}, 4, 7, "From 1 to 250 text files can be combined into a single executable file."},
      {21, {2, 6, 78, 17}, 4, 16, "file cannot exceed 790."},
      {22, {3, 8, 78, 16}, 5, 10, "or phrase (max 30 characters and spaces) with the | symbol e.g. |Button|"},
      {22, {3, 8, 78, 16}, 5, 15, "Note that only one HyperText Button can appear on a line."},
      {23, {2, 5, 78, 21}, 4, 8, "  /Mmenuentry1 /Ffullfilename1 /Y 14 1 0 7"},
      {23, {2, 5, 78, 21}, 4, 18, "is black text on grey background).  /M  /F and /Y or /N must be stated."},
      {23, {2, 5, 78, 21}, 4, 20, "To compile the list, use the Menu option Compile File List."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    ScriptedScreen s;
    // The mouse movement must be passed over. Esc then closes these pages just as another key
    // would.
    s.term.Keys({k::kMouseUp, k::kKeyEsc});
    ShowHelpTopic(s.con, c.topic);
    const auto& shown = AtLastRead(s);
    EXPECT_EQ(shown.at(c.window.left, c.window.top), (platform::Cell{201, kBlackOnGray}));
    EXPECT_EQ(shown.at(c.window.right, c.window.bottom), (platform::Cell{188, kBlackOnGray}));
    // The cell to the right of the lower corner keeps the screen's default colour, so the window
    // has no shadow there.
    EXPECT_EQ(shown.at(c.window.right + 1, c.window.bottom).attr, Attr(k::kLightGray, k::kBlack));
    EXPECT_EQ(shown.Text(c.col, c.row, static_cast<int>(c.line.size())), c.line);
    EXPECT_EQ(shown.at(c.col, c.row).attr, kBlackOnGray);
    EXPECT_EQ(s.term.keys_left(), 0u);
    // A default CellBuffer equals the screen of a new ScriptedScreen, so the page has left nothing
    // behind.
    EXPECT_EQ(s.con.screen(), platform::CellBuffer{});
  }
}

// The editor's command pages, every cell of each window: the double frame, the lines where they start,
// blanks elsewhere, all black on light grey; the screen outside untouched.
TEST(HelpTopicTest, EditorCommandPagesCellByCell) {
  struct Line {
    int row;
    std::string text;
  };
  struct Page {
    int topic;
    tui::Rect window;
    int col;
    std::vector<Line> lines;
  };
  const Page pages[] = {
      {1,
       {7, 8, 73, 20},
       9,
       {{10, "F1 - Help System                     F2  - Save File"},
        {12, "F3 - Toggle AutoIndent               F4  - Hide a marked block"},
        {14, "F5 - Copy a marked block             F6  - Move a marked block"},
        {16, "F7 - Mark block beginning            F8  - Mark block end"},
        {18, "F9 - Exit without saving             F10 - Save and exit"}}},
      {2,
       {8, 3, 70, 23},
       10,
       {{4, "Character left               Ctrl-S    or  Left arrow"},
        {5, "Character right              Ctrl-D    or  Right arrow"},
        {6, "Word left                    Ctrl-A    or  Ctrl-Left arrow"},
        {7, "Word right                   Ctrl-F    or  Ctrl-Right arrow"},
        {8, "Line up                      Ctrl-E    or  Up arrow"},
        {9, "Line down                    Ctrl-X    or  Down arrow"},
        {10, "Scroll up                    Ctrl-W"},
        {11, "Scroll down                  Ctrl-Z"},
        {12, "Page up                      Ctrl-R    or  PgUp"},
        {13, "Page down                    Ctrl-C    or  PgDn"},
        {14, "Beginning of file            Ctrl-Q R  or  Ctrl-PgUp"},
        {15, "End of file                  Ctrl-Q C  or  Ctrl-PgDn"},
        {16, "Beginning of line            Ctrl-Q S  or  Home"},
        {17, "End of line                  Ctrl-Q D  or  End"},
        {18, "Top of screen                Ctrl-Q E  or  Ctrl-Home"},
        {19, "Bottom of screen             Ctrl-Q X  or  Ctrl-End"},
        {20, "Previous cursor position     Ctrl-Q P"},
        {21, "Set marker 0..3              Ctrl-K 0..3"},
        {22, "Jump to marker 0..3          Ctrl-Q 0..3"}}},
      {3,
       {8, 3, 70, 23},
       10,
       {{4, "New line                            Ctrl-M"},
        {5, "Insert line                         Ctrl-N"},
        {6, "Insert control character            Ctrl-P"},
        {7, "Delete current character            Ctrl-G    or  Delete"},
        {8, "Delete character left               Ctrl-H    or  Backspace"},
        {9, "Delete word                         Ctrl-T"},
        {10, "Delete to end of line               Ctrl-Q Y"},
        {11, "Delete line                         Ctrl-Y "},
        {12, "Restore deleted text                Ctrl-U"},
        {13, "Find                                Ctrl-Q F"},
        {14, "Find next                           Ctrl-Q L"},
        {15, "Find and replace                    Ctrl-Q A"},
        {16, "Toggle insert mode                  Ctrl-V    or Ins"},
        {17, "Toggle indent mode                  Ctrl-Q I"},
        {18, "Save file without exiting           Ctrl-K S  or  F2"},
        {19, "Save file and exit                  CTrl-K D  or  F10"},
        {20, "Save file and exit                  Ctrl-K X"},
        {21, "Exit without saving                                F9"},
        {22, "Exit, asking first if changed       Ctrl-K Q"}}},
      {4,
       {12, 7, 68, 22},
       15,
       {{8, "Mark block beginning             Ctrl-K B  or  F7"},
        {9, "Mark block end                   Ctrl-K K  or  F8"},
        {10, "Copy block                       Ctrl-K C  or  F5"},
        {11, "Move block                       Ctrl-K V  or  F6"},
        {12, "Delete block                     Ctrl-K Y"},
        {13, "Hide block                       Ctrl-K H  or  F4"},
        {14, "Read block from file             Ctrl-K R"},
        {15, "Write block to file              Ctrl-K W"},
        {16, "Print block                      Ctrl-K P"},
        {17, "Mark current word as block       Ctrl-K T"},
        {18, "Move to top of block             Ctrl-Q B"},
        {19, "Move to bottom of block          Ctrl-Q K"},
        {21, " Note: Ctrl-K means hold down Ctrl and press K."}}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.topic);
    ScriptedScreen s;
    // Only Enter, Esc or a mouse button closes the page.
    s.term.Keys({'x', k::kKeyF1, k::kMouseDown, ' ', k::kKeyEnter});
    ShowHelpTopic(s.con, page.topic);
    EXPECT_EQ(s.term.keys_left(), 0u);
    const platform::CellBuffer& shown = AtLastRead(s);
    EXPECT_EQ(s.term.at_reads().front(), shown);
    const tui::Rect& w = page.window;
    for (int row = 1; row <= k::kRows; ++row) {
      std::string expected(k::kCols, ' ');
      if (row >= w.top && row <= w.bottom) {
        const bool edge = row == w.top || row == w.bottom;
        std::string inside(static_cast<size_t>(w.width() - 2), edge ? '\xCD' : ' ');
        for (const Line& line : page.lines)
          if (line.row == row) inside.replace(static_cast<size_t>(page.col - w.left - 1), line.text.size(), line.text);
        const char left = row == w.top ? '\xC9' : row == w.bottom ? '\xC8' : '\xBA';
        const char right = row == w.top ? '\xBB' : row == w.bottom ? '\xBC' : '\xBA';
        expected.replace(static_cast<size_t>(w.left - 1), static_cast<size_t>(w.width()), left + inside + right);
      }
      EXPECT_EQ(shown.RowText(row), expected) << "row " << row;
      for (int col = 1; col <= k::kCols; ++col) {
        const bool in = col >= w.left && col <= w.right && row >= w.top && row <= w.bottom;
        ASSERT_EQ(shown.at(col, row).attr, in ? kBlackOnGray : Attr(k::kLightGray, k::kBlack)) << col << "," << row;
      }
    }
    EXPECT_EQ(s.con.screen(), platform::CellBuffer{}) << "the window is gone";
  }
  for (int end : {k::kKeyEsc, k::kMouseLeftButton, k::kMouseRightButton}) {
    ScriptedScreen s;
    s.term.Keys({end});
    ShowHelpTopic(s.con, 3);
    EXPECT_EQ(s.term.keys_left(), 0u);
  }
}

TEST(HelpTopicTest, FiveIsTheCharacterChartAndOthersShowNothing) {
  ScriptedScreen s;
  s.term.Keys({'x'});
  ShowHelpTopic(s.con, 5);
  EXPECT_EQ(AtLastRead(s).Text(12, 5, 4), " 127");
  ShowHelpTopic(s.con, 0);
  ShowHelpTopic(s.con, 99);
  // The single read belongs to the chart. Topics 0 and 99 came after it with no key queued and
  // must have returned without waiting.
  EXPECT_EQ(s.term.at_reads().size(), 1u);
}

TEST(ExitHandlerTest, CriticalErrorWindow) {
  // The location packs two 16-bit halves, shown as four hex digits each with a colon between them:
  // 0x1234ABCD becomes 1234:ABCD.
  struct Case {
    int code;
    uint32_t location;
    std::string line12;
    std::string line14;
  };
  // The code appears twice, first as four hex digits and then in decimal: 203 is 00CB. Code 1
  // counts as an error here because it has a location; with location 0 it is an orderly end, while
  // 203 is reported even with location 0.
  const Case cases[] = {
      {101, 0x1234ABCDu, "Critical Error #0065 at program location 1234:ABCD", "Error: 101, Disk write error (full?)"},
      {14, 0x00000007u, "Critical Error #000E at program location 0000:0007",
       "Error: 14, Unidentified/Unknown Error Condition"},
      {1, 0xFFFF0001u, "Critical Error #0001 at program location FFFF:0001", "Error: 1, Invalid function number"},
      {203, 0, "Critical Error #00CB at program location 0000:0000", "Error: 203, Heap overflow error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ScriptedScreen s;
    s.con.set_text_attr(Attr(k::kYellow, k::kBlue));
    // The hidden cursor and the changed colours give ExitHandler something to restore, which the
    // end of the loop checks.
    s.con.ShowCursor(false);
    s.Pattern();
    s.term.Keys({k::kMouseUp, 'x'});
    ExitHandler(s.con, c.code, c.location);
    const auto& shown = AtLastRead(s);
    EXPECT_EQ(shown.at(1, 10), (platform::Cell{201, kYellowOnRed}));
    EXPECT_EQ(shown.at(80, 15), (platform::Cell{188, kYellowOnRed}));
    EXPECT_EQ(shown.Text(34, 11, 13), "ABNORMAL EXIT");
    // Centred over 80 columns: the first message has 50 characters, so 15 blanks go before it and
    // it starts at column 16.
    const int start12 = 1 + (80 - static_cast<int>(c.line12.size())) / 2;
    EXPECT_EQ(shown.Text(start12, 12, static_cast<int>(c.line12.size())), c.line12);
    const int start14 = 1 + (80 - static_cast<int>(c.line14.size())) / 2;
    EXPECT_EQ(shown.Text(start14, 14, static_cast<int>(c.line14.size())), c.line14);
    EXPECT_EQ(shown.at(start14, 14).attr, kYellowOnRed);
    // Then the screen is left clean for the shell: cleared, normal colours, cursor shown.
    EXPECT_EQ(s.term.keys_left(), 0u);
    // The terminal itself must be blank, not just the console's own picture of the screen, for
    // this is what the user is left with.
    EXPECT_EQ(s.term.shown(), platform::CellBuffer{});
    EXPECT_TRUE(s.term.cursor().visible);
    EXPECT_EQ(s.con.text_attr(), Attr(k::kLightGray, k::kBlack));
  }
}

TEST(ExitHandlerTest, BreakKey) {
  ScriptedScreen s;
  s.term.Keys({k::kKeyEnter});
  // Code 255 gets a window of its own, two rows shorter: it ends at row 13, and there is no line
  // with a location or an error text.
  ExitHandler(s.con, 255, 0);
  const auto& shown = AtLastRead(s);
  EXPECT_EQ(shown.at(1, 10).ch, 201);
  EXPECT_EQ(shown.at(80, 13), (platform::Cell{188, kYellowOnRed}));
  EXPECT_EQ(shown.at(1, 14).ch, ' ');
  EXPECT_EQ(shown.Text(34, 11, 13), "ABNORMAL EXIT");
  EXPECT_EQ(shown.Text(32, 12, 17), "BREAK KEY PRESSED");
  EXPECT_EQ(shown.at(32, 12).attr, kYellowOnRed);
}

TEST(ExitHandlerTest, OrderlyEndShowsNothing) {
  // Codes 0 and 1 with location 0 count as an orderly end: the screen is not even cleared and no
  // key is awaited.
  for (int code : {0, 1}) {
    ScriptedScreen s;
    s.Pattern();
    const platform::CellBuffer before = s.con.screen();
    ExitHandler(s.con, code, 0);
    EXPECT_EQ(s.con.screen(), before);
    EXPECT_TRUE(s.term.at_reads().empty());
  }
}

TEST(ErrorTextTest, Table) {
  EXPECT_EQ(ErrorText(0), "OK");
  EXPECT_EQ(ErrorText(2), "File not found");
  EXPECT_EQ(ErrorText(15), "Invalid Drive Specificiation");
  EXPECT_EQ(ErrorText(100), "Disk read error (past end of file?)");
  EXPECT_EQ(ErrorText(160), "Device write fault (printer off line, out of paper?)");
  EXPECT_EQ(ErrorText(214), "Collection overflow error");
  // These codes lie in the gaps between the groups of known errors or outside them. 255 is among
  // them, because the text for the break key comes from ExitHandler and not from this table.
  for (int code : {14, 19, 99, 107, 159, 163, 199, 215, 255, -1})
    EXPECT_EQ(ErrorText(code), "Unidentified/Unknown Error Condition") << code;
}

TEST(NumbersTest, HexAndDecimal) {
  // Leading zeros stay, so a byte gives two digits and a word four.
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0xAF), "AF");
  EXPECT_EQ(HexWord(0x0065), "0065");
  EXPECT_EQ(HexWord(0xBEEF), "BEEF");
  struct Case {
    const char* text;
    int16_t value;
  };
  // The edges of the 16-bit range are the point here: 32767 and -32768 are kept, 32768 gives 0.
  // Blanks are dropped at the ends but not inside, so "1 2" gives 0, and so does a sign without
  // digits.
  const Case cases[] = {{"0", 0},         {"440", 440},       {"-12", -12}, {"+7", 7},          {" 25 ", 25},
                        {"32767", 32767}, {"-32768", -32768}, {"32768", 0}, {"99999999999", 0}, {"", 0},
                        {"12a", 0},       {"-", 0},           {"1 2", 0}};
  for (const Case& c : cases) EXPECT_EQ(IntValue(c.text), c.value) << '"' << c.text << '"';
  // Goes through the 256 byte values, including those that are negative where char is signed,
  // which must not pass as digits.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(IsDigit(static_cast<char>(c)), c >= '0' && c <= '9') << c;
}

}  // namespace
}  // namespace scv::dialogs
