/*
 * Drives the compile form through a scripted terminal: a test queues the keys, lets CompileOneText
 * run to its end, then examines the screens recorded at each key read and the files on disk. The
 * last recorded screen is therefore the one on which the final key was awaited, and the one before
 * it is often the message box under test. A script must hold a key for each wait, including the
 * one that closes a box or the result window, and keys_left shows whether some were never asked
 * for. Tests with several cases keep one terminal, so they look at screens from the end or from a
 * remembered count.
 */
#include "compile/compile_one.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "testkit/compile_rig.h"

namespace scv::compile {
namespace {

using platform::Attr;
using testkit::HyperTextFile;
using testkit::ReadFileBytes;
using testkit::WriteFile;
namespace fs = std::filesystem;
namespace keys = platform;

// ActiveFieldRow finds the cursor's field by this attribute alone, so no other field may be drawn
// in it.
constexpr uint8_t kActive = Attr(platform::kWhite, platform::kBlue);
constexpr uint8_t kInactive = Attr(platform::kBlue, platform::kLightGray);
// The rows stand in the form's field order, and each field begins at column 36.
constexpr int kFieldRows[8] = {5, 8, 10, 12, 14, 16, 18, 21};

class CompileOneTest : public testkit::CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    // Tests that expect nothing to be written compare the directory with this one file.
    WriteFile("doc.txt", "A short document.\r\nIts second line.\r\n");
  }

  // Types each value into its field, top to bottom (an empty value leaves the field as it is), then F10.
  // "\x7f" in a value is the Backspace key.
  void Fill(const std::array<std::string, 8>& values) {
    // A shorter list leaves the rest of the array empty, so {"REPORT", "doc.txt"} still presses
    // Down seven times and keeps the other six defaults. No Down follows the eighth value, as it
    // would wrap to the first field.
    for (size_t i = 0; i < values.size(); ++i) {
      term_.Type(values[i]);
      if (i + 1 < values.size()) term_.Keys({keys::kKeyDown});
    }
    term_.Keys({keys::kKeyF10});
  }

  // The single DocEntry of a compiled file without HyperText.
  core::DocEntry EntryOf(const std::string& exe, bool hypertext = false) {
    platform::File file(exe, platform::File::Mode::kRead);
    // The length of the viewer image tells ReadExeText where the appended part begins, so this
    // must be the image the compile chose: kHyperImage with a database attached, kPlainImage
    // without.
    const std::string& image = hypertext ? kHyperImage : kPlainImage;
    auto contents = core::ReadExeText(file, static_cast<uint32_t>(image.size()), hypertext);
    EXPECT_TRUE(contents);
    // EXPECT_TRUE does not end the function, so an unreadable file has to leave here before the
    // optional is dereferenced.
    if (!contents || contents->docs.empty()) return {};
    return contents->docs[0];
  }

  bool StartsWith(const std::string& path, const std::string& image) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    // The comparison is strict: a file holding the bare viewer with nothing appended does not
    // count as compiled.
    return bytes.size() > image.size() && std::equal(image.begin(), image.end(), bytes.begin());
  }

  // Which field is drawn active on the screen of the last key read.
  int ActiveFieldRow() const {
    const platform::CellBuffer& screen = term_.at_reads().back();
    // 0 means no active field and -1 more than one. Both differ from every row in kFieldRows, so a
    // comparison with an expected row fails in either case.
    int found = 0;
    for (int row : kFieldRows)
      if (screen.at(36, row).attr == kActive) found = found ? -1 : row;
    return found;
  }
};

