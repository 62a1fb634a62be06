// The sealed viewer images at the head of real executable text files, started in a pty of 80 x 25 whose
// output a terminal emulator reads: what a reader sees and the exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "harness/pty_screen.h"
#include "platform/files.h"
#include "testkit/files.h"

namespace {

namespace fs = std::filesystem;
using scv::e2e::PtyKey;
using scv::e2e::PtyScreen;
using scv::testkit::ScratchDir;

// Waits until row `row` holds `text` somewhere.
bool WaitFor(PtyScreen& run, int row, const std::string& text) {
  if (!run.WaitForRow(row, text, 5000)) return false;
  // What follows the awaited text in the same burst belongs to the same screen.
  while (run.Pump(30)) {
  }
  return true;
}

// The exit code, once the program ends; -1 when it does not within the limit.
int Exit(PtyScreen& run) {
  return run.WaitExit(5000).value_or(-1);
}

std::string Numbered(int count) {
  std::string text;
  char line[32];
  for (int n = 1; n <= count; ++n) {
    std::snprintf(line, sizeof line, "Line %03d of the guide\r\n", n);
    text += line;
  }
  return text;
}

struct Doc {
  std::string pick, text;
};

std::string Build(const ScratchDir& dir, const std::string& image_name, const std::vector<Doc>& docs,
                  const std::string& hypertext = "") {
  const std::vector<uint8_t> image = scv::platform::ReadWholeFile(std::string(SCV_BIN_DIR) + "/" + image_name);
  scv::core::ExeTextInput input;
  input.viewer_image = image;
  input.menu.title = "The Three Guides";
  input.menu.title_color = 14;
  input.menu.title_background = 1;
  input.menu.fill_color = 1;
  input.menu.fill_background = 0;
  input.menu.fill_char = 178;
  for (size_t i = 0; i < docs.size(); ++i) {
    scv::core::DocumentSource source;
    source.text_path = dir.Write("doc" + std::to_string(i) + ".txt", docs[i].text);
    source.entry.menu_pick = docs[i].pick;
    source.entry.colors.text = 7;
    source.entry.colors.bar_background = 7;
    input.documents.push_back(source);
  }
  if (!hypertext.empty()) input.hypertext_path = dir.Write("help.hyp", hypertext);
  const std::string out = dir.Path(docs.size() == 1 ? "GUIDE.EXE" : "GUIDES.EXE");
  EXPECT_TRUE(scv::core::WriteExeTextFile(out, input, [](const std::string& m) { ADD_FAILURE() << m; }));
  return out;
}

TEST(ViewerE2E, ReadsScrollsFindsAndQuits) {
  ScratchDir dir;
  PtyScreen run({Build(dir, "scvview-plain", {{"", Numbered(100)}})}, "");
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/100")) << run.RowText(25);
  EXPECT_EQ(run.RowText(1).substr(0, 21), "Line 001 of the guide");
  EXPECT_EQ(run.RowText(24).substr(0, 8), "Line 024");
  EXPECT_NE(run.RowText(25).find("<Q>uit <F>ind <N>ext <G>oto F1-Help"), std::string::npos);

  run.SendKey(PtyKey::kPgDn);
  ASSERT_TRUE(WaitFor(run, 25, "Top= 25/100")) << run.RowText(25);
  EXPECT_EQ(run.RowText(1).substr(0, 8), "Line 025");

  run.SendText("f");
  ASSERT_TRUE(WaitFor(run, 25, "Find : "));
  run.SendText("LINE 060");
  run.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(WaitFor(run, 25, "Top= 60/100")) << run.RowText(25);
  EXPECT_EQ(run.RowText(1).substr(0, 8), "Line 060");

  run.SendText("q");
  EXPECT_EQ(Exit(run), 0);
}

// Ctrl-S and Ctrl-Q are no flow control: the keys after them act and show, and they themselves do
// nothing, in the document and in a prompt's field.
TEST(ViewerE2E, CtrlSAndCtrlQStopNothing) {
  ScratchDir dir;
  PtyScreen run({Build(dir, "scvview-plain", {{"", Numbered(100)}})}, "");
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/100")) << run.RowText(25);
  run.SendRaw("\x13");
  run.SendKey(PtyKey::kPgDn);
  ASSERT_TRUE(WaitFor(run, 25, "Top= 25/100")) << run.RowText(25);
  run.SendText("f");
  ASSERT_TRUE(WaitFor(run, 25, "Find : "));
  run.SendRaw("\x13LINE\x11 060");
  ASSERT_TRUE(WaitFor(run, 25, "Find : LINE 060")) << run.RowText(25);
  run.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(WaitFor(run, 25, "Top= 60/100")) << run.RowText(25);
  run.SendRaw("\x11q");
  EXPECT_EQ(Exit(run), 0);
}

TEST(ViewerE2E, OneChangedByteShowsTheWarningAndEndsWithItsCode) {
  ScratchDir dir;
  const std::string good = Build(dir, "scvview-plain", {{"", Numbered(10)}});
  const std::string bad = dir.Path("BROKEN.EXE");
  fs::copy_file(good, bad);
  fs::permissions(bad, fs::perms::owner_all);
  {
    std::fstream f(bad, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(bad) - 20));
    f.put('\x55');
  }
  PtyScreen run({bad}, "");
  ASSERT_TRUE(WaitFor(run, 10, "BROKEN has failed the self-verification test!!")) << run.RowText(10);
  EXPECT_NE(run.RowText(13).find("Please run your Anti-virus program to check your PC."), std::string::npos);
  run.SendText(" ");
  EXPECT_EQ(Exit(run), 2);  // the code of a failed self-verification
}

