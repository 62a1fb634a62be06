// The main menu's "Information " in tmux: it opens scvinfo.exe from beside scv, the reader scrolls
// it and follows a button to its entry, and Q brings back the main menu drawn anew, cell for cell the
// picture of the menu slide.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/tmux_session.h"
#include "testkit/files.h"

namespace {

using scv::e2e::TmuxSession;

// The information text's lines as the screen shows them: the bars of a button as blanks, and without
// trailing blanks.
std::vector<std::string> InfoText() {
  std::ifstream in(SCV_INFO_TEXT);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::replace(line.begin(), line.end(), '|', ' ');
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

// Row `row` of a captured screen's text, without its trailing blanks.
std::string Row(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  for (int r = 1; r <= row && std::getline(in, line); ++r) {
  }
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(InformationPick, OpensTheGuideFollowsAButtonAndComesBackToTheMenuDrawnAnew) {
  const std::vector<std::string> text = InfoText();
  ASSERT_GT(text.size(), 48u);
  scv::testkit::ScratchDir dir;
  TmuxSession tmux(std::string(SCV_BIN_DIR) + "/scv", dir.path().string());
  ASSERT_TRUE(tmux.WaitFor("Halvorin Text Systems"));
  tmux.Keys({"Space"});
  ASSERT_TRUE(tmux.WaitFor("Version 1.1"));
  tmux.Keys({"Space"});
  ASSERT_TRUE(tmux.WaitFor("Scrivona Ver 1.1"));

  tmux.Keys({"i"});
  ASSERT_TRUE(tmux.WaitFor(" 1/" + std::to_string(text.size()))) << tmux.Text();
  EXPECT_EQ(Row(tmux.Text(), 1), text[0]);

  tmux.Keys({"NPage"});
  ASSERT_TRUE(tmux.WaitFor(" 25/" + std::to_string(text.size()))) << tmux.Text();
  EXPECT_EQ(Row(tmux.Text(), 1), text[24]);
  EXPECT_EQ(Row(tmux.Text(), 24), text[47]);

  // The one button on this screen opens its entry at once; a key closes it.
  tmux.Keys({"h"});
  ASSERT_TRUE(tmux.WaitFor("The last five bytes of every executable text file hold a check")) << tmux.Text();
  tmux.Keys({"Space"});
  ASSERT_TRUE(tmux.WaitFor(" 25/" + std::to_string(text.size())));
  tmux.WaitQuiet();
  EXPECT_EQ(tmux.Text().find("The last five bytes"), std::string::npos) << tmux.Text();

  tmux.Keys({"q"});
  ASSERT_TRUE(tmux.WaitFor("Scrivona Ver 1.1"));
  tmux.WaitQuiet();
  const std::vector<uint8_t> menu_slide = scv::testkit::ReadFileBytes(std::string(SCV_BIN_DIR) + "/scrslide-menu");
  ASSERT_GE(menu_slide.size(), 2048u + 4000u);
  const auto differences = scv::e2e::CompareWithImage(tmux.Cells(), menu_slide.data() + 2048, false);
  EXPECT_EQ(differences.count, 0) << differences.first << tmux.Text();

  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitExit(), 0);
}

}  // namespace
