#include "cli/commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "testkit/files.h"

namespace scv::cli {
namespace {

using testkit::ReadFile;

class CommandsTest : public ::testing::Test {
 protected:
  // Runs scvc with these arguments in the scratch directory; what it wrote is in out and err.
  int Scvc(const std::vector<std::string>& args, bool terminal = false) {
    out.clear();
    err.clear();
    const Streams streams{[this](std::string_view t) { out += t; }, [this](std::string_view t) { err += t; }, terminal};
    return RunScvc(args, streams, viewers);
  }

  testkit::ScratchDir dir;
  testkit::InDirectory in_dir{dir.path().string()};
  compile::ViewerSource viewers;
  std::string out, err;
};

TEST_F(CommandsTest, UsageErrorsEndWithStatusTwoAndHelpWithZero) {
  EXPECT_EQ(Scvc({"one", "a.txt"}), 2);
  EXPECT_EQ(err, "scvc: one needs -o NAME, the executable text file to write\nTry 'scvc --help'.\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(Scvc({"--help"}), 0);
  EXPECT_NE(out.find("usage: scvc [--quiet] COMMAND ..."), std::string::npos);
  EXPECT_EQ(Scvc({"--version"}), 0);
  EXPECT_EQ(out, std::string("scvc (Scrivona) ") + SCV_VERSION_FOR_TESTS + "\n");
}

TEST_F(CommandsTest, HypBuildsTheDatabaseTheUtilityBuildsAndNamesTheLineItRefuses) {
  const std::string work = "GAUGE\r\n The rain gauge.\r\n\r\nFUNNEL\r\n Clean it.\r\n\r\n";
  dir.Write("help.hys", work);
  ASSERT_EQ(Scvc({"hyp", "help.hys"}), 0) << err;
  EXPECT_EQ(err, "");
  const std::string built = ReadFile(dir.Path("help.HYP"));
  // The utility's own build: the same work file, the colours form's defaults.
  dir.Write("utility.hys", work);
  ASSERT_EQ(core::BuildDatabase(dir.Path("utility.hys"), 0, 3, [](const std::string&) {}), core::BuildResult::kBuilt);
  EXPECT_EQ(built, ReadFile(dir.Path("utility.HYP")));

  ASSERT_EQ(Scvc({"hyp", "help.hys", "-o", "sub.db", "--colors", "14,1"}), 0) << err;
  const std::string coloured = ReadFile(dir.Path("sub.HYP"));
  ASSERT_EQ(coloured.size(), built.size());
  EXPECT_EQ(coloured[25], 14);
  EXPECT_EQ(coloured[26], 1);

  dir.Write("long.hys", "GAUGE\r\n ok\r\n\r\nFUNNEL\r\n " + std::string(71, 'x') + "\r\n");
  EXPECT_EQ(Scvc({"hyp", "long.hys"}), 1);
  EXPECT_EQ(err, "scvc: long.hys:5: Line is more that 70 characters.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("long.HYP")));

  dir.Write("none.hys", " no button word\r\n");
  EXPECT_EQ(Scvc({"hyp", "none.hys"}), 1);
  EXPECT_EQ(err,
            "scvc: none.hys: no line starts with a button word, so there are no entries: no database was written\n");
  EXPECT_EQ(Scvc({"hyp", "missing.hys"}), 1);
  EXPECT_EQ(err, "scvc: missing.hys: The file missing.hys was not found.\n");
}

TEST_F(CommandsTest, CheckTellsEachFileAndEndsWithOneWhenAnyIsWrong) {
  dir.Write("help.hys", "GAUGE\r\n The rain gauge.\r\n\r\n");
  ASSERT_EQ(Scvc({"hyp", "help.hys"}), 0);
  std::string db = ReadFile(dir.Path("help.HYP"));
  db.resize(db.size() - 1);
  dir.Write("cut.HYP", db);
  dir.Write("notes.txt", "Just text.\r\n");

  EXPECT_EQ(Scvc({"check", "help.HYP"}), 0);
  EXPECT_EQ(out, "help.HYP: HyperText database, 1 entry\n");
  EXPECT_EQ(Scvc({"--quiet", "check", "help.HYP"}), 0);
  EXPECT_EQ(out, "");

  EXPECT_EQ(Scvc({"check", "cut.HYP", "help.HYP", "notes.txt", "gone"}), 1);
  EXPECT_EQ(out, "help.HYP: HyperText database, 1 entry\n");
  EXPECT_EQ(err,
            "scvc: cut.HYP: it is truncated: its index runs to byte 76, but the database has 75 bytes\n"
            "scvc: notes.txt: it is not an executable text file, a HyperText database or a program of this "
            "system\n"
            "scvc: gone: no such file\n");
}

}  // namespace
}  // namespace scv::cli
