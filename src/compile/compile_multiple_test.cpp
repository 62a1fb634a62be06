/*
 * Plays the whole pick against a scripted terminal. Each test queues its keys first and then calls
 * Run, so every form, question, error box and result line must have its key waiting in the right
 * order. Afterwards the test looks at the screens kept for each key read, and at the executable
 * read back from disk. A count of zero keys left shows that the pick asked for as many keys as the
 * script foresaw.
 */
#include "compile/compile_multiple.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "core/exe_layout.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "testkit/compile_rig.h"
#include "tui/draw.h"

namespace scv::compile {
namespace {

using platform::Attr;
using testkit::FindScreen;
using testkit::WriteFile;
namespace fs = std::filesystem;
namespace keys = platform;

// The colours of the field that holds the cursor; tests use them to tell where the cursor stands.
constexpr uint8_t kActive = Attr(platform::kWhite, platform::kBlue);
constexpr uint8_t kLabel = Attr(platform::kYellow, platform::kBlack);
constexpr uint8_t kHelpAttr = Attr(platform::kYellow, platform::kRed);

// Adds to the common compile fixture three small texts and helpers that queue the keys of one form
// or one question. The helpers only queue; nothing runs until Run is called.
class CompileMultipleTest : public testkit::CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(name, std::string("The text of ") + name + "\r\n");
  }

  // Types each value into its field, top to bottom (an empty value leaves the field as it is), then F10.
  void Fill(const std::vector<std::string>& values) {
    // Down goes between values but not after the last: {"a.txt", "Alpha"} becomes a.txt, Down,
    // Alpha, F10. Fields past the last value keep their defaults.
    for (size_t i = 0; i < values.size(); ++i) {
      term_.Type(values[i]);
      if (i + 1 < values.size()) term_.Keys({keys::kKeyDown});
    }
    term_.Keys({keys::kKeyF10});
  }
  // The menu form with an executable name (and more values), then one document per call.
  void Menu(const std::string& exe = "NAME", std::vector<std::string> more = {}) {
    more.insert(more.begin(), exe);
    Fill(more);
  }
  void Document(const std::string& text, const std::string& pick, std::vector<std::string> more = {}) {
    // The further values follow the form's order: printing, text colour, background, bar text
    // colour, bar background.
    more.insert(more.begin(), {text, pick});
    Fill(more);
  }
  void Answer(int key) { term_.Keys({key}); }
  // The key that the result line of a written file waits for.
  void Written() { term_.Keys({keys::kKeyEnter}); }
  // Two documents entered, no more and no FILELIST, then the file written.
  void TwoDocumentsWritten() {
    Document("a.txt", "Alpha");
    Answer('y');
    Document("b.txt", "Beta");
    Answer('n');
    Answer('n');
    Written();
  }

  // Takes the viewer images from the fixture, so that Contents knows how long the image at the
  // front of the written file is.
  void Run() { CompileMultiple(con_, viewers_); }

  // The picks of a written file; nothing when it is not there.
  std::optional<core::ExeTextContents> Contents(const std::string& exe, bool hypertext = false) {
    if (!fs::exists(exe)) return std::nullopt;
    platform::File file(exe, platform::File::Mode::kRead);
    // The reader needs the size of the viewer image, which differs with HyperText, so `hypertext`
    // must match how the file was compiled.
    return core::ReadExeText(file, static_cast<uint32_t>((hypertext ? kHyperImage : kPlainImage).size()), hypertext);
  }
  std::vector<std::string> Picks(const std::string& exe) {
    // Stays empty when there is no file, which lets a test expect {} for a pick that wrote
    // nothing.
    std::vector<std::string> picks;
    if (auto contents = Contents(exe))
      for (const core::DocEntry& e : contents->docs) picks.push_back(e.menu_pick);
    return picks;
  }
  // The error box's message on the screen of the last key read.
  std::string LastBox() const {
    const std::string row = term_.at_reads().back().RowText(19);
    const size_t first = row.find_first_not_of(" \xba"), last = row.find_last_not_of(" \xba");
    return first == std::string::npos ? std::string() : row.substr(first, last - first + 1);
  }
};

struct Label {
  int row, col;
  std::string text;
};

