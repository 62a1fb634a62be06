#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/io_error.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"

namespace scv::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  testkit::ScratchDir dir_;
};

TEST_F(FilesTest, NamesAreFoundInEitherCaseOfLetters) {
  dir_.Write("Guide.TXT", "x");
  EXPECT_EQ(ResolveName(dir_.Path("GUIDE.txt")), dir_.Path("Guide.TXT"));
  EXPECT_TRUE(FileExists(dir_.Path("guide.txt")));
  EXPECT_EQ(ResolveName(dir_.Path("other.txt")), dir_.Path("other.txt"));
  EXPECT_FALSE(FileExists(dir_.Path("other.txt")));
  // Only a-z fold: an accented byte must match exactly.
  dir_.Write("\xE9t\xE9.txt", "x");
  EXPECT_FALSE(FileExists(dir_.Path("\xC9T\xC9.TXT")));
}

TEST_F(FilesTest, ReadingPastTheEndIsDiskReadError) {
  dir_.Write("short", "abc");
  File f(dir_.Path("short"), File::Mode::kRead);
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
    File f(dir_.Path("missing"), File::Mode::kRead);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

TEST_F(FilesTest, OnlyARegularFileOpensForReadingAndAFifoDoesNotBlock) {
  const std::string fifo = dir_.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A FIFO without a writer would block a plain open for ever; this returns at once with an error.
  for (const std::string& name : {fifo, dir_.MakeDirectory("folder"), std::string("/dev/null")}) {
    try {
      File f(name, File::Mode::kRead);
      FAIL() << name << " opened";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), 5) << name;
    }
  }
  // A regular file reads as before, in blocking mode.
  dir_.Write("plain", "abc");
  File f(dir_.Path("plain"), File::Mode::kRead);
  char buf[4];
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
}

TEST_F(FilesTest, ReplacingFileKeepsTheOldFileUntilCommit) {
  dir_.Write("doc.exe", "old");
  {
    ReplacingFile out(dir_.Path("doc.exe"), 0755);
    out.file().Write("new contents", 12);
    EXPECT_EQ(ReadWholeFile(dir_.Path("doc.exe")), std::vector<uint8_t>({'o', 'l', 'd'}));
    // Abandoned: the old file stays and the half-written one goes.
  }
  EXPECT_EQ(ReadWholeFile(dir_.Path("doc.exe")), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);

  ReplacingFile out(dir_.Path("doc.exe"), 0755);
  out.file().Write("new", 3);
  out.Commit();
  EXPECT_EQ(ReadWholeFile(dir_.Path("doc.exe")), std::vector<uint8_t>({'n', 'e', 'w'}));
  struct stat st;
  ASSERT_EQ(::stat(dir_.Path("doc.exe").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// Saving an edited file: the bits it had stay, whatever the umask says, and a link keeps pointing at it.
TEST_F(FilesTest, ReplacingFileKeepingTheOldOneKeepsItsModeAndLinks) {
  const std::string real = dir_.Write("notes.txt", "old");
  ASSERT_EQ(::chmod(real.c_str(), 0664), 0);
  fs::create_symlink("notes.txt", dir_.path() / "link.txt");
  const mode_t old_mask = ::umask(077);
  {
    ReplacingFile out(dir_.Path("link.txt"), ReplacingFile::KeepOldFile{});
    out.file().Write("new", 3);
    out.Commit();
  }
  {
    ReplacingFile fresh(dir_.Path("fresh.txt"), ReplacingFile::KeepOldFile{});
    fresh.Commit();
  }
  ::umask(old_mask);
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(dir_.Read("notes.txt"), "new");
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  ASSERT_EQ(::stat(dir_.Path("fresh.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new file: 0666 less the umask";
}

// A file-size limit is met like a full disk: an error to report, and the old file kept.
TEST_F(FilesTest, ReplacingFilePastTheFileSizeLimitIsADiskWriteError) {
  dir_.Write("notes.txt", "old");
  int code = 0;
  try {
    testkit::FileSizeLimit limit(1000);
    ReplacingFile out(dir_.Path("notes.txt"));
    out.file().Write(std::string(4000, 'x').data(), 4000);
    out.Commit();
  } catch (const IoError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(dir_.Read("notes.txt"), "old");
}

TEST_F(FilesTest, ReplacingFileInAMissingDirectoryIsPathNotFound) {
  try {
    ReplacingFile out(dir_.Path("no/such/doc.exe"));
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
      {ENOENT, IoDirection::kRead, 2},    {ENOTDIR, IoDirection::kRead, 3}, {EMFILE, IoDirection::kRead, 4},
      {EACCES, IoDirection::kWrite, 5},   {EBADF, IoDirection::kRead, 6},   {ENOMEM, IoDirection::kRead, 8},
      {EROFS, IoDirection::kWrite, 150},  {EIO, IoDirection::kRead, 100},   {EIO, IoDirection::kWrite, 101},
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
