// The slide programs in a real terminal (tmux at 80 x 25): each leaves exactly its picture, every
// cell's glyph and colours, with the cursor at the start of row 24 and exit code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/tmux_session.h"
#include "testkit/files.h"

namespace {

using scv::e2e::TmuxSession;

struct SlideCase {
  std::string name;
  std::string program;
  std::string want;  // a file with the 4000 bytes the screen must show
  size_t want_at;    // where they begin in it
};

std::vector<SlideCase> Cases() {
  std::vector<SlideCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(SCV_BIN_DIR)) {
    const std::string name = entry.path().filename().string();
    // A slide of the product shows its own picture, which lies 2048 bytes into its file.
    if (name.rfind("scrslide-", 0) == 0) cases.push_back({name, entry.path().string(), entry.path().string(), 2048});
  }
  for (const char* fixture : {"all-cells", "two-screens", "end-mark-first"}) {
    const std::string path = std::string(SCV_SLIDE_FIXTURE_DIR) + "/" + fixture;
    cases.push_back({fixture, path, path + ".want", 0});
  }
  return cases;
}

class SlideInTmux : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideInTmux, LeavesExactlyItsPicture) {
  const SlideCase& c = GetParam();
  const std::vector<uint8_t> want = scv::testkit::ReadFileBytes(c.want);
  ASSERT_GE(want.size(), c.want_at + 4000) << c.want;

  TmuxSession tmux(c.program, std::filesystem::temp_directory_path().string());
  EXPECT_EQ(tmux.WaitExit(), 0);
  EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 24));
  const auto differences = scv::e2e::CompareWithImage(tmux.Cells(), want.data() + c.want_at);
  EXPECT_EQ(differences.count, 0) << differences.first;
}

// In a larger terminal the picture stands centred, as the programs draw their screens, and the cursor
// is left at the start of the picture's row 24.
TEST(SlideInALargerTerminal, StandsCentred) {
  const std::string program = std::string(SCV_BIN_DIR) + "/scrslide-menu";
  const std::vector<uint8_t> image = scv::testkit::ReadFileBytes(program);
  ASSERT_GE(image.size(), 2048u + 4000);
  TmuxSession tmux(program, std::filesystem::temp_directory_path().string(), 100, 31);
  EXPECT_EQ(tmux.WaitExit(), 0);
  EXPECT_EQ(tmux.Cursor(), std::make_pair(11, 27));
  std::vector<std::string> rows;
  std::string text = tmux.Text(), row;
  for (char ch : text) {
    if (ch == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += ch;
    }
  }
  ASSERT_GE(rows.size(), 28u);
  EXPECT_EQ(rows[2].find_first_not_of(' '), std::string::npos);   // above the picture: blank
  EXPECT_EQ(rows[3].find("\xE2\x95\x94"), 10u);                   // its corner, at column 11 of row 4
  EXPECT_EQ(rows[28].find_first_not_of(' '), std::string::npos);  // below it: blank
}

INSTANTIATE_TEST_SUITE_P(Slides, SlideInTmux, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SlideCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
