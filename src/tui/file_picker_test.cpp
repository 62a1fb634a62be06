#include "tui/file_picker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/files.h"
#include "platform/keys.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::tui {
namespace {

using testkit::ScriptedScreen;
namespace k = platform;
namespace fs = std::filesystem;

TEST(MatchesMaskTest, FoldsCaseAndKnowsDosStars) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"guide.exe", "*.EXE", true},
      {"GUIDE.EXE", "*.exe", true},
      {"guide.exe.txt", "*.EXE", false},
      {"README", "*.*", true},
      {"a.b.c", "*.*", true},
      {"notes.txt", "*.hyp", false},
      {"help.HYP", "*.hyp", true},
      {"list1.lst", "list?.LST", true},
      {"list12.lst", "list?.lst", false},
      {"report", "rep*", true},
      {"x", "", true},
      {"abc", "a*b*c*", true},
      {"aXbYc", "a*b*d", false},
      {"\x82t\xe9.txt", "*.TXT", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

class FilePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.exe", "Guide.EXE", "a.EXE", "notes.txt", ".hidden.exe"}) scratch_.Write(name, "x");
    scratch_.MakeDirectory("sub");
    scratch_.MakeDirectory("Archive");
    scratch_.Write("sub/inner.exe", "x");
  }
  void TearDown() override {
    // Some tests take the rights on "sub" away; without them it could not be removed.
    std::error_code ec;
    fs::permissions(dir_ / "sub", fs::perms::owner_all, ec);
  }

  std::string Pick(const std::vector<int>& keys, const std::string& mask, bool dirs) {
    for (int key : keys) s_.term.Keys({key});
    return PickFileDialog(s_.con, mask, dirs);
  }
  // The names shown on the rows of the last screen the picker waited on.
  std::vector<std::string> Shown() const {
    std::vector<std::string> names;
    const auto& screen = s_.term.at_reads().back();
    for (int row = 5; row <= 24; ++row) {
      std::string line = screen.RowText(row);
      size_t start = line.find_first_of("\xba");
      if (start == std::string::npos) break;
      size_t end = line.find('\xba', start + 1);
      std::string inside = line.substr(start + 1, end - start - 1);
      size_t first = inside.find_first_not_of(' '), last = inside.find_last_not_of(' ');
      if (first == std::string::npos) break;
      names.push_back(inside.substr(first, last - first + 1));
    }
    return names;
  }

  ScriptedScreen s_;
  testkit::ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
  testkit::InDirectory here_{dir_};  // the picker starts in the current directory
};

TEST_F(FilePickerTest, ListsMatchingFilesSortedWithoutCase) {
  s_.Pattern();
  const platform::CellBuffer before = s_.con.screen();
  EXPECT_EQ(Pick({k::kKeyEsc}, "*.EXE", false), "");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a.EXE", "b.exe", "Guide.EXE"}));
  EXPECT_EQ(s_.con.screen(), before);
}

TEST_F(FilePickerTest, EnterReturnsTheFullPath) {
  EXPECT_EQ(Pick({k::kKeyDown, k::kKeyEnter}, "*.exe", false), (dir_ / "b.exe").string());
  EXPECT_EQ(fs::current_path(), dir_);
}

TEST_F(FilePickerTest, LetterJumpsAndMouse) {
  EXPECT_EQ(Pick({'g', k::kMouseLeftButton}, "*.exe", false), (dir_ / "Guide.EXE").string());
  ScriptedScreen other;
  other.term.Keys({k::kMouseDown, k::kMouseDown, k::kMouseDown, k::kMouseDown, k::kKeyEnter});
  EXPECT_EQ(PickFileDialog(other.con, "*.exe", false), (dir_ / "Guide.EXE").string());  // stops at the end
}

TEST_F(FilePickerTest, RightButtonLeaves) {
  EXPECT_EQ(Pick({k::kMouseRightButton}, "*.*", false), "");
}

TEST_F(FilePickerTest, DirectoriesFirstAndWalkingIntoThem) {
  // "..", Archive, sub, then the files.
  const std::string chosen = Pick({k::kKeyDown, k::kKeyDown, k::kKeyEnter, k::kKeyDown, k::kKeyEnter}, "*.EXE", true);
  EXPECT_EQ(chosen, (dir_ / "sub" / "inner.exe").string());
  EXPECT_EQ(fs::current_path(), dir_);
}

