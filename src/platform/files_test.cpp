#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
TEST(FileNamesTest, CodePage437InsideUtf8OnDisk) {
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

TEST_F(FilesTest, ANameShownWithQuestionMarksStillOpens) {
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

// A directory, a pipe and a device are no files: they are refused at once, before any read could wait.
TEST_F(FilesTest, OnlyRegularFilesAreOpened) {
  const std::string fifo = dir_.Path("pipe");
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
  char buf[4];
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
}

TEST_F(FilesTest, WhatCannotBeReplaced) {
  const std::string fifo = dir_.Path("pipe.exe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  dir_.MakeDirectory("sub.exe");
  dir_.Write("doc.exe", "x");
  EXPECT_EQ(CheckReplaceable(dir_.Path("sub.exe")), ReplaceProblem::kDirectory);
  EXPECT_EQ(CheckReplaceable(fifo), ReplaceProblem::kNotAFile);
  EXPECT_EQ(CheckReplaceable(dir_.Path("doc.exe")), std::nullopt);
  EXPECT_EQ(CheckReplaceable(dir_.Path("new.exe")), std::nullopt);
}

// What a signal handler calls: the files being written go, the finished ones stay.
TEST_F(FilesTest, TemporaryFilesGoWhenTheProgramIsEnded) {
  auto entries = [&] { return std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()); };
  {
    ReplacingFile done(dir_.Path("done.exe"));
    done.Commit();
    ReplacingFile first(dir_.Path("a.exe")), second(dir_.Path("b.exe"));
    EXPECT_EQ(entries(), 3);
    RemoveTemporaryFiles();
    EXPECT_EQ(entries(), 1);
  }
  EXPECT_EQ(entries(), 1);
  EXPECT_TRUE(FileExists(dir_.Path("done.exe")));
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

// A new file that must replace nothing: placed while its name is free; a file or a dangling link that
// took the name meanwhile stays, the new file goes, and the failure says the file exists.
TEST_F(FilesTest, ReplacingFileCommittedAsNewReplacesNothing) {
  {
    ReplacingFile out(dir_.Path("free.txt"));
    out.file().Write("new", 3);
    EXPECT_EQ(out.TryCommitNew(), std::nullopt);
  }
  EXPECT_EQ(dir_.Read("free.txt"), "new");
  for (const char* name : {"file.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    ReplacingFile out(dir_.Path(name));
    out.file().Write("new", 3);
    if (std::string(name) == "file.txt") {
      dir_.Write(name, "there first");
    } else {
      fs::create_symlink("nowhere", dir_.path() / name);
    }
    const std::optional<IoError> failure = out.TryCommitNew();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), 80);
  }
  EXPECT_EQ(dir_.Read("file.txt"), "there first");
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3) << "no new file left";
}

// A pipe, a device or a directory under the name is refused before anything is written, the way opening
// it is: renaming a new file over it would put a plain file in the place of a device node.
TEST_F(FilesTest, ReplacingFileRefusesWhatIsNoRegularFile) {
  const std::string fifo = dir_.Path("pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  dir_.MakeDirectory("sub.txt");
  fs::create_symlink("pipe.txt", dir_.path() / "link.txt");
  for (const std::string& name : {fifo, dir_.Path("sub.txt"), dir_.Path("link.txt")}) {
    for (bool keep_old : {false, true}) {
      SCOPED_TRACE(name + (keep_old ? " keeping the old file" : ""));
      try {
        if (keep_old) {
          ReplacingFile out(name, ReplacingFile::KeepOldFile{});
          out.Commit();
        } else {
          ReplacingFile out(name);
          out.Commit();
        }
        ADD_FAILURE() << "replaced";
      } catch (const IoError& e) {
        EXPECT_EQ(e.code(), 5);
      }
    }
  }
  EXPECT_EQ(KindOf(fifo), EntryKind::kOther);
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(KindOf(dir_.Path("sub.txt")), EntryKind::kDirectory);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3) << "no new file left";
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
