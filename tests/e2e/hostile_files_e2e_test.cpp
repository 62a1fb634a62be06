// scv on a real pseudo-terminal against what a careless or hostile user hands it: pipes and devices named
// as documents, directories where files belong, names that can only name a directory, a directory that
// takes no new file, read-only files, a compile, a started file or the editor's unsaved text ended by
// a signal or a closing terminal, a terminal made too small while a started file runs, and names and
// documents in UTF-8.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/pty_screen.h"
#include "testkit/files.h"

namespace scv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kWait = 8000;
const std::string kScv = std::string(SCV_BIN_DIR) + "/scv";
constexpr char kMenuNotice[] = "What you compile is yours to share.";

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Past the virus check and both logos, a key cutting each logo short.
void ToMainMenu(PtyScreen& s) {
  ASSERT_TRUE(PassScvStartScreens(s, kWait)) << s.ScreenText();
}

// "compile One Text File" with the two names typed, Enter after the first, then F10.
void Compile(PtyScreen& s, const std::string& exe_name, const std::string& text_name) {
  s.SendText("o");
  ASSERT_TRUE(s.WaitForText("COMPILE  A  TEXT  FILE", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  s.SendText(exe_name);
  s.SendKey(PtyKey::kEnter);
  s.SendText(text_name);
  s.SendKey(PtyKey::kF10);
}

// scv as an author who is not root: root may write anywhere, so the program then runs as nobody.
std::vector<std::string> ScvAsAnOrdinaryUser() {
  std::vector<std::string> argv = {kScv};
  if (::geteuid() == 0) argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return argv;
}

// The error box shows the message; a key takes it away and the form comes back as it was typed, which Esc
// leaves for the main menu.
void ExpectRefusal(PtyScreen& s, const std::string& message) {
  ASSERT_TRUE(s.WaitForRow(19, message, kWait)) << s.ScreenText();
  s.SendText(" ");
  ASSERT_TRUE(s.WaitQuiet(100, kWait));
  ASSERT_NE(s.RowText(2).find("COMPILE  A  TEXT  FILE"), std::string::npos) << s.ScreenText();
  s.SendKey(PtyKey::kEsc);
  ASSERT_TRUE(s.WaitForText(kMenuNotice, kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
}

// The line that says what a compile wrote; a key takes it away and the main menu comes back.
void ExpectWritten(PtyScreen& s, const std::string& result) {
  ASSERT_TRUE(s.WaitForText(result, kWait)) << s.ScreenText();
  s.WaitQuiet(30, kWait);
  s.SendText(" ");
  ASSERT_TRUE(s.WaitForText(kMenuNotice, kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
}

TEST(HostileFilesE2e, WhatIsNoFileIsRefusedAtOnceAndNothingIsWritten) {
  testkit::ScratchDir dir;
  dir.Write("guide.txt", "A short guide.\n");
  ASSERT_EQ(::mkfifo(dir.Path("pipe.txt").c_str(), 0644), 0);
  dir.MakeDirectory("sub");
  dir.MakeDirectory("SUB.EXE");
  const std::vector<std::string> before = Entries(dir.path());

  PtyScreen s({kScv}, dir.path().string());
  ToMainMenu(s);
  struct Case {
    const char* exe;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      // Opening a pipe waited for a writer forever; /dev/zero never ended; /dev/urandom compiled.
      {"GUIDE", "pipe.txt", "pipe.txt is a device or a pipe, not a file."},
      {"GUIDE", "/dev/zero", "/dev/zero is a device or a pipe, not a file."},
      {"GUIDE", "/dev/urandom", "/dev/urandom is a device or a pipe, not a file."},
      // A directory ended the whole program with "Access denied".
      {"GUIDE", "sub", "sub is a directory, not a file."},
      {"SUB", "guide.txt", "SUB.EXE is a directory, not a file."},
      // These wrote a hidden ".EXE".
      {"/", "guide.txt", "Illegal file name /"},
      {"sub/", "guide.txt", "Illegal file name sub/"},
      {".", "guide.txt", "Illegal file name ."},
      {"..", "guide.txt", "Illegal file name .."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exe) + " from " + c.text);
    Compile(s, c.exe, c.text);
    ExpectRefusal(s, c.message);
  }
  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_TRUE(Entries(dir.Path("SUB.EXE")).empty());
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// An author without the right to write in a directory that holds a GUIDE.EXE they may write: the new file
// cannot be made beside the old one, which stays as it was.
TEST(HostileFilesE2e, ADirectoryThatTakesNoNewFileIsReported) {
  testkit::ScratchDir scratch;
  const std::string dir = scratch.MakeDirectory("locked");
  scratch.Write("locked/guide.txt", "A short guide.\n");
  scratch.Write("locked/GUIDE.EXE", "the old one");
  fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir + "/GUIDE.EXE", fs::perms::all);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);

  PtyScreen s(ScvAsAnOrdinaryUser(), dir);
  ToMainMenu(s);
  // The name as it stands: "GUIDE" alone can neither be found nor created there.
  Compile(s, "GUIDE.EXE", "guide.txt");
  ExpectRefusal(s, "GUIDE.EXE cannot be written: its directory is write-protected.");
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(testkit::ReadFile(dir + "/GUIDE.EXE"), "the old one");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"GUIDE.EXE", "guide.txt"}));
}

// Files the author made read-only stay as they are: a compile refuses to replace one, and the editor
// cannot save over one. (The new file is renamed over the old one, which the old one's own permission
// bits never stopped.)
TEST(HostileFilesE2e, AWriteProtectedFileIsNotReplaced) {
  testkit::ScratchDir scratch;
  const std::string dir = scratch.MakeDirectory("work");
  scratch.Write("work/guide.txt", "A short guide.\n");
  scratch.Write("work/GUIDE.EXE", "the old one");
  scratch.Write("work/notes.txt", "Kept as it is.\r\n");
  fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir, fs::perms::all);
  for (const char* name : {"/GUIDE.EXE", "/notes.txt"})
    fs::permissions(dir + name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  PtyScreen s(ScvAsAnOrdinaryUser(), dir);
  ToMainMenu(s);
  Compile(s, "GUIDE", "guide.txt");
  ExpectRefusal(s, "GUIDE.EXE cannot be written: it is write-protected.");

  s.SendText("e");
  ASSERT_TRUE(s.WaitForText("Enter name of TEXT file.", kWait)) << s.ScreenText();
  s.SendText("notes.txt");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("F10-Quit", kWait)) << s.ScreenText();
  s.SendText("Changed. ");
  s.SendKey(PtyKey::kF2);
  ASSERT_TRUE(s.WaitForRow(19, "Error - Unable to save file.", kWait)) << s.ScreenText();
  s.SendText(" ");
  s.SendKey(PtyKey::kF9);
  ASSERT_TRUE(s.WaitForText(kMenuNotice, kWait)) << s.ScreenText();
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
  EXPECT_EQ(testkit::ReadFile(dir + "/GUIDE.EXE"), "the old one");
  EXPECT_EQ(testkit::ReadFile(dir + "/notes.txt"), "Kept as it is.\r\n");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"GUIDE.EXE", "guide.txt", "notes.txt"}));
}

