// Saving and compiling as ordinary users on a real pseudo-terminal: the editor keeps what a file is (its
// owner, group, mode and other names), saves where the directory takes no new file, keeps the old text
// when the disk is full, refuses a file swapped in under the name, saves the longest names; and a kill
// during a save or a compile leaves no half-made file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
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
const std::string kScvc = std::string(SCV_BIN_DIR) + "/scvc";
constexpr char kMenuNotice[] = "What you compile is yours to share.";

// Ordinary users by number alone (setpriv needs no account): a file's owner, and a member of its group.
constexpr uid_t kOwner = 64101, kMember = 64102;
constexpr gid_t kGroup = 64100;

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// scv as the group member, who belongs to kGroup besides a group of their own.
std::vector<std::string> ScvAsMember() {
  return {"setpriv", "--reuid=" + std::to_string(kMember), "--regid=" + std::to_string(kMember),
          "--groups=" + std::to_string(kGroup), kScv};
}

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

class SavingAsUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run scv as other users";
    // The users reach the scratch folder; their state folder is one they own.
    ::chmod(scratch_.path().c_str(), 0755);
    home_ = scratch_.MakeDirectory("home");
    Own(home_, kMember, kMember, 0700);
  }
  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"HOME", home_}, {"XDG_STATE_HOME", home_ + "/state"}};
  }

  testkit::ScratchDir scratch_;
  std::string home_;
};

void ToMainMenu(PtyScreen& s) {
  ASSERT_TRUE(PassScvStartScreens(s, kWait)) << s.ScreenText();
}

