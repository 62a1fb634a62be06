#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "testkit/file_size_limit.h"
#include "testkit/files.h"

namespace scv::platform {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
 protected:
  testkit::ScratchDir dir_;
};

TEST_F(ReplacingFileTest, WhatCannotBeReplaced) {
  const std::string fifo = dir_.Path("pipe.exe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  dir_.MakeDirectory("sub.exe");
  dir_.Write("doc.exe", "x");
  EXPECT_EQ(CheckReplaceable(dir_.Path("sub.exe")), ReplaceProblem::kDirectory);
  EXPECT_EQ(CheckReplaceable(fifo), ReplaceProblem::kNotAFile);
  EXPECT_EQ(CheckReplaceable(dir_.Path("doc.exe")), std::nullopt);
  EXPECT_EQ(CheckReplaceable(dir_.Path("new.exe")), std::nullopt);
}

// New files made the named way, as on a file system without unnamed ones, for as long as it lives.
class NamedTemporaryFiles {
 public:
  explicit NamedTemporaryFiles(bool named) { UseNamedTemporaryFiles(named); }
  ~NamedTemporaryFiles() { UseNamedTemporaryFiles(false); }
  NamedTemporaryFiles(const NamedTemporaryFiles&) = delete;
  NamedTemporaryFiles& operator=(const NamedTemporaryFiles&) = delete;
};

size_t EntryCount(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Files being written have no name where the file system allows it, so that nothing is left even after
// a kill; where they have one, what a signal handler calls takes them away and leaves the finished ones.
TEST_F(ReplacingFileTest, TemporaryFilesGoWhenTheProgramIsEnded) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    NamedTemporaryFiles way(named);
    testkit::ScratchDir dir;
    {
      ReplacingFile done(dir.Path("done.exe"));
      done.Commit();
      ReplacingFile first(dir.Path("a.exe")), second(dir.Path("b.exe"));
      EXPECT_EQ(EntryCount(dir.path()), named ? 3u : 1u);
      RemoveTemporaryFiles();
      EXPECT_EQ(EntryCount(dir.path()), 1u);
    }
    EXPECT_EQ(EntryCount(dir.path()), 1u);
    EXPECT_TRUE(FileExists(dir.Path("done.exe")));
  }
}