// The environment that holds scv where a complete new file would take its name (hold_rename.c); the
// file `held` appears then.
std::vector<std::pair<std::string, std::string>> HoldAtRename(const std::string& held) {
  return {
      {"LD_PRELOAD", SCV_HOLD_RENAME_SHIM}, {"SCV_HOLD_RENAME", held}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}
void WaitUntilHeld(PtyScreen& s, const std::string& held) {
  for (int waited = 0; !fs::exists(held) && waited < kWait; waited += 20) s.Pump(20);
  ASSERT_TRUE(fs::exists(held)) << s.ScreenText();
}

// A hangup or a kill, at the moments where scv has something to clean up.
class EndingSignal : public ::testing::TestWithParam<int> {};

// While the new file is written: the half-made file goes with the program. The program is held where the
// complete file would take its name: a new file has none until then; one that replaces an old file has
// a short hidden one for the moment of the rename, which the ending takes away.
TEST_P(EndingSignal, LeavesNoTemporaryFile) {
  const int sig = GetParam();
  for (bool old_file : {false, true}) {
    SCOPED_TRACE(old_file ? "over an old file" : "a new file");
    testkit::ScratchDir scratch;
    const std::string dir = scratch.MakeDirectory("work");
    scratch.Write("work/guide.txt", "A short guide.\n");
    std::vector<std::string> kept = {"guide.txt"};
    if (old_file) {
      kept = {"GUIDE.EXE", "guide.txt"};
      scratch.Write("work/GUIDE.EXE", "the old one");
    }
    const std::string held = scratch.Path("held");
    std::vector<std::pair<std::string, std::string>> env = HoldAtRename(held);
    if (old_file) env.emplace_back("SCV_HOLD_CALL", "rename");
    PtyScreen s({kScv}, dir, env);
    ToMainMenu(s);
    Compile(s, "GUIDE", "guide.txt");
    WaitUntilHeld(s, held);
    if (old_file) {
      ASSERT_EQ(Entries(dir).size(), 3u) << "the new file is about to take the old one's name";
    } else {
      ASSERT_EQ(Entries(dir), kept) << "the new file has no name yet";
    }

    s.Signal(sig);
    EXPECT_EQ(s.WaitExit(kWait), 128 + sig);
    EXPECT_EQ(Entries(dir), kept);
    if (old_file) {
      EXPECT_EQ(testkit::ReadFile(dir + "/GUIDE.EXE"), "the old one");
    }
    EXPECT_FALSE(s.AltScreen());
  }
}

INSTANTIATE_TEST_SUITE_P(HostileFilesE2e, EndingSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "sigterm" : "sighup");
                         });

