/*
 * Shows numbered help pages over the current screen and returns once the user dismisses them. Each
 * page is constant data: a window rectangle, a text column and lines with their screen rows.
 * ShowHelpTopic picks a page by number and passes it to ShowPage, which opens the window, writes
 * the lines, waits for a key and takes the window down. The ASCII chart is the exception and is
 * drawn by its own function. Nothing is remembered between calls, so topics can be shown in any
 * order.
 */
#include <initializer_list>

#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::dialogs {
namespace {

// One line of a page. Rows without an entry stay blank, which is how the pages space out their
// paragraphs.
struct HelpLine {
  // Counted from the top of the screen, not of the window: moving a window means changing the rows
  // of its lines too.
  int row;
  const char* text;
};

// A page laid out by hand. ShowPage neither wraps nor clips, so the author of a page has to keep
// each line inside the frame.
struct HelpPage {
  // Left, top, right and bottom, with the frame on these cells themselves. A window from row 8 to
  // 20 leaves rows 9 to 19 for text.
  tui::Rect window;
  // Screen column where the lines of the page begin, also counted from the screen's edge.
  int text_col;
  // Refers to an array it does not own. For the constants below, that array lives as long as the
  // page, but a copied HelpPage would share it and must not outlive the original.
  std::initializer_list<HelpLine> lines;
};

// The editor's four command pages.
const HelpPage kFunctionKeys{{7, 8, 73, 20},
                             9,
                             {
                                 {10, "F1 - Help System                     F2  - Save File"},
                                 {12, "F3 - Toggle AutoIndent               F4  - Hide a marked block"},
                                 {14, "F5 - Copy a marked block             F6  - Move a marked block"},
                                 {16, "F7 - Mark block beginning            F8  - Mark block end"},
                                 {18, "F9 - Exit without saving             F10 - Save and exit"},
                             }};

// The 19 lines fill rows 4 to 22, the whole inside of the frame, so one more line needs a taller
// window. Text starts at column 10 and the frame stands at column 70, which leaves 60 characters
// for a line. The blanks inside the strings line up the key names.
const HelpPage kMovementCommands{{8, 3, 70, 23},
                                 10,
                                 {
                                     {4, "Character left               Ctrl-S    or  Left arrow"},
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
                                     {22, "Jump to marker 0..3          Ctrl-Q 0..3"},
                                 }};

// Same window as the movement page and just as full, with 19 lines in rows 4 to 22. The key names
// start further right here, 36 characters in, so the longest line, "Delete character left", has 59
// of the 60 characters that fit and ends at column 68.
const HelpPage kEditingCommands{{8, 3, 70, 23},
                                10,
                                {
                                    {4, "New line                            Ctrl-M"},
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
                                    {22, "Exit, asking first if changed       Ctrl-K Q"},
                                }};

// Row 20 has no entry, which sets the note in row 21 apart from the commands. That note is the
// last line that fits above the frame in row 22. Between column 15 and the frame at column 68
// there is room for 53 characters.
const HelpPage kBlockCommands{{12, 7, 68, 22},
                              15,
                              {
                                  {8, "Mark block beginning             Ctrl-K B  or  F7"},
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
                                  {21, " Note: Ctrl-K means hold down Ctrl and press K."},
                              }};

// Running text broken into lines by hand, at most 74 characters each, from column 4 up to the
// frame at 78. After a change of wording the following lines may need breaking again. The limits
// of 250 files, 80 characters and 790 lines are only words here, tied to no constant, so a changed
// limit has to be edited in this text as well.
const HelpPage kAddingTextFiles{{2, 6, 78, 17},
                                4,
                                {
                                    {7, "From 1 to 250 text files can be combined into a single executable file."},
                                    {8, "If the executable contains more than 1 file, a Menu of all the contained"},
                                    {9, "files will be presented. When a file is displayed, it can be browsed,"},
                                    {10, "searched, printed or copied to disk. Printing and copying can be disabled"},
                                    {11, "on a per file basis. Each file is compressed as it is added, which"},
                                    {12, "effectively encrypts the data. The final executable has an Anti-Virus"},
                                    {13, "check which will display a warning message if the file has been altered."},
                                    {15, "No line can exceed 80 characters and the maximum number of lines in any"},
                                    {16, "file cannot exceed 790."},
                                }};

// Starts at column 5, one further right than the other two text pages, so a line has 73 characters
// at most. Row 14 is left blank before the closing note. The limit of 30 characters is plain text
// here too.
const HelpPage kAddingHyperText{{3, 8, 78, 16},
                                5,
                                {
                                    {9, "To add HyperText to a text file, mark the beginning and end of the word"},
                                    {10, "or phrase (max 30 characters and spaces) with the | symbol e.g. |Button|"},
                                    {11, "Then use the HyperText Utility to define the material to display. Make"},
                                    {12, "sure that the Button you enter is identical in spelling to the word or"},
                                    {13, "phrase you have marked in the text file."},
                                    {15, "Note that only one HyperText Button can appear on a line."},
                                }};

// The two sample lines are indented by blanks in their strings, not by a column of their own.
// Their four numbers follow the order explained below them: 14 for the text, 1 for its background,
// 0 for the bar text, 7 for the bar background. These defaults appear in rows 8, 9 and 17 and need
// to be changed together.
const HelpPage kEditingFileList{{2, 5, 78, 21},
                                4,
                                {
                                    {6, "The format of a filelist is :"},
                                    {8, "  /Mmenuentry1 /Ffullfilename1 /Y 14 1 0 7"},
                                    {9, "  /Mmenuentry2 /Ffullfilename2 /N 14 1 0 7"},
                                    {11, "The first parameter is /M followed by an entry of up to 40 characters"},
                                    {12, "which will appear on the menu. Then a space and /F followed by the"},
                                    {13, "complete filename then /Y or /N to indicate whether printing is allowed."},
                                    {14, "The next four parameters control the colors. First is the text color,"},
                                    {15, "then background color of the document, then the Information bar text and"},
                                    {16, "Information bar background. Color parameters may be omitted and defaults"},
                                    {17, "14 1 0 7 will be used (yellow text on blue background. Information bar"},
                                    {18, "is black text on grey background).  /M  /F and /Y or /N must be stated."},
                                    {20, "To compile the list, use the Menu option Compile File List."},
                                }};

// The editor's pages stay until Enter, Esc or a mouse button; the others until any key.
enum class PageEnd { kAnyKey, kEnterEscOrButton };

// Blocks until the page is dismissed. The key that ends it is consumed and not reported, so the
// caller cannot tell Enter from Esc. Leaving out the last argument gives a page that closes on any
// key.
void ShowPage(Console& con, const HelpPage& page, PageEnd end = PageEnd::kAnyKey) {
  // One attribute for frame, background and text, so the lines blend into the box.
  const uint8_t attr = platform::Attr(platform::kBlack, platform::kLightGray);
  // Opened before the lines are written, so that they land on top of the box and not beneath it.
  tui::Window box(con, page.window, tui::Border::kDouble, attr);
  for (const HelpLine& line : page.lines) tui::WriteAt(con, page.text_col, line.row, line.text, attr);
  if (end == PageEnd::kAnyKey) {
    WaitAnyKey(con);
  } else {
    // Keys other than these four are read and dropped, so a stray letter does not close an editor
    // page. The loop body is empty because the reading happens in the header: once before the
    // first test and once after each rejected key.
    for (int key = con.ReadKey(); key != platform::kKeyEnter && key != platform::kKeyEsc &&
                                  key != platform::kMouseLeftButton && key != platform::kMouseRightButton;
         key = con.ReadKey()) {
    }
  }
  // Removed only after the wait; any earlier and the page would vanish before it could be read.
  box.Remove();
}

}  // namespace

// The numbers are the interface to the callers: 1 to 4 are the editor pages, 5 the chart, 21 to 23
// the pages on building an executable. Renumbering a case here means changing the callers with it.
// The call returns after the page has closed.
void ShowHelpTopic(Console& con, int topic) {
  switch (topic) {
    case 1: ShowPage(con, kFunctionKeys, PageEnd::kEnterEscOrButton); break;
    case 2: ShowPage(con, kMovementCommands, PageEnd::kEnterEscOrButton); break;
    case 3: ShowPage(con, kEditingCommands, PageEnd::kEnterEscOrButton); break;
    case 4: ShowPage(con, kBlockCommands, PageEnd::kEnterEscOrButton); break;
    // Not a HelpPage, so neither ShowPage nor its choice of ending keys applies.
    case 5: AsciiChart(con); break;
    // From here on the ending is left at its default, so any key closes these pages.
    case 21: ShowPage(con, kAddingTextFiles); break;
    case 22: ShowPage(con, kAddingHyperText); break;
    case 23: ShowPage(con, kEditingFileList); break;
    // A number such as 6 or 20 returns at once, with nothing drawn and no key read.
    default: break;  // other numbers have no page
  }
}

}  // namespace scv::dialogs
