#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/io_error.h"

namespace scv::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/scv-files-XXXXXX";
    dir_ = ::mkdtemp(templ);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(FilesTest, NamesAreFoundInEitherCaseOfLetters) {
  Put("Guide.TXT", "x");
  EXPECT_EQ(ResolveName(Path("GUIDE.txt")), Path("Guide.TXT"));
  EXPECT_TRUE(FileExists(Path("guide.txt")));
  EXPECT_EQ(ResolveName(Path("other.txt")), Path("other.txt"));
  EXPECT_FALSE(FileExists(Path("other.txt")));
  // Only a-z fold: an accented byte must match exactly.
  Put("\xE9t\xE9.txt", "x");
  EXPECT_FALSE(FileExists(Path("\xC9T\xC9.TXT")));
}

TEST_F(FilesTest, ReadingPastTheEndIsDiskReadError) {
  Put("short", "abc");
  File f(Path("short"), File::Mode::kRead);
  char buf[8];
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
  f.Seek(0);
  try {
    f.ReadExact(buf, 4);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 100);
  }
}

TEST_F(FilesTest, OpeningAMissingFileIsFileNotFound) {
  try {
    File f(Path("missing"), File::Mode::kRead);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

TEST_F(FilesTest, ReplacingFileKeepsTheOldFileUntilCommit) {
  Put("doc.exe", "old");
  {
    ReplacingFile out(Path("doc.exe"), 0755);
    out.file().Write("new contents", 12);
    EXPECT_EQ(ReadWholeFile(Path("doc.exe")), std::vector<uint8_t>({'o', 'l', 'd'}));
    // Abandoned: the old file stays and the half-written one goes.
  }
  EXPECT_EQ(ReadWholeFile(Path("doc.exe")), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  ReplacingFile out(Path("doc.exe"), 0755);
  out.file().Write("new", 3);
  out.Commit();
  EXPECT_EQ(ReadWholeFile(Path("doc.exe")), std::vector<uint8_t>({'n', 'e', 'w'}));
  struct stat st;
  ASSERT_EQ(::stat(Path("doc.exe").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(FilesTest, ReplacingFileInAMissingDirectoryIsPathNotFound) {
  try {
    ReplacingFile out(Path("no/such/doc.exe"));
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

TEST(IoErrorTest, ErrnoMapsToDosNumbers) {
  struct Case {
    int err;
    IoDirection dir;
    int code;
  } cases[] = {
      {ENOENT, IoDirection::kRead, 2},  {ENOTDIR, IoDirection::kRead, 3}, {EMFILE, IoDirection::kRead, 4},
      {EACCES, IoDirection::kWrite, 5}, {EBADF, IoDirection::kRead, 6},   {ENOMEM, IoDirection::kRead, 8},
      {EROFS, IoDirection::kWrite, 150}, {EIO, IoDirection::kRead, 100},  {EIO, IoDirection::kWrite, 101},
      {ENOSPC, IoDirection::kWrite, 101},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err, c.dir), c.code) << c.err;
}

TEST(IoErrorTest, CodeLocationIsStableAndNamesTheLine) {
  uint32_t a = CodeLocation(), b = CodeLocation();
  EXPECT_EQ(a >> 16, b >> 16);
  EXPECT_EQ((b & 0xFFFF) - (a & 0xFFFF), 0u);  // same line
  uint32_t c = CodeLocation();
  EXPECT_EQ((c & 0xFFFF) - (a & 0xFFFF), 3u);
}

}  // namespace
}  // namespace scv::platform
