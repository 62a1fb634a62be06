/*
 * Checks how File opens and reads real files in a scratch directory, and how failures become DOS
 * error numbers. The file tests provoke an error by opening or reading and compare the code of the
 * IoError caught. The IoErrorTest cases need no files: they call the errno mapping and
 * CodeLocation directly.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_names.h"
#include "platform/io_error.h"
#include "testkit/files.h"

namespace scv::platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  testkit::ScratchDir dir_;
};

// A directory, a pipe and a device are no files: they are refused at once, before any read could wait.
TEST_F(FilesTest, OnlyRegularFilesAreOpened) {
  const std::string fifo = dir_.Path("pipe");
  // Must succeed before going on: with no pipe there, kCreate would simply make a regular file of
  // that name.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  dir_.MakeDirectory("sub");
  struct Case {
    std::string name;
    EntryKind kind;
    int code;
  };
  const Case cases[] = {
      {fifo, EntryKind::kOther, 5},
      {"/dev/zero", EntryKind::kOther, 5},
      {"/dev/urandom", EntryKind::kOther, 5},
      {"/dev/null", EntryKind::kOther, 5},
      {dir_.Path("sub"), EntryKind::kDirectory, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf(c.name), c.kind) << c.name;
    EXPECT_FALSE(FileExists(c.name)) << c.name;
    // kCreate matters here as well, since its O_CREAT and O_TRUNC must not get past the check of
    // an existing name.
    for (File::Mode mode : {File::Mode::kRead, File::Mode::kReadWrite, File::Mode::kCreate, File::Mode::kAppend}) {
      try {
        File f(c.name, mode);
        ADD_FAILURE() << c.name << " opened";
      } catch (const IoError& e) {
        EXPECT_EQ(e.code(), c.code) << c.name;
      }
    }
  }
  EXPECT_EQ(KindOf(dir_.Path("missing")), EntryKind::kNone);
  // A regular file reads as before, in blocking mode.
  dir_.Write("plain", "abc");
  File f(dir_.Path("plain"), File::Mode::kRead);
  // One byte larger than the file, so Read has to meet the end and still return the 3 bytes it
  // has.
  char buf[4];
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
}

TEST_F(FilesTest, ReadingPastTheEndIsDiskReadError) {
  dir_.Write("short", "abc");
  File f(dir_.Path("short"), File::Mode::kRead);
  char buf[8];
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
  // Back to the start, so that ReadExact gets 3 of its 4 bytes and fails on a partial read, not on
  // an empty one.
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

// EIO stands here twice because its number depends on the direction: 100 for reading, 101 for
// writing.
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

// The distance between the lines that set a and c is part of the test: c stands three lines below
// a, so a line added or removed between them changes the expected 3. The high halves agree because
// both calls are in the same source file.
TEST(IoErrorTest, CodeLocationIsStableAndNamesTheLine) {
  uint32_t a = CodeLocation(), b = CodeLocation();
  EXPECT_EQ(a >> 16, b >> 16);
  EXPECT_EQ((b & 0xFFFF) - (a & 0xFFFF), 0u);  // same line
  uint32_t c = CodeLocation();
  EXPECT_EQ((c & 0xFFFF) - (a & 0xFFFF), 3u);
}

}  // namespace
}  // namespace scv::platform