// The editor open on `name` (typed at the prompt), or on the file the picker shows last when it is empty.
void OpenInEditor(PtyScreen& s, const std::string& name) {
  s.SendText("e");
  ASSERT_TRUE(s.WaitForText("Enter name of TEXT file.", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
  if (name.empty()) {
    s.SendKey(PtyKey::kEnter);
    s.WaitQuiet(200, kWait);
    s.SendKey(PtyKey::kEnd);
  } else {
    s.SendText(name);
  }
  s.SendKey(PtyKey::kEnter);
  ASSERT_TRUE(s.WaitForText("F10-Quit", kWait)) << s.ScreenText();
  s.WaitQuiet(50, kWait);
}

// Types `text` at the start of the document, saves and leaves (F10), and quits scv.
void TypeSaveAndQuit(PtyScreen& s, const std::string& text) {
  s.SendText(text);
  ASSERT_TRUE(s.WaitForRow(3, text, kWait)) << s.ScreenText();
  s.SendKey(PtyKey::kF10);
  ASSERT_TRUE(s.WaitForText(kMenuNotice, kWait)) << s.ScreenText();
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

// F2 refused with `message` in the error box; a key takes it away, F9 leaves the editor, and scv quits.
void SaveIsRefusedThenQuit(PtyScreen& s, const std::string& message) {
  s.SendKey(PtyKey::kF2);
  ASSERT_TRUE(s.WaitForRow(19, message, kWait)) << s.ScreenText();
  s.SendText(" ");
  s.SendKey(PtyKey::kF9);
  ASSERT_TRUE(s.WaitForText(kMenuNotice, kWait)) << s.ScreenText();
  s.SendText("q");
  EXPECT_EQ(s.WaitExit(kWait), 0);
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// A save keeps what the file is: another owner's file that the group may write stays theirs, with its
// group and mode; a second name of the file sees the new text; a directory that takes no new file still
// lets its files be saved.
TEST_F(SavingAsUsers, ASaveKeepsWhatTheFileIs) {
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode, dir_mode;
    bool hard_link;
  };
  const Case cases[] = {
      {"another owner's file, written by the group", kOwner, kGroup, 0660, 0775, false},
      {"a file with a second name", kMember, kMember, 0644, 0755, true},
      {"a file in a directory of mode 0555", kMember, kMember, 0640, 0555, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = scratch_.MakeDirectory(std::string("work-") + std::to_string(&c - cases));
    const std::string doc = scratch_.Write(fs::path(dir).filename().string() + "/notes.txt", "Old text.\r\n");
    Own(doc, c.owner, c.group, c.mode);
    if (c.hard_link) {
      ASSERT_EQ(::link(doc.c_str(), (dir + "/other.txt").c_str()), 0);
    }
    Own(dir, c.owner, c.group, c.dir_mode);
    const struct stat before = StatOf(doc);

    PtyScreen s(ScvAsMember(), dir, Env());
    ToMainMenu(s);
    OpenInEditor(s, "notes.txt");
    TypeSaveAndQuit(s, "New ");

    EXPECT_EQ(testkit::ReadFile(doc), "New Old text.\r\n");
    if (c.hard_link) {
      EXPECT_EQ(testkit::ReadFile(dir + "/other.txt"), "New Old text.\r\n");
    }
    const struct stat after = StatOf(doc);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(Entries(dir).size(), c.hard_link ? 2u : 1u) << "nothing left beside it";
  }
}

// A small file system of its own (tmpfs), filled to the last page, in a directory of mode 0555: a save
// that needs no more room is written in place, the one that needs one more page is refused and the text
// saved before stays whole.
TEST_F(SavingAsUsers, AFullDiskKeepsTheOldFile) {
  const std::string disk = scratch_.MakeDirectory("disk");
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  // 4096 bytes exactly: one more character takes a page more.
  std::string text;
  for (int line = 0; line < 51; ++line) text += std::string(78, static_cast<char>('a' + line % 26)) + "\r\n";
  text += std::string(14, 'z') + "\r\n";
  ASSERT_EQ(text.size(), 4096u);
  const std::string doc = disk + "/notes.txt";
  testkit::WriteFile(doc, text);
  {
    std::ofstream filler(disk + "/filler", std::ios::binary);
    const std::string block(4096, '\0');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  Own(doc, kMember, kMember, 0644);
  Own(disk, kMember, kMember, 0555);

  PtyScreen s(ScvAsMember(), disk, Env());
  ToMainMenu(s);
  OpenInEditor(s, "notes.txt");
  // A change that needs no more room saves, in place.
  s.SendKey(PtyKey::kDel);
  s.SendText("X");
  s.SendKey(PtyKey::kF2);
  text[0] = 'X';
  for (int waited = 0; testkit::ReadFile(doc) != text && waited < kWait; waited += 20) s.Pump(20);
  ASSERT_EQ(testkit::ReadFile(doc), text) << s.ScreenText();
  s.SendText("y");
  SaveIsRefusedThenQuit(s, "Error - Unable to save file.");
  EXPECT_EQ(testkit::ReadFile(doc), text);
  EXPECT_EQ(Entries(disk), (std::vector<std::string>{"filler", "notes.txt"}));
}

// The file saved is the one opened: a link or another file put under its name meanwhile is refused with a
// message, and stays as it is.
TEST_F(SavingAsUsers, AFileSwappedInUnderTheNameIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> swap;
    const char* message;
  };
  const Case cases[] = {
      {"a link",
       [](const std::string& dir) {
         fs::remove(dir + "/notes.txt");
         fs::create_symlink("other.txt", dir + "/notes.txt");
       },
       "notes.txt is now a link to another file: not saved."},
      {"another file", [](const std::string& dir) { fs::rename(dir + "/other.txt", dir + "/notes.txt"); },
       "notes.txt was replaced by another file since it was opened: not saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = scratch_.MakeDirectory(std::string("swap-") + std::to_string(&c - cases));
    scratch_.Write(fs::path(dir).filename().string() + "/notes.txt", "Opened.\r\n");
    scratch_.Write(fs::path(dir).filename().string() + "/other.txt", "Someone else's.\r\n");
    for (const char* name : {"/notes.txt", "/other.txt"}) Own(dir + name, kMember, kMember, 0644);
    Own(dir, kMember, kMember, 0755);

    PtyScreen s(ScvAsMember(), dir, Env());
    ToMainMenu(s);
    OpenInEditor(s, "notes.txt");
    s.SendText("Typed ");
    ASSERT_TRUE(s.WaitForRow(3, "Typed Opened.", kWait)) << s.ScreenText();
    c.swap(dir);
    const std::string swapped_in = testkit::ReadFile(dir + "/notes.txt");
    SaveIsRefusedThenQuit(s, c.message);
    EXPECT_EQ(testkit::ReadFile(dir + "/notes.txt"), swapped_in);
    EXPECT_EQ(fs::is_symlink(dir + "/notes.txt"), std::string(c.what) == "a link");
  }
}

// A name of 250 bytes, picked from the directory (the prompt's field is shorter), saves under that name.
TEST_F(SavingAsUsers, ALongNameSaves) {
  const std::string dir = scratch_.MakeDirectory("long");
  const std::string name = std::string(246, 'n') + ".txt";
  const std::string doc = scratch_.Write("long/" + name, "Old text.\r\n");
  Own(doc, kMember, kMember, 0644);
  Own(dir, kMember, kMember, 0755);

  PtyScreen s(ScvAsMember(), dir, Env());
  ToMainMenu(s);
  OpenInEditor(s, "");
  TypeSaveAndQuit(s, "New ");
  EXPECT_EQ(testkit::ReadFile(doc), "New Old text.\r\n");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{name}));
}

// SIGKILL, which nothing can catch, at random moments while the editor saves over and over: the folder
// holds the document alone, its old text or its new one whole.
TEST(KilledWhileSaving, TheEditorLeavesNoHalfMadeFile) {
  std::mt19937 random(20270102);
  std::string old_text;
  for (int line = 0; line < 700; ++line)
    old_text += "Line " + std::to_string(line) + " of a document saved again and again.\r\n";
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    testkit::ScratchDir dir;
    dir.Write("notes.txt", old_text);
    PtyScreen s({kScv}, dir.path().string());
    ToMainMenu(s);
    OpenInEditor(s, "notes.txt");
    s.SendText("x");
    for (int i = 0; i < 40; ++i) s.SendKey(PtyKey::kF2);
    s.Pump(std::uniform_int_distribution<int>(1, 60)(random));
    s.Signal(SIGKILL);
    EXPECT_EQ(s.WaitExit(kWait), 128 + SIGKILL);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"notes.txt"}));
    const std::string now = dir.Read("notes.txt");
    EXPECT_TRUE(now == old_text || now == "x" + old_text) << now.size() << " bytes";
  }
}