// A hangup or a kill while a file started from the menu runs: the file ends too, instead of going on
// behind the shell that takes the terminal back, and scv ends by the same signal. scv runs under a shell
// that goes on after it, as a login shell does, so that its end hangs nothing up.
TEST_P(EndingSignal, WhileAFileRunsEndsItToo) {
  const int sig = GetParam();
  testkit::ScratchDir dir;
  const std::string pid_file = dir.Path("child.pid"), rc_file = dir.Path("rc");
  dir.WriteScript("SLOW.EXE", "echo $$ > '" + pid_file + "'\nexec sleep 30\n");
  PtyScreen s({"/bin/sh", "-c", "'" + kScv + "'; echo $? > '" + rc_file + "'; exec sleep 30"}, dir.path().string());
  ToMainMenu(s);
  s.SendText("v");
  ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
  s.SendText("SLOW");
  s.SendKey(PtyKey::kEnter);
  for (int waited = 0; testkit::ReadFile(pid_file).empty() && waited < kWait; waited += 20) s.Pump(20);
  const std::string child = std::to_string(std::stoi("0" + testkit::ReadFile(pid_file)));
  // The state and the parent follow the name in /proc/PID/stat: ") S PPID ...".
  auto stat = [&child] {
    const std::string text = testkit::ReadFile("/proc/" + child + "/stat");
    const size_t name_end = text.rfind(')');
    return name_end == std::string::npos ? std::string() : text.substr(name_end + 2);
  };
  const pid_t scv = static_cast<pid_t>(std::stoi("0" + stat().substr(2)));
  ASSERT_GT(scv, 0) << s.ScreenText();

  ASSERT_EQ(::kill(scv, sig), 0);
  for (int waited = 0; testkit::ReadFile(rc_file).empty() && waited < kWait; waited += 20) s.Pump(20);
  EXPECT_EQ(testkit::ReadFile(rc_file), std::to_string(128 + sig) + "\n");
  // Gone, or ended and not yet reaped by whoever inherited it.
  auto ended = [&stat] { return stat().empty() || stat()[0] == 'Z'; };
  for (int waited = 0; !ended() && waited < 2000; waited += 20) s.Pump(20);
  EXPECT_TRUE(ended()) << "the started file runs on";
  if (!ended()) ::kill(std::stoi(child), SIGKILL);
}