TEST(ViewerE2E, ThreeDocumentsShowTheMenu) {
  ScratchDir dir;
  const std::string exe =
      Build(dir, "scvview-plain",
            {{"Installing", Numbered(30)}, {"Using the guide", Numbered(40)}, {"Questions", Numbered(5)}});
  PtyScreen run({exe}, "");
  ASSERT_TRUE(WaitFor(run, 25, "Enter to Choose.  Esc to Quit.")) << run.RowText(25);
  EXPECT_NE(run.RowText(2).find("The Three Guides"), std::string::npos);
  EXPECT_NE(run.RowText(8).find("Installing"), std::string::npos);
  EXPECT_NE(run.RowText(10).find("Questions"), std::string::npos);
  run.SendText("U");
  run.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/40")) << run.RowText(25);
  run.SendKey(PtyKey::kEsc);
  ASSERT_TRUE(WaitFor(run, 25, "Esc to Quit.")) << run.RowText(25);
  run.SendKey(PtyKey::kEsc);
  EXPECT_EQ(Exit(run), 0);
}

TEST(ViewerE2E, HyperTextViewerShowsButtons) {
  ScratchDir dir;
  const std::string exe =
      Build(dir, "scvview-hyper", {{"", "See |Printing| first\r\nx~|y|z\r\n"}}, "any database bytes");
  PtyScreen run({exe}, "");
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/2")) << run.RowText(25);
  EXPECT_NE(run.RowText(25).find("<H>yperT"), std::string::npos);
  EXPECT_EQ(run.RowText(1).substr(0, 21), "See  Printing  first ");
  EXPECT_EQ(run.RowText(2).substr(0, 6), "x|y|z ");
  run.SendText("q");
  EXPECT_EQ(Exit(run), 0);
}

// A HyperText database built from a work file, as the utility makes it.
std::string Database(const ScratchDir& dir, const std::string& work) {
  const std::string path = dir.Write("help.HYS", work);
  EXPECT_EQ(scv::core::BuildDatabase(path, 14, 1, [](const std::string& m) { ADD_FAILURE() << m; }),
            scv::core::BuildResult::kBuilt);
  return dir.Read("help.HYP");
}

std::string Filler(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "Plain line " + std::to_string(n) + "\r\n";
  return text;
}

std::string Screen(const PtyScreen& run) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += run.RowText(row) + "\n";
  return text;
}