TEST_F(CompileOneTest, TheFormShowsItsLabelsDefaultsAndHints) {
  term_.Keys({keys::kKeyEsc});
  CompileOneText(con_, viewers_);
  // The first recorded screen is the form waiting for its first key, before any input could change
  // a default.
  const platform::CellBuffer& screen = term_.at_reads().at(0);

  EXPECT_NE(screen.RowText(2).find("* * *  COMPILE  A  TEXT  FILE  * * *"), std::string::npos);
  struct Label {
    int row, col;
    std::string text;
  };
  const Label labels[] = {
      {5, 6, "   Name of EXECUTABLE file : "},    {8, 6, "         Name of TEXT file : "},
      {10, 6, "            Allow Printing : "},   {12, 6, "                Text color : "},
      {14, 6, "          Background color : "},   {16, 6, "Information Bar Text color : "},
      {18, 4, "Information Background color : "}, {21, 1, "Name of compiled HYPERTEXT file : "},
  };
  for (const Label& label : labels) {
    const int len = static_cast<int>(label.text.size());
    EXPECT_EQ(screen.Text(label.col, label.row, len), label.text) << "row " << label.row;
    // For row 21 this is 1 + 34 - 1 = 34, and for row 18 it is 4 + 31 - 1 = 34: the labels end
    // together and leave column 35 blank.
    EXPECT_EQ(label.col + len - 1, 34) << "row " << label.row;
    EXPECT_EQ(screen.at(label.col + 3, label.row).attr, Attr(platform::kYellow, platform::kBlack));
    EXPECT_EQ(screen.at(35, label.row).ch, ' ');
  }

  // Defaults; the first field is active, the others in the form's own colours.
  EXPECT_EQ(screen.at(36, 5).attr, kActive);
  EXPECT_EQ(screen.Text(36, 5, 44), std::string(44, ' '));
  EXPECT_EQ(screen.at(36, 8).attr, kInactive);
  EXPECT_EQ(screen.Text(36, 10, 1), "Y");
  EXPECT_EQ(screen.Text(36, 12, 2), "14");
  EXPECT_EQ(screen.Text(36, 14, 1), "1");
  // A one-digit number stands at the left of its two-wide field with a blank behind it.
  EXPECT_EQ(screen.Text(36, 16, 2), "0 ");
  EXPECT_EQ(screen.Text(36, 18, 1), "7");
  // Columns 79 and 80 pin the field's width: 36 + 43 is its last cell, and the next one already
  // has the form's own colours.
  EXPECT_EQ(screen.at(36 + 43, 21).attr, kInactive);
  EXPECT_EQ(screen.at(36 + 44, 21).attr, Attr(platform::kYellow, platform::kBlack));

  EXPECT_EQ(screen.Text(1, 25, 10), "F1 - Help ");
  EXPECT_EQ(screen.at(1, 25).attr, Attr(platform::kYellow, platform::kRed));
  EXPECT_NE(screen.RowText(25).find("<ENTER> or MOUSE to move.  F10 or MOUSE right button to continue."),
            std::string::npos);
  EXPECT_EQ(term_.keys_left(), 0u);
  EXPECT_TRUE(Entries() == std::vector<std::string>{"doc.txt"});
}

TEST_F(CompileOneTest, TheFieldsFormOneRing) {
  struct Case {
    std::vector<int> keys;
    int row;
  };
  // Eight steps through eight fields lead back to the first, row 5, while a single Up from there
  // wraps to row 21.
  const std::vector<int> eight_downs(8, keys::kKeyDown);
  const Case cases[] = {
      {{}, 5},
      {{keys::kKeyEnter}, 8},
      {{keys::kKeyTab}, 8},
      {{keys::kKeyDown, keys::kKeyDown}, 10},
      {{keys::kKeyUp}, 21},
      {{keys::kKeyShiftTab}, 21},
      {{keys::kKeyUp, keys::kKeyUp}, 18},
      {eight_downs, 5},
      {{keys::kKeyUp, keys::kKeyDown}, 5},
      {{keys::kKeyUp, keys::kKeyEnter}, 5},
  };
  for (const Case& c : cases) {
    for (int key : c.keys) term_.Keys({key});
    // Esc is read after the moves have been drawn, so the last recorded screen shows where they
    // led. It also ends the run, and the next case starts from a fresh form.
    term_.Keys({keys::kKeyEsc});
    CompileOneText(con_, viewers_);
    EXPECT_EQ(ActiveFieldRow(), c.row) << "after " << c.keys.size() << " keys";
  }
}

TEST_F(CompileOneTest, F1ExplainsTheNameAndPrintFieldsOnRow23) {
  struct Case {
    std::vector<int> to_field;
    int row;
    // The executable field is empty, so its first cell shows a blank.
    std::string value;  // the field's value, which the key that closes the note must not reach
    std::string note;
  };
  const Case cases[] = {
      {{}, 5, " ", "The extension .EXE will be added automatically."},
      {{keys::kKeyDown, keys::kKeyDown}, 10, "Y", "Enter Y if the reader is allowed to print the Text file."},
  };
  for (const Case& c : cases) {
    for (int key : c.to_field) term_.Keys({key});
    // F1 opens the note, q closes it and Esc leaves the form.
    term_.Keys({keys::kKeyF1, 'q', keys::kKeyEsc});
    // Screens of the earlier case are still in the list, so this case's first one is at this
    // index.
    const size_t first = term_.at_reads().size();
    CompileOneText(con_, viewers_);
    const auto& reads = term_.at_reads();
    // One read for each move and three for F1, q and Esc: the second case makes 2 + 3 = 5. One
    // more or less would mean that the note did not wait for exactly one key.
    ASSERT_EQ(reads.size(), first + c.to_field.size() + 3);
    // The read before the last is the one q answered, with the note still standing.
    const platform::CellBuffer& note = reads[reads.size() - 2];
    EXPECT_EQ(note.Text(2, 23, static_cast<int>(c.note.size())), c.note);
    EXPECT_EQ(note.at(2, 23).attr, Attr(platform::kYellow, platform::kBlue));
    EXPECT_EQ(platform::Background(note.at(1, 23).attr), platform::kBlack);
    EXPECT_EQ(platform::Background(note.at(79, 23).attr), platform::kBlack);
    const platform::CellBuffer& after = reads.back();
    // Row 23 must look as it did when the form opened, so the note leaves nothing behind.
    EXPECT_EQ(after.RowText(23), reads[first].RowText(23));
    EXPECT_EQ(after.Text(36, c.row, 1), c.value);
  }
}

