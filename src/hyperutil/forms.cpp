/*
 * Builds the utility's two entry screens and its yes/no question, and turns an edited entry into
 * the text of the work file. The forms share one scheme: labels and hints are drawn first,
 * tui::Form then runs the fields until a closing key, and the results are read back by field
 * index, so the order in which fields are added is part of the logic. F1 reaches the help through
 * a key hook that runs inside the form's own loop. WorkFileEntry and EntryProblem touch no screen.
 * Neither calls the other, so text with a line end in it passes through WorkFileEntry unless
 * EntryProblem has been asked as well.
 */
#include "hyperutil/forms.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "dialogs/dialogs.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::hyperutil {

namespace {

using platform::Attr;

constexpr uint8_t kLabelAttr = Attr(platform::kYellow, platform::kBlack);
constexpr uint8_t kHintAttr = Attr(platform::kYellow, platform::kRed);
constexpr uint8_t kHelpAttr = Attr(platform::kYellow, platform::kRed);
constexpr uint8_t kQuestionAttr = Attr(platform::kYellow, platform::kBlue);

// Index of the button word in the form's field list. Text line i of the entry is field i + 1, so
// anything added before or between them shifts the reading back in EntryForm.
constexpr int kButtonField = 0;

// The static vector is built on the first call and lives to the end of the program, so the
// returned reference stays valid.
const std::vector<std::string>& ButtonHelp() {
  static const std::vector<std::string> lines = {
      "This Button must be identical in spelling and spaces",
      "to the word(s) used in the text. But it is not Case",
      "sensitive. Upper and lower case are treated the same.",
  };
  return lines;
}

// A help box: its lines from column 14, one a row from the row below its top border, until a key. A box
// of several pages shows them one after the other, a key turning the page and Esc closing it at once.
void HelpBox(Console& con, tui::Rect box, const std::vector<std::vector<std::string>>& pages) {
  con.ShowCursor(false);  // the form shows it again in its field
  tui::Window window(con, box, tui::Border::kDouble, kHelpAttr);
  for (size_t page = 0; page < pages.size(); ++page) {
    // The pages differ in length (17, 15 and 14 lines for the text help), so the inside is wiped
    // first; otherwise the last rows of a longer page would stay under a shorter one.
    tui::FillRect(con, {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, ' ', kHelpAttr);
    // The page note stands on the bottom border, so the frame is drawn again before the next note
    // is written over it.
    tui::DrawFrame(con, box, tui::Border::kDouble, kHelpAttr);
    const std::vector<std::string>& lines = pages[page];
    // Nothing here clips a line or stops at the bottom border: the caller picks a box with a row
    // for every line and with column 14 inside it.
    for (size_t i = 0; i < lines.size(); ++i)
      tui::WriteAt(con, 14, box.top + 1 + static_cast<int>(i), lines[i], kHelpAttr);
    const bool last = page + 1 == pages.size();
    if (pages.size() > 1) {
      // The note ends two columns before the right border. For page 3 of 3 it has 33 characters,
      // so in a box whose right edge is 68 it starts at column 34 and ends at 66. A box with a
      // single page gets no note.
      const std::string turn = " " + std::to_string(page + 1) + "/" + std::to_string(pages.size()) +
                               (last ? "  any key: back to the entry " : "  any key: more  Esc: back ");
      tui::WriteAt(con, box.right - static_cast<int>(turn.size()) - 1, box.bottom, turn, kHelpAttr);
    }
    // Mouse movements arrive as keys too; without the inner loop a nudge of the mouse would turn
    // the page.
    int key = con.ReadKey();
    while (platform::IsMouseMove(key)) key = con.ReadKey();
    if (key == platform::kKeyEsc || key == platform::kMouseRightButton) break;
  }
}

// A value longer than the field is cut to its width. As EntryForm writes the fields back into the
// entry, a line of 80 characters comes back as 70 even when nothing was typed.
tui::FormField TextField(int col, int row, int width, const std::string& value) {
  tui::FormField f;
  f.col = col;
  f.row = row;
  f.width = width;
  f.text = value.substr(0, static_cast<size_t>(width));
  return f;
}

// Column 36 is fixed because both labels of ColorsForm end at column 34, though they start at
// different columns. The width counts digits and has to suit max.
tui::FormField NumberField(int row, int width, int max, int value) {
  tui::FormField f;
  f.kind = tui::FormField::Kind::kNumber;
  f.col = 36;
  f.row = row;
  f.width = width;
  f.max = max;
  f.number = value;
  return f;
}

// Drops blanks at the end only; text of nothing but blanks becomes empty. WorkFileEntry depends on
// this, since it takes a line as unused when the string is empty.
std::string TrimRight(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

// The box of these pages spans rows 4 to 22 with text from column 14, which leaves 17 rows. Keep a
// page within 17 lines of 53 characters, the limits the tests hold it to.
const std::vector<std::vector<std::string>>& EntryTextHelpPages() {
  static const std::vector<std::vector<std::string>> pages = {
      {
          "HyperText can be Text or an .EXE .COM or .BAT file",
          "e.g. a Graphic or other program launched with #Z.",
          "The #Z Commmand must be entered in the first column",
          "of a line and the format is #Zprogname.exe or",
          "#Zprogname.EXE,parameters. Up to 16 Commands can be ",
          "entered, each on its own line. If there are no #Z ",
          "Commands found, the HyperText will be assumed to be ",
          "Text.  Text and #Z Commands cannot be mixed.",
          "The text can be large enough to fill all the fields",
          "or just a single word. Text entered in this screen",
          "is automatically formatted. A box is drawn around",
          "the text to accommodate the longest single line and",
          "the total number of lines. If your text is only one",
          "or two lines long, you may want to break the lines",
          "into shorter lines starting at the left edge. This",
          "will produce a smaller deeper box in the center of",
          "the screen.",
      },
      {
          "Commands, each in the first column of its line, the",
          "letter after # in capitals:",
          "#Zprog.exe,params  runs the program; the first comma",
          "                   becomes a blank: prog.exe params",
          "#Uprog.exe,params  the same, scv staying in memory",
          "#Vname             plays the voice file name.WAV,",
          "                   .VOC, .UNC, .ULA or .VOI",
          "#Vname /R          plays it over until a key",
          "#Vname /M two three  plays the names in turn",
          "#Pname             plays the tune of name.MUS on the",
          "                   speaker",
          "#D2.5              waits 2.5 seconds or for a key;",
          "                   #D alone waits for a key",
          "The files and programs lie beside the database, and",
          "beside the executable file where a reader starts it.",
      },
      {
          "A .MUS file holds its tune on its first line, in",
          "letters of either case, with no blanks:",
          "C D E F G A B  a note; + after it is sharp, - flat",
          "P              a pause",
          "1 to 9  *  @   after a note or P: its length in",
          "               quarters; * adds a half, @ a quarter",
          "O+  O-  O1-O8  an octave up, down, or set (from 4)",
          "T32 to T255    the tempo in quarters a minute (120)",
          "SN  SS         normal or staccato notes",
          "~              the end of the tune",
          "Anything else, a blank too, ends the tune there.",
          "",
          "Example:  T100O4CDEC CDEC stops at the blank;",
          "          T100O4CDECCDECEFG2EFG2 plays on.",
      },
  };
  return pages;
}

// Draws the labels and the frame, fills 17 fields from the entry, runs the form and copies the
// fields back. The copying does not look at how the form ended, so a caller that wants to discard
// an abandoned edit has to test the returned FormEnd or keep its own copy.
tui::FormEnd EntryForm(Console& con, EditedEntry& entry, const std::string& database) {
  con.ShowCursor(true);
  dialogs::SetTextColors(con, platform::kYellow, platform::kBlack);
  dialogs::TitleScreen(con, kUtilityTitle, platform::kWhite, platform::kBlue);
  tui::WriteAt(con, 5, 5, "Button Word : ", kLabelAttr);
  // The 16 lines of 70 are one text: a frame round them says so, and names the database they go into.
  const tui::Rect text_frame{4, 6, 5 + kEntryLineChars, 7 + kEntryTextLines};
  // The frame lies just outside the text: with lines in columns 5 to 74 and rows 7 to 22, its
  // corners are at 4, 6 and 75, 23.
  tui::DrawFrame(con, text_frame, tui::Border::kSingle, kLabelAttr);
  const std::string title = database.empty() ? std::string(" Entry text ") : " Entry text for " + database + " ";
  // The title is cut to 68 characters so that it cannot run over the corners. The words around the
  // name take 17 of them, so a database name longer than 51 characters loses its end.
  tui::WriteCentered(con, text_frame.left + 1, text_frame.right - 1, text_frame.top,
                     title.substr(0, static_cast<size_t>(kEntryLineChars - 2)), kLabelAttr);
  tui::WriteCentered(con, text_frame.left + 1, text_frame.right - 1, text_frame.bottom, " 16 lines of 70 characters ",
                     kLabelAttr);
  // Written before the hint line, which overlaps its end: on the finished screen the period after
  // F1-HELP is gone.
  tui::WriteAt(con, 2, 25, "F1-HELP. ", kHintAttr);
  dialogs::FormHintLine(con);

  std::vector<tui::FormField> fields;
  fields.push_back(TextField(20, 5, 30, entry.button));
  for (int i = 0; i < kEntryTextLines; ++i)
    fields.push_back(TextField(5, 7 + i, kEntryLineChars, entry.lines[static_cast<size_t>(i)]));
  tui::Form form(std::move(fields));
  // The lines are one text: the side arrows go from line to line as the others do.
  form.set_side_arrows_move(true);
  // Returning true tells the form that the key is used up; false leaves it to the form's own
  // handling. The field number decides between the single page for the button word and the three
  // pages for the lines.
  form.set_key_hook([&con](tui::Form&, int field, int key) {
    if (key != platform::kKeyF1) return false;
    if (field == kButtonField)
      HelpBox(con, {12, 11, 68, 15}, {ButtonHelp()});
    else
      HelpBox(con, {12, 4, 68, 22}, EntryTextHelpPages());
    return true;
  });
  const tui::FormEnd end = form.Run(con);
  entry.button = TrimRight(form.field(kButtonField).text);
  for (int i = 0; i < kEntryTextLines; ++i) entry.lines[static_cast<size_t>(i)] = TrimRight(form.field(i + 1).text);
  return end;
}

// Builds the text in one pass once both the button word and some line are known to hold something.
// For the word "Word" and the lines "one", "", "three" it gives "Word", " one", " ", " three" and
// an empty line, each ended by CR LF.
std::optional<std::string> WorkFileEntry(const EditedEntry& entry) {
  const size_t first = entry.button.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  int last = kEntryTextLines;
  while (last > 0 && entry.lines[static_cast<size_t>(last - 1)].empty()) --last;
  if (last == 0) return std::nullopt;
  std::string text = entry.button.substr(first) + "\r\n";
  // The blank in front marks a text line and also keeps an empty line in the middle from looking
  // like the empty line that closes the entry.
  for (int i = 0; i < last; ++i) text += " " + entry.lines[static_cast<size_t>(i)] + "\r\n";
  text += "\r\n";
  return text;
}

std::optional<std::string> EntryProblem(const EditedEntry& entry) {
  // Gives the index of the first splitting character, or npos when there is none. The four
  // characters are looked for as single bytes.
  auto splitting = [](const std::string& text) { return text.find_first_of(std::string_view("\n\r\x1a\xea", 4)); };
  // Columns are reported from 1: a character at index 3 is named as column 4.
  auto at = [](const std::string& where, size_t column) {
    return where + ", column " + std::to_string(column + 1) + ", holds a character that cannot stand in an entry.";
  };
  // The button word is checked before the lines and the search stops at the first hit, so one
  // message comes back even if several places are affected.
  if (const size_t column = splitting(entry.button); column != std::string::npos) return at("The button word", column);
  for (size_t i = 0; i < entry.lines.size(); ++i) {
    if (const size_t column = splitting(entry.lines[i]); column != std::string::npos)
      return at("Line " + std::to_string(i + 1), column);
  }
  return std::nullopt;
}

BoxColors ColorsForm(Console& con) {
  con.ShowCursor(true);
  dialogs::SetTextColors(con, platform::kYellow, platform::kBlack);
  dialogs::TitleScreen(con, "* * *  HYPERTEXT  PRESENTATION  COLORS  * * *", platform::kWhite, platform::kBlue);
  tui::WriteAt(con, 9, 10, "   HyperText Text color : ", kLabelAttr);
  tui::WriteAt(con, 6, 12, "HyperText Background color : ", kLabelAttr);
  tui::WriteAt(con, 1, 25, "F1-Help ", kHintAttr);
  dialogs::FormHintLine(con, true);

  const BoxColors defaults;
  // The order fixes the indexes used below: 0 is the text color, two digits up to 15, and 1 the
  // background, one digit up to 7.
  tui::Form form({NumberField(10, 2, 15, defaults.text), NumberField(12, 1, 7, defaults.background)});
  form.set_side_arrows_move(true);
  form.set_key_hook([&con](tui::Form&, int, int key) {
    if (key != platform::kKeyF1) return false;
    dialogs::ColorChart(con);
    return true;
  });
  form.Run(con);
  con.ShowCursor(false);
  // Esc leaves a field unchecked: a value typed beyond its range is held at the range's end.
  BoxColors colors;
  // With 12 and 9 left in the fields the result is 12 and 7. Clamping before the cast also keeps a
  // large number from wrapping round in uint8_t.
  colors.text = static_cast<uint8_t>(std::clamp(form.field(0).number, 0, 15));
  colors.background = static_cast<uint8_t>(std::clamp(form.field(1).number, 0, 7));
  return colors;
}

// The answer is awaited at column 60 while the question starts at column 22, so a question of up
// to 38 characters stays clear of the cursor. The window is a local object and lives until the
// answer is given.
bool AskYesNo(Console& con, const std::string& question) {
  tui::ClearScreen(con);
  dialogs::ShadedTitleScreen(con, kUtilityTitle, platform::kWhite, platform::kBlue);
  tui::Window window(con, {18, 10, 63, 14}, tui::Border::kDouble, kQuestionAttr);
  tui::WriteAt(con, 22, 12, question, kQuestionAttr);
  con.GotoXY(60, 12);
  con.ShowCursor(true);
  for (;;) {
    const int key = con.ReadKey();
    if (key == 'Y' || key == 'y' || key == 'N' || key == 'n') {
      con.ShowCursor(false);
      return key == 'Y' || key == 'y';
    }
  }
}

}  // namespace scv::hyperutil