// Under a C library that keeps dlopen in libdl (glibc before 2.34) the viewer starts itself once more
// with that library preloaded, noting the preload it was given. That second start puts the reader's
// environment back: a program run from an entry inherits neither the preload nor the note.
TEST(ViewerE2E, TheSecondStartOfAnOlderCLibraryLeavesNoTraceInTheEnvironment) {
  struct Case {
    const char* note;  // what the first start noted of the preload it had
    const char* seen;  // LD_PRELOAD and the note, as the program run from the entry finds them
  };
  for (const Case& c : {Case{"-", "unset|unset"}, Case{"+libc.so.6", "libc.so.6|unset"}}) {
    SCOPED_TRACE(c.note);
    ScratchDir dir;
    dir.WriteScript("env.sh", "printf '%s|%s' \"${LD_PRELOAD-unset}\" \"${SCV_PRELOAD_BEFORE-unset}\" > seen.txt\n");
    const std::string exe =
        Build(dir, "scvview-hyper", {{"", "|Env| runs a program.\r\n"}}, Database(dir, "Env\r\n #Z./env.sh\r\n\r\n"));
    PtyScreen run({exe}, dir.path().string(), {{"LD_PRELOAD", "libdl.so.2"}, {"SCV_PRELOAD_BEFORE", c.note}});
    ASSERT_TRUE(WaitFor(run, 25, "Top= 1/1")) << run.RowText(25);
    run.SendText("h");
    for (int waited = 0; waited < 5000 && !std::filesystem::exists(dir.Path("seen.txt")); waited += 20) run.Pump(20);
    ASSERT_TRUE(run.WaitQuiet(100, 3000));
    EXPECT_EQ(dir.Read("seen.txt"), c.seen);
    run.SendText("q");
    EXPECT_EQ(Exit(run), 0);
  }
}

TEST(ViewerE2E, HyperTextButtonsOpenTheirEntries) {
  ScratchDir dir;
  dir.WriteScript("demo.sh", "printf '\\033[2J\\033[Hthe program draws over everything'\necho \"$@\" > ran.txt\n");
  const std::string work =
      "Printing\r\n The printer prints.\r\n\r\n"
      "Colours\r\n Sixteen of them.\r\n\r\n"
      "Demo\r\n #Z./demo.sh,one,two\r\n\r\n";
  // Screen 1 (lines 1-24): one button. Screen 2 (25-48): five buttons, two of them the same word.
  // Screen 3 (49-72): one button without an entry.
  const std::string text = "Welcome. See |Printing| first.\r\n" + Filler(2, 24) + "Use |Colours| well.\r\n" +
                           "Or |printing| here.\r\n|Printing| again.\r\nMore |Colours|.\r\n|Demo| runs a program.\r\n" +
                           Filler(30, 48) + "A |Stapler| has no entry.\r\n" + Filler(50, 72);
  const std::string exe = Build(dir, "scvview-hyper", {{"", text}}, Database(dir, work));
  PtyScreen run({exe}, dir.path().string());
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/72")) << run.RowText(25);
  const std::string first = Screen(run);

  // One button: straight to its entry, and back.
  run.SendText("h");
  ASSERT_TRUE(WaitFor(run, 12, "The printer prints.")) << Screen(run);
  EXPECT_EQ(run.FgAt(40, 12), 14);
  EXPECT_EQ(run.BgAt(40, 12), 1);
  run.SendText(" ");
  ASSERT_TRUE(run.WaitQuiet(100, 2000));
  EXPECT_EQ(Screen(run), first);

  // Several: the list without repeats; it comes back on the word chosen.
  run.SendKey(PtyKey::kPgDn);
  ASSERT_TRUE(WaitFor(run, 25, "Top= 25/72"));
  const std::string second = Screen(run);
  run.SendText("h");
  ASSERT_TRUE(WaitFor(run, 8, "Colours"));
  EXPECT_NE(run.RowText(9).find("printing"), std::string::npos);
  EXPECT_NE(run.RowText(10).find("Printing"), std::string::npos);
  EXPECT_NE(run.RowText(11).find("Demo"), std::string::npos);
  EXPECT_EQ(run.RowText(12).find("Colours"), std::string::npos) << "each word once";
  run.SendKey(PtyKey::kDown);
  run.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(WaitFor(run, 12, "The printer prints.")) << Screen(run);
  run.SendText(" ");
  ASSERT_TRUE(WaitFor(run, 9, "\u25ba  printing")) << Screen(run);

  // A command entry runs its program; the list and then the document come back whole.
  run.SendKey(PtyKey::kDown);
  run.SendKey(PtyKey::kDown);
  run.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(WaitFor(run, 11, "\u25ba  Demo")) << Screen(run);
  EXPECT_EQ(dir.Read("ran.txt"), "one,two\n");
  EXPECT_EQ(Screen(run).find("the program draws"), std::string::npos);
  run.SendKey(PtyKey::kEsc);
  ASSERT_TRUE(run.WaitQuiet(250, 3000));  // a lone Esc is decided after the escape wait (100 ms)
  EXPECT_EQ(Screen(run), second);

  // A word without an entry.
  run.SendText("g");
  ASSERT_TRUE(WaitFor(run, 25, "Line # "));
  run.SendText("49");
  run.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(WaitFor(run, 25, "Top= 49/72"));
  const std::string third = Screen(run);
  run.SendText("h");
  ASSERT_TRUE(WaitFor(run, 19, "That word is not defined."));
  run.SendText(" ");
  ASSERT_TRUE(run.WaitQuiet(100, 2000));
  EXPECT_EQ(Screen(run), third);
  run.SendText("q");
  EXPECT_EQ(Exit(run), 0);
}

