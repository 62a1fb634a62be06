// The editor on a real pseudo-terminal: nothing the author typed or pasted is lost, not at the
// too-small message, not in a paste or a burst of typing, not in a hangup where the document's
// directory takes no file; the Ctrl-K keys for saving and leaving; a file the author may not read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/pty_screen.h"
#include "testkit/files.h"

namespace scv::e2e {
namespace {

constexpr int kWait = 8000;
const std::string kScv = std::string(SCV_BIN_DIR) + "/scv";
constexpr char kMenuNotice[] = "What you compile is yours to share.";
constexpr char kPasteBegin[] = "\x1b[200~";
constexpr char kPasteEnd[] = "\x1b[201~";

// Past the virus check and both logos to "create/Edit Text File", and `name` given to it.
void AskToEdit(PtyScreen& s, const std::string& name) {
  ASSERT_TRUE(PassScvStartScreens(s, kWait)) << s.ScreenText();
  s.SendText("e");
  ASSERT_TRUE(s.WaitForText("Enter name of TEXT file.", kWait)) << s.ScreenText();
  s.SendText(name);
  s.SendKey(PtyKey::kEnter);
}

void OpenInEditor(PtyScreen& s, const std::string& name) {
  AskToEdit(s, name);
  ASSERT_TRUE(s.WaitForText("F10-Quit", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
}

void LeaveScv(PtyScreen& s) {
  ASSERT_TRUE(s.WaitForText(kMenuNotice, kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// The terminal made too small while text is being edited: Esc, Q and Ctrl-C there are the editor's
// keys, not a way out; the text waits for the size to come back.
TEST(EditorE2e, TheTooSmallMessageWaitsForTheSize) {
  testkit::ScratchDir dir;
  dir.Write("notes.txt", "The text.\n");
  PtyScreen s({kScv}, dir.path().string());
  OpenInEditor(s, "notes.txt");
  s.SendText("Unsaved. ");
  ASSERT_TRUE(s.WaitForRow(3, "Unsaved. The text.", kWait)) << s.ScreenText();
  s.Resize(20, 70);
  ASSERT_TRUE(s.WaitForText("The text being edited waits for it.", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kEsc);
  s.SendText("q");
  s.SendRaw("\x03");
  EXPECT_EQ(s.WaitExit(500), std::nullopt) << s.ScreenText();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitForRow(3, "Unsaved. The text.", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kF10);
  LeaveScv(s);
  EXPECT_EQ(testkit::ReadFile(dir.Path("notes.txt")), "Unsaved. The text.\n");
}

// A 400-character paste and an indented block pasted go in as they stand; 300 characters typed in
// one burst arrive whole, the keys after the long-line message kept until it is taken away.
TEST(EditorE2e, PastesAndBurstsArriveWhole) {
  testkit::ScratchDir dir;
  PtyScreen s({kScv}, dir.path().string());
  OpenInEditor(s, "new.txt");
  std::string pasted;
  for (int i = 0; i < 400; ++i) pasted += static_cast<char>('a' + i % 26);
  s.SendRaw(kPasteBegin + pasted + kPasteEnd);
  ASSERT_TRUE(s.WaitForRow(2, "Line too long - CR inserted. Press <ESC>", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kEsc);
  s.SendKey(PtyKey::kEnter);
  s.SendRaw(std::string(kPasteBegin) + "  one:\r    two\r\n      three\r  four" + kPasteEnd);
  ASSERT_TRUE(s.WaitForText("  four", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kEnter);
  s.WaitQuiet(50, kWait);
  const std::string typed(300, 'x');
  s.SendText(typed);
  ASSERT_TRUE(s.WaitForRow(2, "Line too long - CR inserted. Press <ESC>", kWait)) << s.ScreenText();
  s.WaitQuiet(100, kWait);
  s.SendKey(PtyKey::kEsc);
  s.WaitQuiet(100, kWait);
  s.SendKey(PtyKey::kF10);
  LeaveScv(s);
  EXPECT_EQ(testkit::ReadFile(dir.Path("new.txt")), pasted.substr(0, 255) + "\n" + pasted.substr(255) +
                                                        "\n  one:\n    two\n      three\n  four\n  " +
                                                        typed.substr(0, 253) + "\n" + typed.substr(253))
      << "typing after the paste indents as the line above; a break inside the burst does not";
}

// Ctrl-K S saves and goes on, Ctrl-Y and Ctrl-U take a line away and bring it back, Ctrl-K Q asks
// before it drops a change, Ctrl-K X saves and leaves.
TEST(EditorE2e, CtrlKSaveLeaveAndRestore) {
  testkit::ScratchDir dir;
  dir.Write("doc.txt", "first\r\nsecond\r\n");
  PtyScreen s({kScv}, dir.path().string());
  OpenInEditor(s, "doc.txt");
  s.SendText("1 ");
  s.SendRaw("\x0bs");  // Ctrl-K S
  ASSERT_TRUE(s.WaitQuiet(100, kWait));
  EXPECT_EQ(testkit::ReadFile(dir.Path("doc.txt")), "1 first\r\nsecond\r\n");
  s.SendRaw("\x19");  // Ctrl-Y
  ASSERT_TRUE(s.WaitForRow(3, "second", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kDown);
  s.SendRaw("\x15");  // Ctrl-U
  ASSERT_TRUE(s.WaitForRow(4, "1 first", kWait)) << s.ScreenText();
  s.SendRaw("\x0bq");  // Ctrl-K Q
  ASSERT_TRUE(s.WaitForRow(2, "Abandon changes (Y/N)?", kWait)) << s.ScreenText();
  s.SendText("n");
  ASSERT_TRUE(s.WaitForRow(2, " Line 2", kWait)) << s.ScreenText();
  s.SendRaw("\x0bx");  // Ctrl-K X
  LeaveScv(s);
  EXPECT_EQ(testkit::ReadFile(dir.Path("doc.txt")), "second\r\n1 first\r\n");
}

// scv as an author who is not root: root may read and write anywhere, so the program then runs as
// nobody.
std::vector<std::string> ScvAsAnOrdinaryUser() {
  std::vector<std::string> argv = {kScv};
  if (::geteuid() == 0) argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return argv;
}

// A file the author may not read says so, and is left alone.
TEST(EditorE2e, AnUnreadableFileSaysSo) {
  testkit::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string locked = dir.Write("locked.txt", "secret\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  PtyScreen s(ScvAsAnOrdinaryUser(), dir.path().string());
  AskToEdit(s, "locked.txt");
  ASSERT_TRUE(s.WaitForRow(19, "Unable to read locked.txt: permission denied. Press <ESC>", kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kEsc);
  LeaveScv(s);
  ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
  EXPECT_EQ(testkit::ReadFile(locked), "secret\n");
}

// A document the author may write in a directory they may not: a hangup leaves the unsaved text in the
// state folder, named by the document's whole path, and the document as it was.
TEST(EditorE2e, AHangupWhereTheDirectoryTakesNoFile) {
  testkit::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string docs = dir.MakeDirectory("docs"), state = dir.MakeDirectory("state");
  ASSERT_EQ(::chmod(state.c_str(), 0777), 0);
  const std::string doc = dir.Write("docs/notes.txt", "The text.\n");
  ASSERT_EQ(::chmod(doc.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(docs.c_str(), 0555), 0);
  PtyScreen s(ScvAsAnOrdinaryUser(), docs, {{"XDG_STATE_HOME", state}});
  OpenInEditor(s, "notes.txt");
  s.SendText("Typed. ");
  ASSERT_TRUE(s.WaitForRow(3, "Typed. The text.", kWait)) << s.ScreenText();
  s.Hangup();
  EXPECT_EQ(s.WaitExit(kWait), 128 + SIGHUP);
  std::string flat = doc;
  std::replace(flat.begin(), flat.end(), '/', '%');
  EXPECT_EQ(testkit::ReadFile(state + "/scrivona/" + flat + ".sav"), "Typed. The text.\n");
  EXPECT_EQ(testkit::ReadFile(doc), "The text.\n");
  ASSERT_EQ(::chmod(docs.c_str(), 0755), 0);
}

}  // namespace
}  // namespace scv::e2e
