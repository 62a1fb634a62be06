#include "platform/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/replacing_file.h"
#include "testkit/files.h"

namespace scv::platform {
namespace {

namespace fs = std::filesystem;

class FileNamesTest : public ::testing::Test {
 protected:
  testkit::ScratchDir dir_;
};

TEST_F(FileNamesTest, NamesAreFoundInEitherCaseOfLetters) {
  dir_.Write("Guide.TXT", "x");
  EXPECT_EQ(ResolveName(dir_.Path("GUIDE.txt")), dir_.Path("Guide.TXT"));
  EXPECT_TRUE(FileExists(dir_.Path("guide.txt")));
  EXPECT_EQ(ResolveName(dir_.Path("other.txt")), dir_.Path("other.txt"));
  EXPECT_FALSE(FileExists(dir_.Path("other.txt")));
  // Directories on the way are looked up too.
  dir_.MakeDirectory("Docs");
  dir_.Write("Docs/Notes.txt", "x");
  EXPECT_EQ(ResolveName(dir_.Path("DOCS/NOTES.TXT")), dir_.Path("Docs/Notes.txt"));
  // Only a-z fold: "é" (130) is not "É" (144).
  dir_.Write("été.txt", "x");
  EXPECT_TRUE(FileExists(dir_.Path("\x82t\x82.TXT")));
  EXPECT_FALSE(FileExists(dir_.Path("\x90T\x90.TXT")));
}

// Names inside the programs are code page 437; on disk they are UTF-8.
TEST_F(FileNamesTest, CodePage437InsideUtf8OnDisk) {
  struct Case {
    const char* what;
    std::string disk;
    std::string inside;
  };
  const Case cases[] = {
      {"ASCII", "guide.txt", "guide.txt"},
      {"letters with glyphs", "Été résumé.txt", "\x90t\x82 r\x82sum\x82.txt"},
      {"box drawing", "╔═╗", "\xC9\xCD\xBB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameFromDisk(c.disk), c.inside) << c.what;
    EXPECT_EQ(NameToDisk(c.inside), c.disk) << c.what;
  }
  // What has no glyph shows as "?": a character beyond the set, a control code's glyph, a stray byte.
  EXPECT_EQ(NameFromDisk("日本.txt"), "??.txt");
  EXPECT_EQ(NameFromDisk("☺.txt"), "?.txt");
  EXPECT_EQ(NameFromDisk("caf\xE9.txt"), "caf?.txt");
}

TEST_F(FileNamesTest, ANameShownWithQuestionMarksStillOpens) {
  dir_.MakeDirectory("文档");
  dir_.Write("文档/日本.txt", "nihon");
  dir_.Write("caf\xE9.txt", "latin-1");
  std::optional<std::vector<DirectoryEntry>> listed = ListDirectory(dir_.Path("??"));
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "??.txt");
  EXPECT_EQ((*listed)[0].kind, EntryKind::kFile);
  EXPECT_EQ(ReadWholeFile(dir_.Path("?\?/??.txt")), testkit::Bytes("nihon"));
  EXPECT_EQ(ReadWholeFile(dir_.Path("CAF?.TXT")), testkit::Bytes("latin-1"));
  // A new file beside it is made in the directory the "?" stood for.
  {
    ReplacingFile out(dir_.Path("?\?/new.txt"));
    out.file().Write("new", 3);
    out.Commit();
  }
  EXPECT_EQ(testkit::ReadFile(dir_.Path("文档/new.txt")), "new");
}

TEST_F(FileNamesTest, KindOfTellsADanglingLink) {
  fs::create_symlink("nowhere", dir_.path() / "dangling");
  fs::create_symlink("loop", dir_.path() / "loop");
  fs::create_symlink(dir_.Write("file", "x"), dir_.path() / "good");
  EXPECT_EQ(KindOf(dir_.Path("dangling")), EntryKind::kDanglingLink);
  EXPECT_EQ(KindOf(dir_.Path("loop")), EntryKind::kDanglingLink);
  EXPECT_EQ(KindOf(dir_.Path("good")), EntryKind::kFile);
  EXPECT_EQ(KindOf(dir_.Path("none")), EntryKind::kNone);
  EXPECT_FALSE(EntryExists(dir_.Path("dangling")));
}

// An environment variable set (or, empty, unset) for as long as it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value.empty()) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The state folder follows XDG_STATE_HOME where it is an absolute path, else the home folder; it is made
// for the user alone.
TEST_F(FileNamesTest, TheStateFolderIsMadeWhereTheUserKeepsState) {
  ScopedEnv state("XDG_STATE_HOME", dir_.Path("state"));
  ScopedEnv home("HOME", dir_.Path("home"));
  EXPECT_EQ(StateDirectory(), dir_.Path("state/scrivona"));
  struct stat st;
  ASSERT_EQ(::stat(dir_.Path("state/scrivona").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const char* unusable : {"", "relative/state"}) {
    ScopedEnv other("XDG_STATE_HOME", unusable);
    EXPECT_EQ(StateDirectory(), dir_.Path("home/.local/state/scrivona"));
  }
  dir_.Write("blocked", "a file where the folder would be");
  ScopedEnv blocked("XDG_STATE_HOME", dir_.Path("blocked"));
  EXPECT_EQ(StateDirectory(), std::nullopt);
}

// With a cache for the compile, names in other capitals are found as without one, and so are names made,
// renamed or removed after the folder was first read.
TEST_F(FileNamesTest, ADirectoryCacheFindsWhatALookupFinds) {
  dir_.Write("Guide.TXT", "g");
  dir_.MakeDirectory("Docs");
  dir_.Write("Docs/Part.txt", "p");
  DirectoryCache cache;
  EXPECT_EQ(ResolveName(dir_.Path("GUIDE.txt")), dir_.Path("Guide.TXT"));
  EXPECT_EQ(ResolveName(dir_.Path("docs/PART.TXT")), dir_.Path("Docs/Part.txt"));
  dir_.Write("Later.txt", "l");
  EXPECT_EQ(ResolveName(dir_.Path("LATER.TXT")), dir_.Path("Later.txt"));
  fs::rename(dir_.path() / "Guide.TXT", dir_.path() / "GUIDE.Txt");
  EXPECT_EQ(ResolveName(dir_.Path("guide.txt")), dir_.Path("GUIDE.Txt"));
  fs::remove(dir_.path() / "GUIDE.Txt");
  EXPECT_EQ(ResolveName(dir_.Path("guide.txt")), dir_.Path("guide.txt"));
  EXPECT_FALSE(FileExists(dir_.Path("Guide.txt")));
}

}  // namespace
}  // namespace scv::platform

// The own file found by the name the program was started by is the one the system ran.
TEST(OwnExePath, IsTheFileTheSystemRan) {
  EXPECT_EQ(scv::platform::OwnExePath(), std::filesystem::read_symlink("/proc/self/exe").string());
  const std::string started = scv::platform::StartedExePath();
  EXPECT_EQ(started.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(started, "/proc/self/exe")) << started;
}