TEST(ViewerE2E, ADamagedHyperTextBlockIsRefused) {
  ScratchDir dir;
  std::string block = Database(dir, "Printing\r\n The printer prints.\r\n\r\n");
  block[4] = '\xdd';  // 1501 entries
  block[5] = '\x05';
  const std::string exe = Build(dir, "scvview-hyper", {{"", "See |Printing| first.\r\n"}}, block);
  PtyScreen run({exe}, "");
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/1"));
  run.SendText("h");
  ASSERT_TRUE(WaitFor(run, 19, "The HyperText of this file is damaged and cannot be shown."));
  run.SendText(" ");
  ASSERT_TRUE(WaitFor(run, 1, "See  Printing  first."));
  run.SendText("q");
  EXPECT_EQ(Exit(run), 0);
}

}  // namespace

namespace {

// Ctrl-C and Ctrl-\ are the break key: the exit report, a key, exit code 1, the terminal given back.
// The wheel scrolls the document as the mouse moving does.
TEST(ViewerE2E, CtrlCAndCtrlBackslashAreTheBreakKey) {
  ScratchDir dir;
  const std::string exe = Build(dir, "scvview-plain", {{"", Numbered(100)}});
  for (const char* key : {"\x03", "\x1c"}) {
    PtyScreen run({exe}, "");
    ASSERT_TRUE(WaitFor(run, 25, "Top= 1/100")) << run.RowText(25);
    run.SendRaw("\x1b[<65;10;10M\x1b[<65;10;10M");  // the wheel, twice down
    ASSERT_TRUE(WaitFor(run, 25, "Top= 3/100")) << run.RowText(25);
    run.SendRaw(key);
    ASSERT_TRUE(run.WaitForText("BREAK KEY PRESSED", 5000)) << run.ScreenText();
    EXPECT_NE(run.RowText(11).find("ABNORMAL EXIT"), std::string::npos) << run.ScreenText();
    run.SendText(" ");
    EXPECT_EQ(Exit(run), 1) << int{key[0]};
    EXPECT_FALSE(run.AltScreen());
    EXPECT_EQ(run.MouseMode(), 0);
  }
}

// An end raised where a window is open (the help box): the window closes before the report is drawn,
// so that the report stands over the document.
TEST(ViewerE2E, TheBreakKeyInAWindowIsReportedOverTheDocument) {
  ScratchDir dir;
  PtyScreen run({Build(dir, "scvview-plain", {{"", Numbered(100)}})}, "");
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/100")) << run.RowText(25);
  run.SendKey(PtyKey::kF1);
  ASSERT_TRUE(WaitFor(run, 8, "Quit")) << run.ScreenText();
  run.SendRaw("\x03");
  ASSERT_TRUE(run.WaitForText("BREAK KEY PRESSED", 5000)) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet(100, 2000));
  EXPECT_EQ(run.RowText(8).substr(0, 21), "Line 008 of the guide") << run.ScreenText();
  EXPECT_EQ(run.RowText(16).substr(0, 21), "Line 016 of the guide") << run.ScreenText();
  run.SendText(" ");
  EXPECT_EQ(Exit(run), 1);
}