void ExpectLabels(const platform::CellBuffer& screen, const std::vector<Label>& labels) {
  for (const Label& label : labels) {
    EXPECT_EQ(screen.Text(label.col, label.row, static_cast<int>(label.text.size())), label.text) << label.row;
    EXPECT_EQ(screen.at(label.col + 2, label.row).attr, kLabel) << label.row;
  }
}

TEST_F(CompileMultipleTest, TheMenuFormShowsItsLabelsDefaultsAndHints) {
  // Esc is the only key, so the first screen kept is the untouched menu form.
  term_.Keys({keys::kKeyEsc});
  Run();
  const platform::CellBuffer& screen = term_.at_reads().at(0);
  EXPECT_EQ(screen.Text(2, 2, 78), tui::CenterIn("* * *  DEFINE  THE  MENU  SCREEN  * * *", 78));
  EXPECT_EQ(screen.at(2, 2).attr, Attr(platform::kWhite, platform::kBlue));
  ExpectLabels(screen, {{6, 8, "Name of EXECUTABLE file : "},
                        {8, 9, "     Menu Screen Title : "},
                        {10, 9, "     Title Text color  : "},
                        {12, 9, "Title Background color : "},
                        {14, 4, "Menu Screen Foreground color : "},
                        {16, 4, "Menu Screen Background color : "},
                        {18, 4, "  Menu Screen Fill Character : "},
                        {20, 1, "Name of compiled HYPERTEXT file : "}});
  EXPECT_EQ(screen.at(39, 6).attr, kActive);
  // The field is 39 cells wide, columns 39 to 77; the fortieth cell and the colour check at column
  // 78 show that it ends there.
  EXPECT_EQ(screen.Text(39, 6, 40), std::string(39, ' ') + ' ');
  EXPECT_EQ(screen.at(39 + 39, 6).attr, kLabel);
  EXPECT_EQ(screen.Text(39, 10, 2), "15");
  EXPECT_EQ(screen.Text(39, 12, 1), "4");
  // A one-digit default in a field of two cells is followed by a blank.
  EXPECT_EQ(screen.Text(39, 14, 2), "1 ");
  EXPECT_EQ(screen.Text(39, 16, 1), "7");
  EXPECT_EQ(screen.Text(39, 18, 3), "176");
  EXPECT_EQ(screen.Text(1, 25, 9), " F1-Help ");
  EXPECT_EQ(screen.at(1, 25).attr, kHelpAttr);
  EXPECT_NE(screen.RowText(25).find("<ENTER> or MOUSE to move.  F10 or MOUSE right button to continue."),
            std::string::npos);
  // Leaving with Esc must not leave a file behind, so the folder holds just the fixture's three
  // texts.
  EXPECT_TRUE(Entries() == (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(CompileMultipleTest, F1HelpsInEveryFieldOfTheMenuForm) {
  // Gives the picker of the last part a file that matches "*.hyp".
  WriteFile("zhelp.hyp", testkit::HyperTextFile(100));
  // What F1 shows in each field, seen on the screen of the key that closes it.
  const std::vector<std::function<bool(const platform::CellBuffer&)>> shown = {
      [](const auto& s) { return s.Text(2, 23, 47) == "The extension .EXE will be added automatically."; },
      [](const auto& s) { return s.Text(2, 23, 53) == "Title will be in a box at the top of the Menu Screen."; },
      [](const auto& s) { return s.RowText(5).find("Background") != std::string::npos; },
      [](const auto& s) { return s.RowText(22).find("White") != std::string::npos; },
      [](const auto& s) { return s.RowText(7).find("Black") != std::string::npos; },
      [](const auto& s) { return s.RowText(15).find("DarkGray") != std::string::npos; },
      [](const auto& s) { return s.Text(12, 5, 13) == " 127 \x7f  128 \x80"; },
  };
  for (size_t field = 0; field < shown.size(); ++field) {
    for (size_t i = 0; i < field; ++i) term_.Keys({keys::kKeyDown});
    // F1 opens the help, q closes it and Esc leaves the form. The screen before the last one is
    // therefore the help as it stood when q was read.
    term_.Keys({keys::kKeyF1, 'q', keys::kKeyEsc});
    // The terminal keeps its screens from one Run to the next, so this marks where the coming run
    // begins.
    const size_t first = term_.at_reads().size();
    Run();
    const auto& reads = term_.at_reads();
    ASSERT_GE(reads.size(), 2u);
    EXPECT_TRUE(shown[field](reads[reads.size() - 2])) << "field " << field + 1;
    // The help is gone again and the key that closed it reached no field.
    EXPECT_EQ(reads.back().RowText(23), reads[first].RowText(23)) << "field " << field + 1;
    EXPECT_EQ(reads.back().Text(39, 6, 1), " ");
    EXPECT_EQ(term_.keys_left(), 0u);
  }
  // The HyperText field's F1 is the picker with "*.hyp": Esc leaves the field empty, a pick fills it.
  for (int i = 0; i < 7; ++i) term_.Keys({keys::kKeyDown});
  term_.Keys({keys::kKeyF1, keys::kKeyEsc, keys::kKeyF1, keys::kKeyDown, keys::kKeyEnter, keys::kKeyEsc});
  Run();
  const auto& reads = term_.at_reads();
  EXPECT_EQ(reads[reads.size() - 3].Text(39, 20, 39), std::string(39, ' '));
  // The test folder's path may be shorter or longer than the field: PadTo fills up a short one and
  // substr cuts a long one to the 39 cells.
  EXPECT_EQ(reads.back().Text(39, 20, 39), tui::PadTo((fs::path(dir_) / "zhelp.hyp").string(), 39).substr(0, 39));
}

TEST_F(CompileMultipleTest, ThePerFileFormShowsItsNumberLabelsAndDefaults) {
  // The menu form has to be accepted with a name first; an empty one would end the pick before the
  // per-file form.
  Menu();
  term_.Keys({keys::kKeyEsc});
  Run();
  const platform::CellBuffer& screen = term_.at_reads().back();
  EXPECT_EQ(screen.Text(2, 2, 78), tui::CenterIn("* * *  COMPILE  MULTIPLE  TEXT  FILES  * * *", 78));
  EXPECT_EQ(screen.Text(2, 5, 14), "File Number 1 ");
  EXPECT_EQ(screen.at(2, 5).attr, Attr(platform::kWhite, platform::kBlack));
  ExpectLabels(screen, {{8, 5, "         Name of TEXT file : "},
                        {10, 5, "                Menu Pick : "},
                        {12, 5, "            Allow Printing : "},
                        {14, 5, "                Text color : "},
                        {16, 5, "          Background color : "},
                        {18, 5, "Information Bar Text color : "},
                        {20, 3, "Information Background color : "}});
  EXPECT_EQ(screen.at(35, 8).attr, kActive);
  // The last of the 44 cells that begin at column 35, which is column 78.
  EXPECT_EQ(screen.at(35 + 43, 8).attr, kActive);
  EXPECT_EQ(screen.Text(35, 10, 40), std::string(40, ' '));
  EXPECT_EQ(screen.Text(35, 12, 1), "Y");
  EXPECT_EQ(screen.Text(35, 14, 2), "14");
  EXPECT_EQ(screen.Text(35, 16, 1), "1");
  EXPECT_EQ(screen.Text(35, 18, 2), "0 ");
  EXPECT_EQ(screen.Text(35, 20, 1), "7");
  EXPECT_EQ(screen.Text(1, 25, 9), " F1-Help ");
  EXPECT_TRUE(Entries() == (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(CompileMultipleTest, F1HelpsInEveryFieldOfThePerFileForm) {
  // Begins with the second field, Menu Pick. The first field's F1 opens the file picker and is
  // tested on its own below.
  const std::vector<std::function<bool(const platform::CellBuffer&)>> shown = {
      [](const auto& s) {
        // The hot-key box: its own window with a double border, yellow on red.
        return s.at(17, 10).ch == 201 && s.at(63, 13).ch == 188 &&
               s.at(17, 10).attr == Attr(platform::kYellow, platform::kRed) &&
               s.Text(19, 11, 43) == "The first Uppercase letter in the Menu Pick" &&
               s.Text(19, 12, 42) == "will be highlighted and act as a \"Hot Key\"";
      },
      [](const auto& s) { return s.Text(2, 23, 56) == "Enter Y if the reader is allowed to print the Text file."; },
      [](const auto& s) { return s.RowText(5).find("Background") != std::string::npos; },
      [](const auto& s) { return s.RowText(22).find("White") != std::string::npos; },
      [](const auto& s) { return s.RowText(22).find("White") != std::string::npos; },
      [](const auto& s) { return s.RowText(22).find("White") != std::string::npos; },
  };
  for (size_t field = 1; field <= shown.size(); ++field) {
    Menu();
    for (size_t i = 0; i < field; ++i) term_.Keys({keys::kKeyDown});
    term_.Keys({keys::kKeyF1, 'q', keys::kKeyEsc});
    const size_t first = term_.at_reads().size();
    Run();
    const auto& reads = term_.at_reads();
    // `field` counts from 0 as the form does, while `shown` lacks the first field, so field 1 is
    // checked by entry 0.
    EXPECT_TRUE(shown[field - 1](reads[reads.size() - 2])) << "field " << field + 1;
    // The boxes and charts over the form show no cursor in the field beneath them; the row-23 note
    // leaves its field in sight, and the cursor in it.
    EXPECT_EQ(term_.cursors_at_reads()[reads.size() - 2].visible, field == 2) << "field " << field + 1;
    EXPECT_EQ(reads.back().RowText(11), reads[first + 1].RowText(11)) << "field " << field + 1;
    EXPECT_EQ(reads.back().RowText(23), reads[first + 1].RowText(23)) << "field " << field + 1;
    EXPECT_EQ(term_.keys_left(), 0u);
  }
  // The text name's F1 is the picker with "*.*"; Esc in it leaves the field empty.
  Menu();
  // A name is typed first to show that Esc in the picker empties the field instead of bringing the
  // old text back.
  term_.Type("a.txt");
  term_.Keys({keys::kKeyF1, keys::kKeyEsc, keys::kKeyEsc});
  Run();
  EXPECT_EQ(term_.at_reads().back().Text(35, 8, 44), std::string(44, ' '));
  Menu();
  term_.Keys({keys::kKeyF1, keys::kKeyDown, keys::kKeyEnter, keys::kKeyEsc});
  Run();
  EXPECT_EQ(term_.at_reads().back().Text(35, 8, 44), tui::PadTo(dir_ + "/a.txt", 44).substr(0, 44));
}

TEST_F(CompileMultipleTest, TheQuestionsStandInTheirBoxes) {
  Menu();
  Document("a.txt", "Alpha");
  Answer('y');  // Add Another
  Document("b.txt", "Beta");
  Answer('Y');
  // A no to Abort Entry goes on with the empty form, so this one Esc brings three questions in a
  // row with no form between them.
  term_.Keys({keys::kKeyEsc});
  Answer('n');  // Abort Entry: on with the empty form
  Answer('n');  // Compile Current Entries
  Answer('y');  // Continue with Entries: the empty name is refused and the form comes back
  Answer(keys::kKeyEnter);
  term_.Keys({keys::kKeyF10});
  Answer('y');  // Compile Current Entries
  Answer('x');  // no FILELIST
  Written();
  Run();
  struct Question {
    const char* text;
    // The column of the box's left border; the text starts one column further right.
    int col;
  };
  const Question questions[] = {
      {" Add Another ?  (Y/N) ", 50},
      {" Abort Entry ?  (Y/N) ", 50},
      {" Compile Current Entries ?  (Y/N) ", 42},
      {" Continue with Entries ?  (Y/N) ", 42},
      {" Do you want to create a FILELIST for later editing?  (Y/N) ", 10},
  };
  for (const Question& q : questions) {
    SCOPED_TRACE(q.text);
    const int len = static_cast<int>(std::string(q.text).size());
    const platform::CellBuffer* screen = FindScreen(term_, 21, q.text);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Text(q.col + 1, 21, len), q.text);
    // The frame is two columns wider than the text. " Add Another ?  (Y/N) " has 22 characters, so
    // at column 50 the text fills 51 to 72 and the right border stands in 73.
    EXPECT_EQ(screen->at(q.col, 20).ch, 201);
    EXPECT_EQ(screen->at(q.col + len + 1, 20).ch, 187);
    EXPECT_EQ(screen->at(q.col + len + 1, 22).ch, 188);
    EXPECT_EQ(screen->at(q.col, 21).attr, Attr(platform::kYellow, platform::kBlue));
    EXPECT_EQ(screen->at(q.col + 1, 21).attr, Attr(platform::kYellow, platform::kBlue));
    // The cursor waits in the box after "(Y/N)", not in the form field beneath it.
    const platform::CursorState& cursor = term_.cursors_at_reads()[static_cast<size_t>(screen - &term_.at_reads()[0])];
    EXPECT_TRUE(cursor.visible);
    // The last cell of the text, its closing blank: column 72 for Add Another.
    EXPECT_EQ(cursor.col, q.col + len);
    EXPECT_EQ(cursor.row, 21);
  }
  EXPECT_EQ(Picks("NAME.EXE"), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(term_.keys_left(), 0u);
}

// Each case continues from an accepted menu form named NAME and gives only the keys that follow
// it. The cases share one folder, so the loop removes the executable before each of them.
TEST_F(CompileMultipleTest, TheEntryLoopInEachOfItsBranches) {
  WriteFile("long.txt", testkit::Lines(900, "a line"));
  struct Case {
    const char* what;
    std::function<void()> script;
    std::vector<std::string> picks;  // of NAME.EXE; none: nothing written
    std::string message;             // the last error box, if any
  };
  const Case cases[] = {
      {"Esc on the first form", [&] { term_.Keys({keys::kKeyEsc}); }, {}, ""},
      {"Esc on the second form",
       [&] {
         // One document is not enough for the Abort Entry question, so the Esc below ends the pick
         // at once.
         Document("a.txt", "Alpha");
         Answer('y');
         term_.Keys({keys::kKeyEsc});
       },
       {},
       ""},
      {"N to Add Another after one document",
       [&] {
         Document("a.txt", "Alpha");
         Answer('n');
         // Closes the refusal box. The entry loop itself accepts the single document;
         // CompileMultiple turns it down afterwards.
         Answer(keys::kKeyEnter);
       },
       {},
       "Please use single file option"},
      {"an empty name after two, Y to Compile Current Entries",
       [&] {
         Document("a.txt", "Alpha");
         Answer('y');
         Document("b.txt", "Beta");
         Answer('y');
         // F10 on the untouched third form hands in an empty name, which with two documents
         // entered brings up Compile Current Entries.
         term_.Keys({keys::kKeyF10});
         Answer('y');
         Answer('n');
         Written();
       },
       {"Alpha", "Beta"},
       ""},
      {"Esc after two, Y to Abort Entry",
       [&] {
         Document("a.txt", "Alpha");
         Answer('y');
         Document("b.txt", "Beta");
         Answer('y');
         term_.Type("c.txt");
         term_.Keys({keys::kKeyEsc});
         // Abort Entry drops the two finished documents as well, so no file is expected.
         Answer('Y');
       },
       {},
       ""},
      {"Esc after two, N to Abort Entry adds what the form holds",
       [&] {
         Document("a.txt", "Alpha");
         Answer('y');
         Document("b.txt", "Beta");
         Answer('y');
         term_.Type("c.txt");
         term_.Keys({keys::kKeyDown});
         term_.Type("Gamma");
         term_.Keys({keys::kKeyEsc});
         // The three answers are no to Abort Entry, which adds c.txt, no to Add Another and no to
         // the FILELIST.
         Answer('n');
         Answer('n');
         Answer('n');
         Written();
       },
       {"Alpha", "Beta", "Gamma"},
       ""},
      {"an empty name with one document, N to Continue with Entries",
       [&] {
         Document("a.txt", "Alpha");
         Answer('y');
         // With one document Compile Current Entries is skipped, and the next key answers Continue
         // with Entries.
         term_.Keys({keys::kKeyF10});
         Answer('n');
       },
       {},
       ""},
      {"a missing text file, then Esc on the form that comes back",
       [&] {
         Document("missing.txt", "Missing");
         Answer(keys::kKeyEnter);
         term_.Keys({keys::kKeyEsc});
       },
       {},
       "Error - incorrect filename or no Menu listing."},
      {"a wild card is CheckFileName's to refuse, and Add Another follows",
       [&] {
         Document("a.txt", "Alpha");
         Answer('y');
         Document("*.txt", "Wild");
         // Closes CheckFileName's own box. Unlike the missing file above, which returns straight
         // to the form, this refusal is followed by Add Another.
         Answer(keys::kKeyEnter);
         Answer('y');
         Document("b.txt", "");  // the values stay on the form; the name typed over the wild card
         Answer('n');
         Answer('n');
         Written();
       },
       {"Alpha", "Wild"},
       ""},
      {"a text of 900 lines passes the entry and is refused when written",
       [&] {
         Document("a.txt", "Alpha");
         Answer('y');
         Document("long.txt", "Long");
         Answer('n');
         Answer('n');
         // The fault names long.txt and not NAME.EXE, so after this key the pick ends and the menu
         // form does not return.
         Answer(keys::kKeyEnter);
       },
       {},
       "long.txt is longer than 790 lines."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An executable left by an earlier case would otherwise pass for this one's result.
    fs::remove("NAME.EXE");
    Menu();
    c.script();
    // A message nobody expected would wait for a key the script does not have.
    EXPECT_NO_THROW(Run());
    EXPECT_EQ(term_.keys_left(), 0u);
    EXPECT_EQ(Picks("NAME.EXE"), c.picks);
    if (!c.message.empty()) {
      EXPECT_TRUE(testkit::EverShown(term_, c.message));
    }
    // Catches leftovers: anything other than the executable and the texts, such as a half-written
    // file, fails the case.
    for (const std::string& entry : Entries()) EXPECT_TRUE(entry == "NAME.EXE" || entry.ends_with(".txt")) << entry;
  }
}

TEST_F(CompileMultipleTest, AnEntryWithoutAPickIsRefusedAndTheFormKeepsItsValues) {
  Menu();
  Document("a.txt", "Alpha");
  Answer('y');
  // The pick is left empty while later fields are filled, so that the returning form has values to
  // show.
  Document("b.txt", "", {"n", "12"});
  Answer(keys::kKeyEnter);
  // The name is still in the first field, so Down passes over it and only the missing pick is
  // typed.
  term_.Keys({keys::kKeyDown});
  term_.Type("Beta");
  term_.Keys({keys::kKeyF10});
  Answer('n');
  Answer('n');
  Written();
  Run();
  const platform::CellBuffer* refused = FindScreen(term_, 19, "Error - incorrect filename or no Menu listing.");
  ASSERT_NE(refused, nullptr);
  // The screen after the refusal box is the next one read, which is the form brought back.
  const platform::CellBuffer* again = &term_.at_reads()[static_cast<size_t>(refused - term_.at_reads().data()) + 1];
  // The refused entry was not counted, so the number is still 2.
  EXPECT_EQ(again->Text(2, 5, 13), "File Number 2");
  EXPECT_EQ(again->Text(35, 8, 5), "b.txt");
  // Typed as a small n; the field shows it as a capital.
  EXPECT_EQ(again->Text(35, 12, 1), "N");
  EXPECT_EQ(again->Text(35, 14, 2), "12");
  const auto contents = Contents("NAME.EXE");
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->docs.size(), 2u);
  EXPECT_EQ(contents->docs[1].menu_pick, "Beta");
  EXPECT_EQ(contents->docs[1].print_flag, 0);
  EXPECT_EQ(contents->docs[1].colors.text, 12);
}

TEST_F(CompileMultipleTest, TheFormsValuesGoIntoTheFile) {
  WriteFile("HELP.hyp", testkit::HyperTextFile(200));
  // The values run down the menu form: title, its two colours, the screen's two colours, fill
  // character and HyperText name. The extension .DOC gives way to .EXE, as the file read below
  // shows.
  Menu("GUIDE.DOC", {"Staff handbook", "14", "1", "3", "0", "177", "HELP"});
  // The empty first value leaves Allow Printing at its default Y, which is stored as 1.
  Document("a.txt", "Alpha", {"", "15", "4", "14", "1"});
  Answer('y');
  // An x is neither Y nor N; DocumentOf stores 1 for "Y" alone, so the flag becomes 0.
  Document("b.txt", "Beta", {"x", "0", "7", "15", "4"});
  Answer('n');
  Answer('n');
  Written();
  Run();
  EXPECT_FALSE(fs::exists("NAME.EXE"));
  const auto contents = Contents("GUIDE.EXE", true);
  ASSERT_TRUE(contents);
  EXPECT_TRUE(core::CheckIntegrity("GUIDE.EXE"));
  EXPECT_EQ(contents->menu, (core::MenuHeader{"Staff handbook", 14, 1, 3, 0, 177}));
  ASSERT_EQ(contents->docs.size(), 2u);
  const core::DocEntry& a = contents->docs[0];
  const core::DocEntry& b = contents->docs[1];
  // The sixth number is the offset check folded into the array: 1 when the first text lies where
  // it is expected.
  EXPECT_EQ((std::array<int, 6>{a.print_flag, a.colors.text, a.colors.background, a.colors.bar_text,
                                a.colors.bar_background, a.offset == kHyperImage.size() + 75}),
            (std::array<int, 6>{1, 15, 4, 14, 1, 1}));
  EXPECT_EQ((std::array<int, 5>{b.print_flag, b.colors.text, b.colors.background, b.colors.bar_text,
                                b.colors.bar_background}),
            (std::array<int, 5>{0, 0, 7, 15, 4}));
  // The HyperText follows directly on the document table, which has two entries here.
  EXPECT_EQ(contents->hypertext_offset, contents->doc_table_offset + 2 * core::kDocEntrySize);
}

TEST_F(CompileMultipleTest, ARefusedHyperTextFileBringsTheMenuFormBackBeforeTheDocuments) {
  WriteFile("help.hyp", testkit::HyperTextFile(200));
  // The five empty values pass over the colours and the fill character, so that nohelp lands in
  // the eighth field.
  Menu("NAME", {"Title", "", "", "", "", "", "nohelp"});
  Answer(keys::kKeyEnter);
  // The form is back as typed, in the HyperText field: the typo mended, the documents follow.
  term_.Keys({keys::kKeyEnd});
  // Six deletions take away the six letters of nohelp before help is typed.
  term_.Type("\x7f\x7f\x7f\x7f\x7f\x7fhelp");
  term_.Keys({keys::kKeyF10});
  TwoDocumentsWritten();
  Run();
  const platform::CellBuffer& refused = testkit::ScreenWith(term_, 19, "HyperText File nohelp.HYP was not found");
  const platform::CellBuffer& again = term_.at_reads()[static_cast<size_t>(&refused - term_.at_reads().data()) + 1];
  EXPECT_EQ(again.Text(39, 6, 4), "NAME");
  EXPECT_EQ(again.Text(39, 8, 5), "Title");
  EXPECT_EQ(again.Text(39, 20, 6), "nohelp");
  // The active colours on the HyperText field show that the cursor came back to the field at fault
  // and not to the first one.
  EXPECT_EQ(again.at(39, 20).attr, Attr(platform::kWhite, platform::kBlue));
  const auto contents = Contents("NAME.EXE", true);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->docs.size(), 2u);
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(CompileMultipleTest, A251stDocumentIsRefusedAndThe250AreCompiled) {
  Menu();
  for (int n = 1; n <= 250; ++n) {
    // The same text is entered 250 times, which the pick allows; the numbered picks tell the
    // entries apart.
    Document("a.txt", "Pick " + std::to_string(n));
    // The yes after the 250th document is the one that meets the limit, because the count is
    // checked only after Add Another is answered.
    Answer('y');
  }
  Answer(keys::kKeyEnter);  // the refusal
  Answer('n');              // no FILELIST
  Written();
  Run();
  EXPECT_TRUE(testkit::EverShown(term_, kListFull));
  EXPECT_NE(FindScreen(term_, 5, "File Number 250"), nullptr);
  // The refusal comes in place of the form, so no screen may show the number 251.
  EXPECT_EQ(FindScreen(term_, 5, "File Number 251"), nullptr);
  const std::vector<std::string> picks = Picks("NAME.EXE");
  ASSERT_EQ(picks.size(), 250u);
  EXPECT_EQ(picks.front(), "Pick 1");
  EXPECT_EQ(picks.back(), "Pick 250");
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(CompileMultipleTest, TheProgressScreenStandsWhileTheFileIsWrittenAndTheResultUntilAKey) {
  Menu();
  TwoDocumentsWritten();
  const std::string message = "Compiling and Compressing Files. Please wait...";
  // No key is read while the file is being written, so the kept screens cannot show the progress
  // screen; it is caught as it is presented.
  std::optional<platform::CellBuffer> progress;
  bool cursor_hidden = false;
  term_.set_on_present([&](const platform::CellBuffer& cells) {
    // Only the first matching screen is copied, together with the cursor state of that moment.
    if (progress || cells.Text(2, 11, 78) != tui::CenterIn(message, 78)) return;
    progress = cells;
    cursor_hidden = !term_.cursor().visible;
  });
  Run();
  ASSERT_TRUE(fs::exists("NAME.EXE"));
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->Text(2, 2, 78), tui::CenterIn("* * *  COMPILING  FILES  * * *", 78));
  EXPECT_EQ(progress->at(1, 10).ch, 201);
  EXPECT_EQ(progress->at(80, 12).ch, 188);
  EXPECT_EQ(progress->at(1, 10).attr, Attr(platform::kYellow, platform::kRed));
  EXPECT_EQ(progress->at(40, 11).attr, Attr(platform::kYellow, platform::kRed));
  EXPECT_TRUE(cursor_hidden);
  // A cell below the box, which shows that the shaded background surrounds it.
  EXPECT_EQ(progress->at(40, 15).ch, 178);
  // The result takes the row where the progress message stood and is still there when the last key
  // is read.
  EXPECT_EQ(term_.at_reads().back().Text(2, 11, 78), tui::CenterIn("NAME.EXE written: 2 documents, 1 KB", 78));
  // Once the key is taken the box is gone: the shading covers its middle row again and the cursor
  // is back.
  EXPECT_EQ(con_.screen().at(40, 11).ch, 178);
  EXPECT_TRUE(con_.cursor().visible);
}

// Whatever becomes of the list, be it written, left with Esc or refused for its name, the
// executable must still be written with both documents.
TEST_F(CompileMultipleTest, YesToTheFileListQuestionWritesTheListAndTheCompileGoesOn) {
  struct Case {
    std::string answer;  // typed into the FILELIST name
    int key;             // that ends it
    std::string list;    // the file written; empty: none
    std::string message;
  };
  const Case cases[] = {
      {"LIST", keys::kKeyEnter, "LIST.LST", ""},
      {"", keys::kKeyEsc, "", ""},
      {"*.LST", keys::kKeyEnter, "", "Wild cards are not supported."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    fs::remove("NAME.EXE");
    Menu();
    Document("a.txt", "Alpha", {"n", "12", "3", "0", "7"});
    Answer('y');
    Document("b.txt", "Beta");
    Answer('n');
    Answer('y');
    term_.Type(c.answer);
    term_.Keys({c.key});
    // The refusal box needs a key of its own ahead of the one for the result line.
    if (!c.message.empty()) term_.Keys({keys::kKeyEnter});
    Written();
    Run();
    EXPECT_NE(FindScreen(term_, 2, "* * *  CREATE  A  FILELIST  * * *"), nullptr);
    if (!c.message.empty()) {
      EXPECT_TRUE(testkit::EverShown(term_, c.message));
    }
    EXPECT_EQ(Picks("NAME.EXE"), (std::vector<std::string>{"Alpha", "Beta"}));
    if (!c.list.empty()) {
      // One line for each document: pick, file name, printing as Y or N, then the four colours.
      // Alpha has the typed 12 3 0 7 and Beta the form's defaults 14 1 0 7.
      EXPECT_EQ(testkit::ReadFile(c.list), "/MAlpha /Fa.txt /N 12 3 0 7\r\n/MBeta /Fb.txt /Y 14 1 0 7\r\n");
    }
    EXPECT_EQ(term_.keys_left(), 0u);
  }
}

}  // namespace
}  // namespace scv::compile