TEST_F(CompileOneTest, F1OnAColourFieldShowsTheColourChart) {
  // Fields 3 to 6 are the four colour fields, and as many Downs from field 0 reach each of them.
  for (int field = 3; field <= 6; ++field) {
    for (int i = 0; i < field; ++i) term_.Keys({keys::kKeyDown});
    term_.Keys({keys::kKeyF1, 'q', keys::kKeyEsc});
    const size_t first = term_.at_reads().size();
    CompileOneText(con_, viewers_);
    const auto& reads = term_.at_reads();
    bool chart = false;
    // Starting at first keeps a chart recorded in an earlier round from passing this one.
    for (size_t i = first; i < reads.size(); ++i)
      chart = chart || (reads[i].RowText(5).find("Background") != std::string::npos &&
                        reads[i].RowText(22).find("White") != std::string::npos);
    EXPECT_TRUE(chart) << "field " << field;
    // The chart covers the form while it stands; this row shows that the form was put back
    // afterwards.
    EXPECT_EQ(reads.back().RowText(12), reads[first].RowText(12)) << "field " << field;
    EXPECT_EQ(term_.keys_left(), 0u);
  }
}

TEST_F(CompileOneTest, F1InTheTextNameFieldThenEscInThePickerLeavesItEmpty) {
  term_.Keys({keys::kKeyEnter});
  term_.Type("doc.txt");
  // Esc in the picker empties the field although doc.txt had been typed into it, so the F10
  // further down finds an executable name but no text name.
  term_.Keys({keys::kKeyF1, keys::kKeyEsc});
  // ExeName alone is no compile: the pick ends without a word.
  term_.Keys({keys::kKeyUp});
  term_.Type("REPORT");
  term_.Keys({keys::kKeyF10});
  EXPECT_NO_THROW(CompileOneText(con_, viewers_));
  // The last read was answered by F10 with the cursor in the executable field, so the text field
  // is seen here as the picker left it.
  EXPECT_EQ(term_.at_reads().back().Text(36, 8, 44), std::string(44, ' '));
  EXPECT_EQ(term_.keys_left(), 0u);
  EXPECT_TRUE(Entries() == std::vector<std::string>{"doc.txt"});
}