TEST_F(FilePickerTest, ShowsDirectoriesDistinctly) {
  Pick({k::kKeyEsc}, "*.EXE", true);
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].substr(0, 2), "..");
  EXPECT_NE(shown[0].find("<DIR>"), std::string::npos);
  EXPECT_EQ(shown[1].substr(0, 7), "Archive");
  EXPECT_NE(shown[2].find("<DIR>"), std::string::npos);
  EXPECT_EQ(shown[3], "a.EXE");
}

TEST_F(FilePickerTest, ParentDirectoryComesBackOnTheDirectoryLeft) {
  // Into sub, then ".." back: the bar stands on sub again, so Enter goes in once more.
  const std::string chosen =
      Pick({'s', k::kKeyEnter, k::kKeyEnter, k::kKeyEnter, k::kKeyDown, k::kKeyEnter}, "*.EXE", true);
  EXPECT_EQ(chosen, (dir_ / "sub" / "inner.exe").string());
}

TEST_F(FilePickerTest, WithoutDirectoryChangeNoDirectoriesAreOffered) {
  Pick({k::kKeyEsc}, "*.*", false);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a.EXE", "b.exe", "Guide.EXE", "notes.txt"}));
}

// A UTF-8 name shows as its glyphs; one with a character that has none shows "?" there and still opens.
TEST_F(FilePickerTest, Utf8NamesShowAsTheirGlyphs) {
  scratch_.Write("été.txt", "x");
  scratch_.Write("日本.txt", "y");
  EXPECT_EQ(Pick({k::kKeyEsc}, "*.TXT", false), "");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"??.txt", "notes.txt", "\x82t\x82.txt"}));
  const std::string picked = Pick({k::kKeyEnter}, "*.TXT", false);
  EXPECT_EQ(picked, (dir_ / "??.txt").string());
  EXPECT_EQ(platform::ReadWholeFile(picked), testkit::Bytes("y"));
}

TEST_F(FilePickerTest, NothingMatchingGivesEmpty) {
  EXPECT_EQ(Pick({}, "*.LST", false), "");
  EXPECT_EQ(s_.term.keys_left(), 0u);
}

// Runs an action just before the script's n-th key is handed over: the world changing while a
// screen waits.
class ActingTerminal final : public platform::Terminal {
 public:
  ActingTerminal(testkit::ScriptedTerminal& inner, int n, std::function<void()> action)
      : inner_(inner), n_(n), action_(std::move(action)) {}
  void Present(const platform::CellBuffer& cells, const platform::CursorState& cursor) override {
    inner_.Present(cells, cursor);
  }
  std::optional<int> ReadKey(int timeout_ms) override {
    if (++reads_ == n_) action_();
    return inner_.ReadKey(timeout_ms);
  }
  void FlushInput() override { inner_.FlushInput(); }
  void Suspend() override {}
  void Resume() override {}

 private:
  testkit::ScriptedTerminal& inner_;
  int n_;
  std::function<void()> action_;
  int reads_ = 0;
};

TEST_F(FilePickerTest, DirectoryGoneBeforeItIsEnteredStaysInTheList) {
  ActingTerminal term(s_.term, 2, [&] { fs::remove_all(dir_ / "sub"); });
  platform::Console con(term, s_.services);
  // 's' puts the bar on sub, which goes before Enter: a notice (taken away by Esc), and the list stays.
  for (int key : {int{'s'}, int{k::kKeyEnter}, int{k::kKeyEsc}, int{'b'}, int{k::kKeyEnter}}) s_.term.Keys({key});
  EXPECT_EQ(PickFileDialog(con, "*.EXE", true), (dir_ / "b.exe").string());
  EXPECT_EQ(s_.term.keys_left(), 0u);
}

TEST_F(FilePickerTest, VanishedCurrentDirectoryGivesEmpty) {
  fs::create_directory(dir_ / "gone");
  fs::current_path(dir_ / "gone");
  fs::remove(dir_ / "gone");
  EXPECT_EQ(Pick({}, "*.*", true), "");
}

TEST_F(FilePickerTest, UnreadableDirectoryIsNotEntered) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  fs::permissions(dir_ / "sub", fs::perms::none);
  // Enter on sub: a notice (taken away by Esc), and the list stays; Home then Enter walks up instead.
  const std::string chosen = Pick({'s', k::kKeyEnter, k::kKeyEsc, 'b', k::kKeyEnter}, "*.EXE", true);
  EXPECT_EQ(chosen, (dir_ / "b.exe").string());
}

TEST_F(FilePickerTest, UnreadableStartingDirectoryGivesEmpty) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  fs::current_path(dir_ / "sub");
  fs::permissions(dir_ / "sub", fs::perms::owner_exec);
  EXPECT_EQ(Pick({}, "*.*", true), "");
}

}  // namespace
}  // namespace scv::tui