// The editor holding text not yet saved when scv is ended by a hangup or a terminate, or its terminal
// closes: the text goes to a rescue file beside the document, written as a save writes it (a UTF-8
// document stays UTF-8, its LF line ends LF), under the first name not taken; the document stays as it
// was, and so does an older rescue file, which the editor named when the document opened.
struct EditorEnding {
  const char* name;
  int sig;  // 0: the terminal closes
  int code;
};
void PrintTo(const EditorEnding& e, std::ostream* os) {
  *os << e.name;
}
class EditorEndingTest : public ::testing::TestWithParam<EditorEnding> {};

void End(PtyScreen& s, const EditorEnding& e) {
  if (e.sig != 0) {
    s.Signal(e.sig);
  } else {
    s.Hangup();
  }
}

void OpenInEditor(PtyScreen& s, const std::string& name) {
  s.SendText("e");
  ASSERT_TRUE(s.WaitForText("Enter name of TEXT file.", kWait)) << s.ScreenText();
  s.SendText(name);
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("F10-Quit", kWait)) << s.ScreenText();
}

TEST_P(EditorEndingTest, KeepsTheUnsavedTextBesideTheDocument) {
  const EditorEnding& e = GetParam();
  testkit::ScratchDir dir;
  dir.Write("notes.txt", "Crème brûlée.\n");
  dir.Write("notes.txt.sav", "An older rescue.\r\n");
  PtyScreen s({kScv}, dir.path().string());
  ToMainMenu(s);
  OpenInEditor(s, "notes.txt");
  ASSERT_TRUE(s.WaitForRow(2, "Unsaved text in notes.txt.sav", kWait)) << s.ScreenText();
  s.SendText("Typed ");
  ASSERT_TRUE(s.WaitForRow(3, "Typed Crème brûlée.", kWait)) << s.ScreenText();

  End(s, e);
  EXPECT_EQ(s.WaitExit(kWait), e.code);
  EXPECT_EQ(testkit::ReadFile(dir.Path("notes.txt")), "Crème brûlée.\n");
  EXPECT_EQ(testkit::ReadFile(dir.Path("notes.txt.sav")), "An older rescue.\r\n");
  EXPECT_EQ(testkit::ReadFile(dir.Path("notes.txt.sav2")), "Typed Crème brûlée.\n");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"notes.txt", "notes.txt.sav", "notes.txt.sav2"}));
  if (e.sig != 0) {
    EXPECT_FALSE(s.AltScreen());
  }
}

// A change taken back is no change: nothing is written.
TEST_P(EditorEndingTest, WithNothingChangedWritesNothing) {
  const EditorEnding& e = GetParam();
  testkit::ScratchDir dir;
  dir.Write("notes.txt", "Crème brûlée.\n");
  PtyScreen s({kScv}, dir.path().string());
  ToMainMenu(s);
  OpenInEditor(s, "notes.txt");
  s.SendText("x");
  s.SendKey(PtyKey::kBackspace);
  s.SendKey(PtyKey::kEnd);
  ASSERT_TRUE(s.WaitForRow(2, "Col 14 ", kWait)) << s.ScreenText();

  End(s, e);
  EXPECT_EQ(s.WaitExit(kWait), e.code);
  EXPECT_EQ(testkit::ReadFile(dir.Path("notes.txt")), "Crème brûlée.\n");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"notes.txt"}));
}

INSTANTIATE_TEST_SUITE_P(HostileFilesE2e, EditorEndingTest,
                         ::testing::Values(EditorEnding{"sigterm", SIGTERM, 128 + SIGTERM},
                                           EditorEnding{"sighup", SIGHUP, 128 + SIGHUP},
                                           EditorEnding{"terminal_closed", 0, 128 + SIGHUP}),
                         [](const ::testing::TestParamInfo<EditorEnding>& info) { return info.param.name; });