// A command entry (chosen from the pick list) whose program takes the viewer's directory away: coming
// back to it fails, which the exit report shows (error 2) over the document once the viewer has the
// terminal again.
TEST(ViewerE2E, AFailureAfterACommandEntryEndsThroughTheReport) {
  ScratchDir dir;
  dir.WriteScript("gone.sh", "cd .. && rmdir work\n");
  std::filesystem::create_directory(dir.path() / "work");
  const std::string work =
      "Printing\r\n The printer prints.\r\n\r\n"
      "Gone\r\n #Z../gone.sh\r\n\r\n";
  const std::string exe =
      Build(dir, "scvview-hyper", {{"", "See |Printing| first.\r\n|Gone| is a program.\r\n" + Filler(3, 30)}},
            Database(dir, work));
  PtyScreen run({exe}, (dir.path() / "work").string());
  ASSERT_TRUE(WaitFor(run, 25, "Top= 1/30")) << run.RowText(25);
  run.SendText("h");
  ASSERT_TRUE(WaitFor(run, 9, "Gone")) << run.ScreenText();
  run.SendKey(PtyKey::kDown);
  run.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(run.WaitForText("Error: 2, File not found", 5000)) << run.ScreenText();
  EXPECT_NE(run.RowText(12).find("Critical Error #0002"), std::string::npos) << run.ScreenText();
  ASSERT_TRUE(run.WaitQuiet(100, 2000));
  EXPECT_EQ(run.RowText(8).substr(0, 13), "Plain line 8 ") << run.ScreenText();
  run.SendText(" ");
  EXPECT_EQ(Exit(run), 1);
  EXPECT_FALSE(run.AltScreen());
}

#if SCV_NOEXCEPT_IMAGE
// The shipped images have no exceptions: a failure, or the break key, ends the program where it is
// raised. The sanitizer build makes that path once more, checked (scvview-hyper-noexcept): the break key
// in a window and a failure after a command entry each end through the report, the terminal given back.
TEST(ViewerE2E, TheEndingsWithoutExceptionsAreClean) {
  ScratchDir dir;
  dir.WriteScript("gone.sh", "cd .. && rmdir work\n");
  std::filesystem::create_directory(dir.path() / "work");
  const std::string work = "Gone\r\n #Z../gone.sh\r\n\r\n";
  const std::string exe =
      Build(dir, "scvview-hyper-noexcept", {{"", "|Gone| is a program.\r\n" + Filler(3, 30)}}, Database(dir, work));
  {
    PtyScreen run({exe}, (dir.path() / "work").string());
    ASSERT_TRUE(WaitFor(run, 25, "Top= 1/29")) << run.RowText(25);
    run.SendKey(PtyKey::kF1);
    ASSERT_TRUE(WaitFor(run, 8, "Quit")) << run.ScreenText();
    run.SendRaw("\x03");
    ASSERT_TRUE(run.WaitForText("BREAK KEY PRESSED", 5000)) << run.ScreenText();
    run.SendText(" ");
    EXPECT_EQ(Exit(run), 1);
    EXPECT_FALSE(run.AltScreen());
  }
  {
    PtyScreen run({exe}, (dir.path() / "work").string());
    ASSERT_TRUE(WaitFor(run, 25, "Top= 1/29")) << run.RowText(25);
    run.SendText("h");  // the one button on the screen opens at once
    ASSERT_TRUE(run.WaitForText("Error: 2, File not found", 5000)) << run.ScreenText();
    run.SendText(" ");
    EXPECT_EQ(Exit(run), 1);
    EXPECT_FALSE(run.AltScreen());
  }
}
#endif

// A terminal without cursor addressing is refused, named, with the exit code for no terminal.
TEST(ViewerE2E, ADumbTerminalIsRefusedByName) {
  ScratchDir dir;
  PtyScreen run({Build(dir, "scvview-plain", {{"", Numbered(3)}})}, "", {{"TERM", "dumb"}});
  EXPECT_EQ(Exit(run), 5);
  EXPECT_NE(run.ScreenText().find("\"dumb\""), std::string::npos) << run.ScreenText();
}

}  // namespace
