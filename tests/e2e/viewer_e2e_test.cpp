// The sealed viewer images at the head of real executable text files, started in a pty of 80 x 25 whose
// output a terminal emulator reads: what a reader sees and the exit codes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/test_util.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using scv::core::testing::TempDir;
using Clock = std::chrono::steady_clock;

// One program in a pty, its screen as the emulator keeps it.
class PtyRun {
 public:
  explicit PtyRun(const std::string& path) : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    vterm_free(vt_);
  }

  // Row `row` (1-based) as text, code page 437 line and arrow glyphs shown as '?'.
  std::string Row(int row) const {
    std::string text;
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
      const uint32_t ch = cell.chars[0];
      text.push_back(ch == 0 ? ' ' : (ch < 128 ? static_cast<char>(ch) : '?'));
    }
    return text;
  }
  // Waits until row `row` holds `text` somewhere.
  bool WaitFor(int row, const std::string& text, int limit_ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (Row(row).find(text) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      ReadSome(50);
    }
    // What follows the awaited text in the same burst belongs to the same screen.
    while (ReadSome(30)) {
    }
    return true;
  }
  void Send(const std::string& keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  // The exit code, once the program ends; -1 when it does not within the limit.
  int Wait(int limit_ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (Clock::now() < deadline) {
      ReadSome(20);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[8192];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    vterm_input_write(vt_, buf, static_cast<size_t>(n));
    return true;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  int fd_ = -1;
  pid_t pid_ = -1;
};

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

std::string Build(const TempDir& dir, const std::string& image_name, const std::vector<Doc>& docs,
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
    source.entry.text_color = 7;
    source.entry.bar_background_color = 7;
    input.documents.push_back(source);
  }
  if (!hypertext.empty()) input.hypertext_path = dir.Write("help.hyp", hypertext);
  const std::string out = dir.Path(docs.size() == 1 ? "GUIDE.EXE" : "GUIDES.EXE");
  EXPECT_TRUE(scv::core::WriteExeTextFile(out, input, [](const std::string& m) { ADD_FAILURE() << m; }));
  return out;
}

TEST(ViewerE2E, ReadsScrollsFindsAndQuits) {
  TempDir dir;
  PtyRun run(Build(dir, "scvview-plain", {{"", Numbered(100)}}));
  ASSERT_TRUE(run.WaitFor(25, "Top= 1/100")) << run.Row(25);
  EXPECT_EQ(run.Row(1).substr(0, 21), "Line 001 of the guide");
  EXPECT_EQ(run.Row(24).substr(0, 8), "Line 024");
  EXPECT_NE(run.Row(25).find("<Q>uit <F>ind <N>ext <G>oto F1-Help"), std::string::npos);

  run.Send("\x1b[6~");  // PgDn
  ASSERT_TRUE(run.WaitFor(25, "Top= 25/100")) << run.Row(25);
  EXPECT_EQ(run.Row(1).substr(0, 8), "Line 025");

  run.Send("f");
  ASSERT_TRUE(run.WaitFor(25, "Find : "));
  run.Send("LINE 060\r");
  ASSERT_TRUE(run.WaitFor(25, "Top= 60/100")) << run.Row(25);
  EXPECT_EQ(run.Row(1).substr(0, 8), "Line 060");

  run.Send("q");
  EXPECT_EQ(run.Wait(), 0);
}

TEST(ViewerE2E, OneChangedByteShowsTheWarningAndEndsWithZero) {
  TempDir dir;
  const std::string good = Build(dir, "scvview-plain", {{"", Numbered(10)}});
  const std::string bad = dir.Path("BROKEN.EXE");
  fs::copy_file(good, bad);
  fs::permissions(bad, fs::perms::owner_all);
  {
    std::fstream f(bad, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(bad) - 20));
    f.put('\x55');
  }
  PtyRun run(bad);
  ASSERT_TRUE(run.WaitFor(10, "BROKEN has failed the self-verification test!!")) << run.Row(10);
  EXPECT_NE(run.Row(13).find("Please run your Anti-virus program to check your PC."), std::string::npos);
  run.Send(" ");
  EXPECT_EQ(run.Wait(), 0);
}

TEST(ViewerE2E, ThreeDocumentsShowTheMenu) {
  TempDir dir;
  PtyRun run(Build(dir, "scvview-plain",
                   {{"Installing", Numbered(30)}, {"Using the guide", Numbered(40)}, {"Questions", Numbered(5)}}));
  ASSERT_TRUE(run.WaitFor(25, "Enter to Choose.  Esc to Quit.")) << run.Row(25);
  EXPECT_NE(run.Row(2).find("The Three Guides"), std::string::npos);
  EXPECT_NE(run.Row(8).find("Installing"), std::string::npos);
  EXPECT_NE(run.Row(10).find("Questions"), std::string::npos);
  run.Send("U\r");
  ASSERT_TRUE(run.WaitFor(25, "Top= 1/40")) << run.Row(25);
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor(25, "Esc to Quit.")) << run.Row(25);
  run.Send("\x1b");
  EXPECT_EQ(run.Wait(), 0);
}

TEST(ViewerE2E, HyperTextViewerShowsButtons) {
  TempDir dir;
  PtyRun run(Build(dir, "scvview-hyper", {{"", "See |Printing| first\r\nx~|y|z\r\n"}}, "any database bytes"));
  ASSERT_TRUE(run.WaitFor(25, "Top= 1/2")) << run.Row(25);
  EXPECT_NE(run.Row(25).find("<H>yperT"), std::string::npos);
  EXPECT_EQ(run.Row(1).substr(0, 21), "See  Printing  first ");
  EXPECT_EQ(run.Row(2).substr(0, 6), "x|y|z ");
  run.Send("q");
  EXPECT_EQ(run.Wait(), 0);
}

}  // namespace
