// The sealed viewer images at the head of real executable text files, started in a pty of 80 x 25 whose
// output a terminal emulator reads: what a reader sees and the exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exe_layout.h"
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

}  // namespace