// scvc started in `dir` with `args`, its output thrown away; its pid.
pid_t StartScvc(const fs::path& dir, const std::vector<std::string>& args, bool named_files) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (named_files) ::setenv("LD_PRELOAD", SCV_NO_UNNAMED_FILES_SHIM, 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    std::vector<char*> argv = {const_cast<char*>(kScvc.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kScvc.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A FILELIST of 250 documents of a few kilobytes each, and an old output beside it.
struct ListFolder {
  ListFolder() {
    std::string list;
    for (int n = 0; n < 250; ++n) {
      std::string text;
      for (int line = 0; line < 60; ++line)
        text += "Document " + std::to_string(n) + ", line " + std::to_string(line) + ": a reading room's notes.\r\n";
      const std::string name = "doc" + std::to_string(n) + ".txt";
      dir.Write(name, text);
      list += "/MDocument " + std::to_string(n) + " /F" + name + " /Y 14 1 0 7\r\n";
    }
    dir.Write("docs.lst", list);
    sources = Entries(dir.path());
  }
  testkit::ScratchDir dir;
  std::vector<std::string> sources;
};

// scvc ended by each signal that ends a program, at random moments of a 250-document compile, with new
// files made without a name and (as on a file system without such files) with a short hidden one: the
// folder holds the sources and the old output, or the new one whole, and nothing else. SIGKILL, which
// no program can catch, leaves nothing either where the new file has no name.
TEST(KilledWhileCompiling, ScvcLeavesNoFileButTheOutput) {
  ListFolder folder;
  const fs::path dir = folder.dir.path();
  const std::vector<std::string> args = {"-q", "list", "docs.lst", "-o", "OUT"};
  // The new output as a finished compile writes it, and how long that takes.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitFor(StartScvc(dir, args, false)), 0);
  const int compile_us = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
  const std::string new_output = testkit::ReadFile((dir / "OUT.EXE").string());
  ASSERT_FALSE(new_output.empty());
  std::vector<std::string> expected = folder.sources;
  expected.push_back("OUT.EXE");
  std::sort(expected.begin(), expected.end());

  std::mt19937 random(250);
  for (bool named : {false, true}) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL}) {
      if (named && sig == SIGKILL) continue;
      for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " new files, " + strsignal(sig) + ", run " +
                     std::to_string(run));
        folder.dir.Write("OUT.EXE", "the old output");
        const pid_t pid = StartScvc(dir, args, named);
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, compile_us)(random)));
        ::kill(pid, sig);
        const int status = WaitFor(pid);
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << status;
        EXPECT_EQ(Entries(dir), expected);
        const std::string output = testkit::ReadFile((dir / "OUT.EXE").string());
        EXPECT_TRUE(output == "the old output" || output == new_output) << output.size() << " bytes";
      }
    }
  }
}

// An output named through a symbolic link, as scvc's -o gives it: written through, as cp and the shell
// write, the link staying where it was and the file it names becoming the new executable text file.
TEST(ScvcOutput, ALinkIsWrittenThrough) {
  testkit::ScratchDir dir;
  dir.Write("guide.txt", "A short guide.\r\n");
  dir.MakeDirectory("out");
  dir.Write("out/GUIDE.EXE", "the old one");
  fs::create_symlink("out/GUIDE.EXE", dir.path() / "GUIDE.EXE");
  ASSERT_EQ(WaitFor(StartScvc(dir.path(), {"one", "guide.txt", "-o", "GUIDE"}, false)), 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "GUIDE.EXE"));
  EXPECT_TRUE(dir.Read("out/GUIDE.EXE")
                  .starts_with("\x7f"
                               "ELF"));
  EXPECT_EQ(Entries(dir.path() / "out"), (std::vector<std::string>{"GUIDE.EXE"}));
  EXPECT_EQ(WaitFor(StartScvc(dir.path(), {"check", "GUIDE.EXE"}, false)), 0);
}

}  // namespace
}  // namespace scv::e2e