TEST_F(ReplacingFileTest, KeepsTheOldFileUntilCommit) {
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
TEST_F(ReplacingFileTest, KeepingTheOldOneKeepsItsModeAndLinks) {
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
  // A copy that takes an old file's place keeps its bits too; a new one is 0644 less the umask.
  const std::string copy = dir_.Write("copy.txt", "old");
  ASSERT_EQ(::chmod(copy.c_str(), 0664), 0);
  for (const std::string& name : {copy, dir_.Path("new-copy.txt")}) {
    std::optional<IoError> failure;
    ReplacingFile out(name, ReplacingFile::KeepModeBits{}, failure);
    ASSERT_EQ(failure, std::nullopt);
    EXPECT_EQ(out.TryCommit(), std::nullopt);
  }
  ::umask(old_mask);
  struct stat bits;
  ASSERT_EQ(::stat(copy.c_str(), &bits), 0);
  EXPECT_EQ(bits.st_mode & 07777, 0664u);
  ASSERT_EQ(::stat(dir_.Path("new-copy.txt").c_str(), &bits), 0);
  EXPECT_EQ(bits.st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(dir_.Read("notes.txt"), "new");
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  ASSERT_EQ(::stat(dir_.Path("fresh.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new file: 0666 less the umask";
}

// A file-size limit is met like a full disk: an error to report, and the old file kept.
TEST_F(ReplacingFileTest, PastTheFileSizeLimitIsADiskWriteError) {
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
TEST_F(ReplacingFileTest, CommittedAsNewReplacesNothing) {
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
  // Nor is it made through a link that names a file.
  fs::create_symlink("free.txt", dir_.path() / "to-free.txt");
  {
    ReplacingFile out(dir_.Path("to-free.txt"));
    out.file().Write("through", 7);
    const std::optional<IoError> failure = out.TryCommitNew();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), 80);
  }
  EXPECT_EQ(dir_.Read("free.txt"), "new");
  fs::remove(dir_.path() / "to-free.txt");
  EXPECT_EQ(dir_.Read("file.txt"), "there first");
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3) << "no new file left";
}

// A pipe, a device or a directory under the name is refused before anything is written, the way opening
// it is: renaming a new file over it would put a plain file in the place of a device node.
TEST_F(ReplacingFileTest, RefusesWhatIsNoRegularFile) {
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

TEST_F(ReplacingFileTest, InAMissingDirectoryIsPathNotFound) {
  try {
    ReplacingFile out(dir_.Path("no/such/doc.exe"));
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

// Every writer writes through a symbolic link to the file it names, as cp and the shell do: the link
// stays, its target gets the text (and is made where it is missing).
TEST_F(ReplacingFileTest, WritesThroughLinks) {
  struct Case {
    const char* name;    // the name written to
    const char* target;  // where the text lands
  };
  dir_.MakeDirectory("sub");
  dir_.Write("real.txt", "old");
  fs::create_symlink("real.txt", dir_.path() / "link.txt");
  fs::create_symlink("../real.txt", dir_.path() / "sub/up.txt");
  fs::create_symlink("link.txt", dir_.path() / "chain.txt");
  fs::create_symlink(dir_.Path("real.txt"), dir_.path() / "absolute.txt");
  fs::create_symlink("sub/made.txt", dir_.path() / "dangling.txt");
  const Case cases[] = {{"link.txt", "real.txt"},
                        {"sub/up.txt", "real.txt"},
                        {"chain.txt", "real.txt"},
                        {"absolute.txt", "real.txt"},
                        {"dangling.txt", "sub/made.txt"}};
  for (bool keep_old : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (keep_old ? ", the editor's form" : ""));
      const std::string text = std::string("through ") + c.name;
      if (keep_old) {
        ReplacingFile out(dir_.Path(c.name), KeepOldFile{});
        out.file().Write(text.data(), text.size());
        out.Commit();
      } else {
        ReplacingFile out(dir_.Path(c.name), 0644);
        out.file().Write(text.data(), text.size());
        out.Commit();
      }
      EXPECT_TRUE(fs::is_symlink(dir_.path() / c.name));
      EXPECT_EQ(dir_.Read(c.target), text);
      EXPECT_EQ(CheckReplaceable(dir_.Path(c.name)), std::nullopt);
    }
  }
  // A chain that never ends names no file: refused, and the links stay.
  fs::create_symlink("loop.txt", dir_.path() / "loop.txt");
  EXPECT_THROW(ReplacingFile(dir_.Path("loop.txt")), IoError);
  EXPECT_EQ(CheckReplaceable(dir_.Path("loop.txt")), ReplaceProblem::kNotAFile);
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "loop.txt"));
  EXPECT_EQ(EntryCount(dir_.path()), 7u) << "no new file left beside the links";
  EXPECT_EQ(EntryCount(dir_.path() / "sub"), 2u);
}

// A name as long as a directory entry may be still saves: the new file's own name, where it has one, is
// a short one.
TEST_F(ReplacingFileTest, SavesTheLongestNames) {
  const std::string name = std::string(251, 'n') + ".txt";
  ASSERT_EQ(name.size(), 255u);
  for (bool named : {false, true}) {
    for (bool keep_old : {false, true}) {
      SCOPED_TRACE(std::string(named ? "named" : "unnamed") + (keep_old ? ", the editor's form" : ""));
      NamedTemporaryFiles way(named);
      const std::string text = std::string(named ? "named" : "unnamed") + (keep_old ? " kept" : "");
      for (int round = 0; round < 2; ++round) {  // made, then replaced
        if (keep_old) {
          ReplacingFile out(dir_.Path(name), KeepOldFile{});
          out.file().Write(text.data(), text.size());
          out.Commit();
        } else {
          ReplacingFile out(dir_.Path(name));
          out.file().Write(text.data(), text.size());
          out.Commit();
        }
        EXPECT_EQ(dir_.Read(name), text);
      }
      EXPECT_EQ(EntryCount(dir_.path()), 1u);
    }
  }
}

// The editor's form keeps what the file is: a hard link sees the new text (the file is written in place),
// the owner stays, and a write that cannot be whole (here a file-size limit) leaves the old bytes as they
// were, under every name.
TEST_F(ReplacingFileTest, KeepingTheOldOneKeepsHardLinksAndOwners) {
  const std::string doc = dir_.Write("doc.txt", "the old text\r\n");
  ASSERT_EQ(::link(doc.c_str(), dir_.Path("other.txt").c_str()), 0);
  struct stat before, after;
  ASSERT_EQ(::stat(doc.c_str(), &before), 0);
  for (const std::string text : {"a longer new text than before\r\n", "short\r\n"}) {
    ReplacingFile out(doc, KeepOldFile{});
    out.file().Write(text.data(), text.size());
    out.Commit();
    EXPECT_EQ(dir_.Read("other.txt"), text);
    EXPECT_EQ(dir_.Read("doc.txt"), text);
    EXPECT_EQ(out.identity(), IdentifyEntry(doc));
  }
  ASSERT_EQ(::stat(doc.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);

  int code = 0;
  try {
    testkit::FileSizeLimit limit(1000);
    ReplacingFile out(doc, KeepOldFile{});
    out.file().Write(std::string(4000, 'x').data(), 4000);
    out.Commit();
  } catch (const IoError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(dir_.Read("other.txt"), "short\r\n");

  // Only a privileged program may give a new file away; for the others the owner question is the
  // ordinary users' test's (a file of another owner is written in place).
  if (::geteuid() != 0) return;
  const std::string owned = dir_.Write("owned.txt", "theirs");
  ASSERT_EQ(::chown(owned.c_str(), 12345, 12346), 0);
  ASSERT_EQ(::chmod(owned.c_str(), 0640), 0);
  {
    ReplacingFile out(owned, KeepOldFile{});
    out.file().Write("saved", 5);
    out.Commit();
  }
  ASSERT_EQ(::stat(owned.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 12345u);
  EXPECT_EQ(after.st_gid, 12346u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.Read("owned.txt"), "saved");
}

// A save held to the file that was opened: what was put under the name since (a link, another file, a
// file where there was none) is refused, before anything is written or at the commit, and stays as it
// is. A file that has gone is made again, and a save's own new file is what the next save is held to.
TEST_F(ReplacingFileTest, ASaveIsHeldToTheFileOpened) {
  using Change = std::function<void(const testkit::ScratchDir& dir, const std::string& doc)>;
  struct Case {
    const char* what;
    bool there_at_open;
    Change change;  // what happens to the name after the opening
    bool refused;
  };
  const Case cases[] = {
      {"nothing", true, [](const testkit::ScratchDir&, const std::string&) {}, false},
      {"a link swapped in", true,
       [](const testkit::ScratchDir& dir, const std::string& doc) {
         fs::remove(doc);
         fs::create_symlink(dir.Write("elsewhere.txt", "elsewhere"), doc);
       },
       true},
      {"another file renamed over it", true,
       [](const testkit::ScratchDir& dir, const std::string& doc) { fs::rename(dir.Write("new.txt", "another"), doc); },
       true},
      {"a file made where there was none", false,
       [](const testkit::ScratchDir&, const std::string& doc) { testkit::WriteFile(doc, "made"); }, true},
      {"the file removed", true, [](const testkit::ScratchDir&, const std::string& doc) { fs::remove(doc); }, false},
  };
  for (bool at_commit : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (at_commit ? ", at the commit" : ", before the save"));
      testkit::ScratchDir dir;
      const std::string doc = dir.Path("doc.txt");
      if (c.there_at_open) dir.Write("doc.txt", "opened");
      const EntryIdentity opened = IdentifyEntry(doc);
      EXPECT_EQ(opened.exists, c.there_at_open);
      if (!at_commit) c.change(dir, doc);
      std::optional<IoError> failure;
      EntryIdentity saved;
      try {
        ReplacingFile out(doc, KeepOldFile{}, opened);
        out.file().Write("saved", 5);
        if (at_commit) c.change(dir, doc);
        failure = out.TryCommit();
        saved = out.identity();
      } catch (const IoError& e) {
        failure = e;
      }
      if (c.refused) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), 5);
        EXPECT_EQ(std::optional<std::string>(failure->what()), ChangedSinceOpened(doc, opened));
        EXPECT_NE(testkit::ReadFile(doc), "saved");
        EXPECT_NE(testkit::ReadFile(doc), "opened");
      } else {
        ASSERT_EQ(failure, std::nullopt);
        EXPECT_EQ(testkit::ReadFile(doc), "saved");
        EXPECT_EQ(saved, IdentifyEntry(doc));
        EXPECT_EQ(ChangedSinceOpened(doc, saved), std::nullopt) << "the next save is held to the new file";
      }
    }
  }
}

}  // namespace
}  // namespace scv::platform