// The rescue held where its complete file would take its name: a second hangup or terminate is the same
// ending and changes nothing; a quit ends the program there, the half-done rescue going with it.
TEST(HostileFilesE2e, ARescueCutShortLeavesNothingBehind) {
  testkit::ScratchDir scratch;
  const std::string dir = scratch.MakeDirectory("work");
  scratch.Write("work/notes.txt", "Crème brûlée.\n");
  const std::string held = scratch.Path("held");
  PtyScreen s({kScv}, dir, HoldAtRename(held));
  ToMainMenu(s);
  OpenInEditor(s, "notes.txt");
  s.SendText("Typed ");
  ASSERT_TRUE(s.WaitForRow(3, "Typed Crème brûlée.", kWait)) << s.ScreenText();
  s.Signal(SIGTERM);
  WaitUntilHeld(s, held);
  ASSERT_EQ(Entries(dir), (std::vector<std::string>{"notes.txt"})) << "the rescue has no name yet";

  // Had the hangup ended the program, the code would be the hangup's.
  s.Signal(SIGHUP);
  s.Signal(SIGQUIT);
  EXPECT_EQ(s.WaitExit(kWait), 128 + SIGQUIT);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(testkit::ReadFile(dir + "/notes.txt"), "Crème brûlée.\n");
  EXPECT_FALSE(s.AltScreen());
}

// The terminal made too small while a started file runs: scv takes it back after the file, asks for
// the size, and Esc there ends it with its code for no terminal, as anywhere else (it used to abort).
TEST(HostileFilesE2e, ATerminalLeftTooSmallByAStartedFile) {
  testkit::ScratchDir dir;
  dir.WriteScript("SHORT.EXE", "sleep 2\n");
  PtyScreen s({kScv}, dir.path().string());
  ToMainMenu(s);
  s.SendText("v");
  ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
  s.SendText("SHORT");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitQuiet(200, kWait));
  s.Resize(20, 70);
  ASSERT_TRUE(s.WaitForText("Please enlarge it.", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kEsc);
  EXPECT_EQ(s.WaitExit(kWait), 5);
  EXPECT_FALSE(s.AltScreen());
}

// In a UTF-8 terminal: names typed with accents name the UTF-8 files on disk and make UTF-8 names; the
// picker shows a name as its glyphs, or with "?" for a character that has none, and the name still
// opens; a UTF-8 document reads as its text, and one with a character that cannot be shown is refused
// with its place.
TEST(HostileFilesE2e, Utf8NamesAndDocuments) {
  testkit::ScratchDir dir;
  dir.Write("été.txt", "Café au lait, crème brûlée\n");
  dir.Write("日本.txt", "Konnichiwa\n");
  dir.Write("nihon.txt", "Greetings\tこんにちは\n");

  PtyScreen s({kScv}, dir.path().string());
  ToMainMenu(s);
  Compile(s, "Été", "été.txt");
  ExpectWritten(s, "Été.EXE written: 1 document, ");
  EXPECT_TRUE(fs::exists(dir.Path("Été.EXE"))) << s.ScreenText();

  // F1 in the text field: the picker, its names as glyphs.
  s.SendText("o");
  ASSERT_TRUE(s.WaitForText("COMPILE  A  TEXT  FILE", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  s.SendText("NIHON");
  s.SendKey(PtyKey::kEnter);
  s.SendKey(PtyKey::kF1);
  ASSERT_TRUE(s.WaitForText("été.txt", kWait)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("??.txt", kWait)) << s.ScreenText();
  s.SendText("?");  // to the first name starting with "?"
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("/??.txt", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kF10);
  ExpectWritten(s, "NIHON.EXE written: 1 document, ");
  EXPECT_TRUE(fs::exists(dir.Path("NIHON.EXE"))) << s.ScreenText();

  Compile(s, "GREET", "nihon.txt");
  ExpectRefusal(s, "nihon.txt, line 1, column 11: a character the PC character set lacks");
  EXPECT_FALSE(fs::exists(dir.Path("GREET.EXE")));

  s.SendText("v");
  ASSERT_TRUE(s.WaitForText("Enter name of EXE file.", kWait)) << s.ScreenText();
  s.SendText("Été");
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("Café au lait, crème brûlée", kWait)) << s.ScreenText();
  s.SendText("q");
  ASSERT_TRUE(s.WaitForText(kMenuNotice, kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

}  // namespace
}  // namespace scv::e2e