TEST_F(CompileOneTest, F1InTheHyperTextFieldThenEscInThePickerCompilesWithoutIt) {
  WriteFile("HELPDB.hyp", HyperTextFile(100));
  term_.Type("REPORT");
  term_.Keys({keys::kKeyEnter});
  term_.Type("doc.txt");
  // Six Downs lead from the text field, number 1, to the HyperText field, number 7.
  for (int i = 0; i < 6; ++i) term_.Keys({keys::kKeyDown});
  term_.Type("HELPDB");
  // Esc in the picker clears HELPDB, F10 accepts the form and Enter closes the result window. The
  // plain viewer is then expected even though HELPDB.hyp exists.
  term_.Keys({keys::kKeyF1, keys::kKeyEsc, keys::kKeyF10, keys::kKeyEnter});
  CompileOneText(con_, viewers_);
  EXPECT_TRUE(StartsWith("REPORT.EXE", kPlainImage));
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(CompileOneTest, APickedPathLongerThanTheFieldIsCompiledWhole) {
  const std::string deep = dir_ + "/a-directory-with-a-name-long-enough-to-overflow";
  fs::create_directory(deep);
  fs::current_path(deep);
  WriteFile("guide.txt", "Picked, not typed.\r\n");
  // The 10 is the length of "/guide.txt". The picked path must exceed the 44 columns of the field,
  // or the test would prove nothing.
  ASSERT_GT(deep.size() + 10, 44u);

  term_.Keys({keys::kKeyEnter, keys::kKeyF1});
  term_.Keys({keys::kKeyDown, keys::kKeyEnter});  // past "..", onto guide.txt
  // Up leads from the text field back to the executable field, which is still empty.
  term_.Keys({keys::kKeyUp});
  term_.Type("GUIDE");
  term_.Keys({keys::kKeyF10, keys::kKeyEnter});
  CompileOneText(con_, viewers_);
  // The last read belongs to the result window, so the form stands one before it. The field shows
  // only the first 44 characters, yet the compile succeeds, which a path cut to that length could
  // not do.
  EXPECT_EQ(term_.at_reads().at(term_.at_reads().size() - 2).Text(36, 8, 44), deep.substr(0, 44));
  EXPECT_TRUE(StartsWith("GUIDE.EXE", kPlainImage));
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(CompileOneTest, EscOrAMissingNameEndsThePickSilently) {
  // The scripts cover Esc, both ways of accepting an empty form, each name without the other, Esc
  // with both names typed, and an executable name of two blanks, which trimming makes empty.
  const std::vector<std::vector<int>> scripts = {
      {keys::kKeyEsc},
      {keys::kKeyF10},
      {keys::kMouseRightButton},
      {'R', 'E', 'P', keys::kKeyF10},
      {keys::kKeyEnter, 'd', 'o', 'c', '.', 't', 'x', 't', keys::kKeyF10},
      {'R', 'E', 'P', keys::kKeyEnter, 'd', 'o', 'c', '.', 't', 'x', 't', keys::kKeyEsc},
      {' ', ' ', keys::kKeyEnter, 'd', 'o', 'c', keys::kKeyF10},
  };
  for (const auto& script : scripts) {
    for (int key : script) term_.Keys({key});
    // Any message would wait for a key the script does not have.
    EXPECT_NO_THROW(CompileOneText(con_, viewers_)) << "script of " << script.size() << " keys";
    EXPECT_EQ(term_.keys_left(), 0u);
  }
  EXPECT_TRUE(Entries() == std::vector<std::string>{"doc.txt"});
}

TEST_F(CompileOneTest, EachFailedCheckIsReportedAndNothingIsWritten) {
  // One character over the limit of 80.
  WriteFile("long.txt", std::string(81, 'x') + "\r\n");
  std::string many;
  // 791 lines are one more than the 790 allowed.
  for (int i = 0; i < 791; ++i) many += "line\r\n";
  WriteFile("many.txt", many);
  // One byte over the 64000 that a database may have.
  WriteFile("big.hyp", HyperTextFile(64001));
  WriteFile("short.hyp", HyperTextFile(26));
  WriteFile("plain.hyp", std::string(40, 'p'));
  // The explicit length of 5 keeps the zero byte at the end of the literal, which the constructor
  // from a plain C string would drop.
  WriteFile("wrong.hyp", std::string("\x04H\x04P\0", 5) + std::string(30, 'x'));
  WriteFile("over.hyp", "\xffH\x04P" + std::string(30, 'x'));  // a length byte past the 26 characters
  WriteFile("cut.hyp", HyperTextFile(300).substr(0, 200));     // its index said to start at 300

  struct Case {
    std::string exe, text, hypertext, message;
    int field_row;  // where the cursor is when the form comes back
  };
  // Messages give the HyperText name with its final extension, so "short.hyp" is reported as
  // short.HYP, while the form must come back with the name as it was typed.
  const Case cases[] = {
      {"RE*", "doc.txt", "", "Wild cards are not supported.", 5},
      {"REPORT", "do?.txt", "", "Wild cards are not supported.", 8},
      {"nodir/REPORT", "doc.txt", "", "Illegal file name nodir/REPORT", 5},
      {"RE*", "missing.txt", "", "Wild cards are not supported.", 5},  // the executable name comes first
      {"REPORT", "missing.txt", "", "The file missing.txt was not found.", 8},
      {"REPORT", "long.txt", "", "A line in long.txt is longer than 80 characters.", 8},
      {"REPORT", "many.txt", "", "many.txt is longer than 790 lines.", 8},
      {"REPORT", "doc.txt", "help*", "Wild cards are not supported.", 21},
      {"REPORT", "doc.txt", "nohelp", "HyperText File nohelp.HYP was not found", 21},
      {"REPORT", "doc.txt", "big", "big.HYP is too large to be appended.", 21},
      {"REPORT", "doc.txt", "short.hyp", "short.HYP is not a compiled HyperText file.", 21},
      {"REPORT", "doc.txt", "plain", "plain.HYP is not a compiled HyperText file.", 21},
      {"REPORT", "doc.txt", "wrong", "wrong.HYP is not a compiled HyperText file.", 21},
      {"REPORT", "doc.txt", "over", "over.HYP is not a compiled HyperText file.", 21},
      {"REPORT", "doc.txt", "cut", "cut.HYP is a damaged Hypertext file.", 21},
  };
  // Taken after the test files are in place, so a difference later can only come from a compile
  // that was refused.
  const std::vector<std::string> before = Entries();
  for (const Case& c : cases) {
    Fill({c.exe, c.text, "", "", "", "", "", c.hypertext});
    // Enter closes the error box and Esc abandons the form that comes back, which makes the box
    // the last screen but one.
    term_.Keys({keys::kKeyEnter, keys::kKeyEsc});
    CompileOneText(con_, viewers_);
    const std::vector<platform::CellBuffer>& reads = term_.at_reads();
    const platform::CellBuffer& box = reads.at(reads.size() - 2);
    EXPECT_NE(box.RowText(19).find(c.message), std::string::npos) << box.RowText(19);
    EXPECT_EQ(box.at(1, 18).attr, Attr(platform::kYellow, platform::kRed));
    // The form is back as typed, the cursor in the field that was refused.
    EXPECT_EQ(reads.back().Text(36, 5, static_cast<int>(c.exe.size())), c.exe);
    EXPECT_EQ(reads.back().Text(36, 8, static_cast<int>(c.text.size())), c.text);
    EXPECT_EQ(reads.back().Text(36, 21, static_cast<int>(c.hypertext.size())), c.hypertext);
    EXPECT_EQ(ActiveFieldRow(), c.field_row) << c.message;
    EXPECT_EQ(term_.keys_left(), 0u);
    EXPECT_EQ(Entries(), before) << c.message;
  }
}

TEST_F(CompileOneTest, TheExecutableNameTakesTheExtensionExe) {
  fs::create_directory("docs");
  // REPORT.EXE exists beforehand, so the first case also shows that an older file is replaced.
  WriteFile("REPORT.EXE", "an older executable text file");
  struct Case {
    std::string typed, written;
  };
  // An extension already typed is replaced and not added to: REPORT.TXT gives REPORT.EXE, and a
  // trailing dot does not become two.
  const Case cases[] = {
      {"REPORT.TXT", "REPORT.EXE"}, {"docs/GUIDE", "docs/GUIDE.EXE"},
      {"notes.", "notes.EXE"},      {"manual.exe", "manual.EXE"},
      {"old", "old.exe"},  // an existing file of the name in other capitals is the one replaced
  };
  WriteFile("old.exe", "an older executable text file");
  for (const Case& c : cases) {
    Fill({c.typed, "doc.txt"});
    term_.Keys({keys::kKeyEnter});
    CompileOneText(con_, viewers_);
    EXPECT_TRUE(StartsWith(c.written, kPlainImage)) << c.written;
    EXPECT_TRUE(core::CheckIntegrity(c.written)) << c.written;
  }
  EXPECT_EQ(term_.keys_left(), 0u);
  EXPECT_FALSE(fs::exists("REPORT.TXT"));  // the name check leaves no probe file behind
}

TEST_F(CompileOneTest, TheHyperTextNameTakesTheExtensionHypFoundInAnyCase) {
  const std::string database = HyperTextFile(500);
  WriteFile("HELPDB.hyp", database);
  // Each spelling must lead to HELPDB.hyp: without an extension, with another one, exactly as on
  // disk, and in other capitals.
  for (const std::string typed : {"HELPDB", "HELPDB.TXT", "HELPDB.hyp", "helpdb.HYP"}) {
    // Without this a failed compile could pass on the file that the previous spelling left.
    fs::remove("REPORT.EXE");
    Fill({"REPORT", "doc.txt", "", "", "", "", "", typed});
    term_.Keys({keys::kKeyEnter});
    CompileOneText(con_, viewers_);
    ASSERT_TRUE(StartsWith("REPORT.EXE", kHyperImage)) << typed;
    const std::vector<uint8_t> bytes = ReadFileBytes("REPORT.EXE");
    const core::DocEntry entry = EntryOf("REPORT.EXE", true);
    // The database follows directly on the document's text, at offset + length, and is compared
    // over its full length.
    EXPECT_EQ(std::string(bytes.begin() + entry.offset + entry.length, bytes.end()).substr(0, database.size()),
              database);
  }
}

TEST_F(CompileOneTest, AHyperTextFileOfExactly64000BytesIsAppendedWhole) {
  // The largest size accepted; the table of failed checks has its neighbour, 64001.
  const std::string database = HyperTextFile(64000);
  WriteFile("limit.hyp", database);
  Fill({"REPORT", "doc.txt", "", "", "", "", "", "limit"});
  term_.Keys({keys::kKeyEnter});
  CompileOneText(con_, viewers_);
  const std::vector<uint8_t> bytes = ReadFileBytes("REPORT.EXE");
  const core::DocEntry entry = EntryOf("REPORT.EXE", true);
  // Beyond the document come the 64000 bytes of the database and five more. Asserted, because the
  // comparison below reads at positions that rest on this size.
  ASSERT_EQ(bytes.size(), entry.offset + entry.length + 64000 + 5);
  EXPECT_EQ(std::string(bytes.begin() + entry.offset + entry.length, bytes.end()).substr(0, database.size()), database);
  EXPECT_TRUE(core::CheckIntegrity("REPORT.EXE"));
}

TEST_F(CompileOneTest, OnlyYAllowsPrinting) {
  struct Case {
    std::string typed;
    int flag;
  };
  // The empty value leaves the default Y in place, whereas Backspace really empties the field, so
  // the first gives 1 and the last 0. A small y counts as Y.
  const Case cases[] = {{"", 1}, {"Y", 1}, {"y", 1}, {"N", 0}, {"n", 0}, {"x", 0}, {" ", 0}, {"\x7f", 0}};
  for (const Case& c : cases) {
    Fill({"REPORT", "doc.txt", c.typed});
    term_.Keys({keys::kKeyEnter});
    CompileOneText(con_, viewers_);
    EXPECT_EQ(EntryOf("REPORT.EXE").print_flag, c.flag) << "typed '" << c.typed << "'";
  }
}

TEST_F(CompileOneTest, TheColoursGoIntoTheDocEntry) {
  struct Case {
    std::array<std::string, 4> typed;
    std::array<int, 4> colors;
  };
  // In order: text, background, bar text, bar background. An empty string keeps the form's
  // default, so the third case mixes typed 5 and 9 with the defaults 1 and 7.
  const Case cases[] = {
      {{"", "", "", ""}, {14, 1, 0, 7}},
      {{"12", "3", "15", "0"}, {12, 3, 15, 0}},
      {{"5", "", "9", ""}, {5, 1, 9, 7}},
      // A field emptied with Backspace compiles as colour 0.
      {{"\x7f\x7f", "\x7f", "", "\x7f"}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Fill({"REPORT", "doc.txt", "", c.typed[0], c.typed[1], c.typed[2], c.typed[3]});
    term_.Keys({keys::kKeyEnter});
    CompileOneText(con_, viewers_);
    const core::DocEntry entry = EntryOf("REPORT.EXE");
    EXPECT_EQ(entry.colors.text, c.colors[0]);
    EXPECT_EQ(entry.colors.background, c.colors[1]);
    EXPECT_EQ(entry.colors.bar_text, c.colors[2]);
    EXPECT_EQ(entry.colors.bar_background, c.colors[3]);
  }
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(CompileOneTest, AColourOutOfRangeKeepsTheCursorInItsField) {
  // 16 is no text colour: the form refuses to leave the field until it holds 0 to 15.
  term_.Keys({keys::kKeyDown, keys::kKeyDown, keys::kKeyDown});
  term_.Type("16");
  // Down must not leave the field while it holds 16, and Esc must still abandon the form although
  // the value is out of range.
  term_.Keys({keys::kKeyDown, 'x', keys::kKeyEsc});
  CompileOneText(con_, viewers_);
  EXPECT_EQ(ActiveFieldRow(), 12);
}

TEST_F(CompileOneTest, TheProgressScreenStandsWhileTheFileIsWrittenAndTheResultUntilAKey) {
  Fill({"REPORT", "doc.txt"});
  term_.Keys({keys::kKeyEnter});
  std::vector<platform::CellBuffer> presented;
  std::vector<bool> cursor_shown;
  // The progress screen waits for no key and so never appears in at_reads; it can only be caught
  // as it is presented.
  term_.set_on_present([&](const platform::CellBuffer& cells) {
    presented.push_back(cells);
    // Pushed together with the cells, so one index serves both lists.
    cursor_shown.push_back(term_.cursor().visible);
  });
  CompileOneText(con_, viewers_);
  ASSERT_TRUE(fs::exists("REPORT.EXE"));

  // The progress screen is presented, with the cursor hidden, before the file exists.
  const auto progress = std::find_if(presented.begin(), presented.end(), [](const platform::CellBuffer& cells) {
    return cells.Text(26, 11, 30) == "Compiling File. Please wait...";
  });
  // Asserted, since the lines below dereference the iterator.
  ASSERT_NE(progress, presented.end());
  EXPECT_NE(progress->RowText(2).find("* * *  COMPILING  A  FILE  * * *"), std::string::npos);
  // Corners at column 1 of row 10 and column 80 of row 12: the window is three rows high and as
  // wide as the screen.
  EXPECT_EQ(progress->at(1, 10).ch, 201);
  EXPECT_EQ(progress->at(80, 12).ch, 188);
  EXPECT_EQ(progress->at(1, 10).attr, Attr(platform::kYellow, platform::kRed));
  EXPECT_EQ(progress->at(26, 11).attr, Attr(platform::kYellow, platform::kRed));
  EXPECT_FALSE(cursor_shown[static_cast<size_t>(progress - presented.begin())]);
  EXPECT_EQ(progress->at(40, 15).ch, 178);

  // Then the result stands in the same window until a key.
  const platform::CellBuffer& result = term_.at_reads().back();
  EXPECT_NE(result.RowText(11).find("REPORT.EXE written: 1 document, 1 KB"), std::string::npos);
  EXPECT_EQ(result.RowText(11).find("Please wait"), std::string::npos);
  EXPECT_EQ(result.at(1, 10).ch, 201);

  // Afterwards the window is gone and the cursor is back.
  EXPECT_EQ(con_.screen().at(26, 11).ch, 178);
  EXPECT_TRUE(con_.cursor().visible);
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(CompileOneTest, AnUnsealedProgramIsReportedInsteadOfABrokenFile) {
  Fill({"REPORT", "doc.txt"});
  // One Enter closes the error box. Had the form come back it would have asked for another key, so
  // this script also shows that the loop ended.
  term_.Keys({keys::kKeyEnter});  // the program's fault, not the form's: the pick ends
  CompileOneText(con_, ViewerSource{program_, 0, 0});
  EXPECT_NE(term_.at_reads().back().RowText(19).find("The viewer program is missing from scv."), std::string::npos);
  EXPECT_FALSE(fs::exists("REPORT.EXE"));
  EXPECT_EQ(term_.keys_left(), 0u);
}

TEST_F(CompileOneTest, TheButtonCheckAsksBeforeCompilingAndNoBringsTheFormBack) {
  // Four buttons for four entries: |button| matches BUTTON in other capitals, |Buton| matches
  // nothing, and |Tune| and |Run| lead to entries whose music file and program cannot be found.
  // With UNUSED, which no button reaches, that makes four warnings.
  WriteFile("guide.txt", "A guide.\r\nSee the |button|.\r\nA typo: |Buton|.\r\n|Tune|\r\n|Run|\r\n");
  WriteFile("guide.hys",
            "BUTTON\r\n What it does.\r\n\r\nUNUSED\r\n Never asked for.\r\n\r\n"
            "TUNE\r\n #Ptune\r\n\r\nRUN\r\n #Zno-such-program\r\n\r\n");
  ASSERT_EQ(core::BuildDatabase("guide.hys", 0, 3, [](const std::string&) {}), core::BuildResult::kBuilt);
  Fill({"GUIDE", "guide.txt", "", "", "", "", "", "guide"});
  // n turns the compile down and Esc leaves the form that comes back.
  term_.Keys({'n', keys::kKeyEsc});
  CompileOneText(con_, viewers_);
  EXPECT_FALSE(fs::exists("GUIDE.EXE"));

  // A reference to the terminal's own list, so after the later runs in this test it shows their
  // screens.
  const std::vector<platform::CellBuffer>& reads = term_.at_reads();
  const platform::CellBuffer& box = reads.at(reads.size() - 2);
  // Each warning in its rows, a long one broken at a blank and indented.
  const std::string found[] = {
      "guide.txt, line 3: |Buton| has no entry",
      "guide.HYP: no button reaches the entry |UNUSED|",
      "guide.HYP: the entry |TUNE| plays tune.MUS, which is not beside guide.HYP",
      "guide.HYP: the entry |RUN| starts no-such-program, which is neither on",
      "  PATH nor beside guide.HYP",
  };
  // Looks for the box's top left corner in column 2. Without a box the search stops at 25, and the
  // check for row 8 fails.
  int top = 1;
  while (top < 25 && box.at(2, top).ch != 201) ++top;
  // The fourth warning takes two rows, which makes five. With frame, title, question and blank
  // rows the box is 11 rows high, leaving 7 above and 7 below on a 25-row screen.
  EXPECT_EQ(top, 8);  // the box of 5 rows of warnings, centred
  EXPECT_EQ(box.at(79, top).attr, Attr(platform::kYellow, platform::kBlue));
  EXPECT_NE(box.RowText(top + 1).find("Before compiling: 4 things a reader would find"), std::string::npos);
  for (size_t i = 0; i < std::size(found); ++i)
    EXPECT_EQ(box.Text(4, top + 3 + static_cast<int>(i), static_cast<int>(found[i].size())), found[i]);
  EXPECT_EQ(box.Text(4, top + 9, 21), "Compile anyway (Y/N)?");
  const platform::CursorState& cursor = term_.cursors_at_reads().at(reads.size() - 2);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, top + 9);
  // The question fills columns 4 to 24, and the cursor waits after one blank.
  EXPECT_EQ(cursor.col, 26);
  // N: the form as typed, the cursor in the text's field.
  EXPECT_EQ(reads.back().Text(36, 5, 5), "GUIDE");
  // The first warning concerns guide.txt and not the database, so the cursor goes to the text
  // field.
  EXPECT_EQ(ActiveFieldRow(), 8);

  // Y compiles all the same; a clean document asks nothing.
  Fill({"GUIDE", "guide.txt", "", "", "", "", "", "guide"});
  // Y answers the question and Enter closes the result window.
  term_.Keys({'Y', keys::kKeyEnter});
  CompileOneText(con_, viewers_);
  EXPECT_TRUE(StartsWith("GUIDE.EXE", kHyperImage));
  EXPECT_NE(term_.at_reads().back().RowText(11).find("GUIDE.EXE written: 1 document, 4 HyperText entries, 1 KB"),
            std::string::npos);
  Fill({"PLAIN", "doc.txt"});
  term_.Keys({keys::kKeyEnter});
  CompileOneText(con_, viewers_);
  EXPECT_TRUE(StartsWith("PLAIN.EXE", kPlainImage));
  EXPECT_EQ(term_.keys_left(), 0u);

  // A document with buttons and no HyperText file: one line, at its first button.
  Fill({"BARE", "guide.txt"});
  term_.Keys({'n', keys::kKeyEsc});
  CompileOneText(con_, viewers_);
  EXPECT_NE(reads.at(reads.size() - 2).RowText(12).find("guide.txt, line 2: the documents hold 4 buttons but no"),
            std::string::npos);
  EXPECT_FALSE(fs::exists("BARE.EXE"));
}

TEST_F(CompileOneTest, ManyWarningsShowTheFirstAndCountTheRest) {
  // Thirty lines with a button that has no entry, and one entry, BUTTON, that no button reaches,
  // give 31 warnings.
  WriteFile("many.txt", testkit::Lines(30, "|Nowhere|"));
  WriteFile("one.hys", "BUTTON\r\n What it does.\r\n\r\n");
  ASSERT_EQ(core::BuildDatabase("one.hys", 0, 3, [](const std::string&) {}), core::BuildResult::kBuilt);
  Fill({"MANY", "many.txt", "", "", "", "", "", "one"});
  term_.Keys({'n', keys::kKeyEsc});
  CompileOneText(con_, viewers_);
  const std::vector<platform::CellBuffer>& reads = term_.at_reads();
  const platform::CellBuffer& box = reads.at(reads.size() - 2);
  // 31 warnings: 13 rows of them, the count of the rest, inside the screen.
  EXPECT_EQ(box.at(2, 3).ch, 201);
  EXPECT_EQ(box.at(2, 22).ch, 200);
  EXPECT_EQ(box.Text(4, 6, 40), "many.txt, line 1: |Nowhere| has no entry");
  // Rows 6 to 18 hold the first 13 warnings, so the next row counts 31 - 13 = 18 more.
  EXPECT_EQ(box.Text(4, 18, 41), "many.txt, line 13: |Nowhere| has no entry");
  EXPECT_EQ(box.Text(4, 19, 44), "... and 18 more (scvc check lists them all).");
  EXPECT_EQ(box.Text(4, 21, 21), "Compile anyway (Y/N)?");
}

TEST_F(CompileOneTest, CompileMemoryWants60000Bytes) {
  EXPECT_FALSE(EnoughCompileMemory(0));
  EXPECT_FALSE(EnoughCompileMemory(59999));
  EXPECT_TRUE(EnoughCompileMemory(60000));
  // A figure of 2 to the power 40 would become 0 if it were cut to 32 bits, so this also guards
  // the width of the parameter.
  EXPECT_TRUE(EnoughCompileMemory(uint64_t{1} << 40));

  services_.largest_free_block = [] { return 60000; };
  EXPECT_TRUE(CheckCompileMemory(con_));
  // No key was read, so success shows no box.
  EXPECT_TRUE(term_.at_reads().empty());
  // Queued only now, for the error box that the second call puts up.
  term_.Keys({keys::kKeyEnter});
  services_.largest_free_block = [] { return 59999; };
  EXPECT_FALSE(CheckCompileMemory(con_));
  EXPECT_NE(term_.at_reads().back().RowText(19).find("Insufficient memory to execute"), std::string::npos);
}

}  // namespace
}  // namespace scv::compile
