/*
 * Runs the whole program in-process through RunScvc and judges it by three things: the exit
 * status, the exact text on the two output streams, and the files left in a scratch directory.
 * Three fixtures build on one another in spirit: a bare directory for the database, check and page
 * commands, the compiler tests' rig for building executable texts, and that rig with sealed viewer
 * images so that the results can also be checked. Where a form or a library call can make the same
 * file, a test makes it both ways and compares the bytes. Elsewhere the messages are compared
 * literally, so a change of wording, place or order has to be made here too.
 */
#include "cli/commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <random>

#include "compile/compile_one.h"
#include "compile/file_list.h"
#include "core/exe_layout.h"
#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "testkit/compile_rig.h"
#include "testkit/files.h"
#include "testkit/program_files.h"

namespace scv::cli {
namespace {

using testkit::ReadFile;

// Fixture for the commands that need no program file: `viewers` stays default-constructed, so a
// test that compiles an executable text belongs in CompileCommandsTest.
class CommandsTest : public ::testing::Test {
 protected:
  // Runs scvc with these arguments in the scratch directory; what it wrote is in out and err.
  int Scvc(const std::vector<std::string>& args, bool terminal = false) {
    // Cleared at each run, so out and err tell of the latest run only. A test that compares two
    // runs has to copy the first result before starting the second.
    out.clear();
    err.clear();
    // A named local rather than a temporary: Diagnostics keeps a reference to its Streams, which
    // must live until the run ends. The empty last member means no standard input, which
    // Diagnostics::Input answers with 0, the end of the input.
    const Streams streams{
        [this](std::string_view t) { out += t; }, [this](std::string_view t) { err += t; }, terminal, {}};
    return RunScvc(args, streams, viewers);
  }

  // The order of these two matters: members are built in the order of declaration, and in_dir is
  // made from the path of dir.
  testkit::ScratchDir dir;
  testkit::InDirectory in_dir{dir.path().string()};
  compile::ViewerSource viewers;
  std::string out, err;
};

// What scvc hyp builds comes out whole: lines that would split and entries past 16 lines are refused at
// their line; a mutated work file either is refused or builds into a database that scvc check passes.
TEST_F(CommandsTest, HypRefusesWhatWouldNotComeOutWhole) {
  std::string seventeen = "LONG\r\n";
  for (int i = 1; i <= 17; ++i) seventeen += " line " + std::to_string(i) + "\r\n";
  // The columns count characters from 1, not bytes. In the second case the blank is 1, the
  // three-byte dash 2, the next blank 3 and the refused character 4, though it starts at the sixth
  // byte. In the first case the lone byte \xea is no valid UTF-8 and still gets its own column, 9,
  // after " before ".
  const std::pair<std::string, std::string> cases[] = {
      {"WORD\r\n before \xea after\r\n\r\n", "scvc: w.hys:2:9: a character that cannot stand inside a document line\n"},
      {"WORD\r\n \xe2\x80\x93 \xce\xa9\r\n", "scvc: w.hys:2:4: a character that cannot stand inside a document line\n"},
      {seventeen, "scvc: w.hys:18: Entry has more than 16 lines.\n"},
  };
  // These cases run before the build that succeeds further down, so a w.HYP found here can only
  // have been written by a refused run.
  for (const auto& [work, message] : cases) {
    dir.Write("w.hys", work);
    EXPECT_EQ(Scvc({"hyp", "w.hys"}), 1) << work;
    EXPECT_EQ(err, message);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("w.HYP")));
  }
  // An en dash in a UTF-8 work file is what it is in a document.
  dir.Write("w.hys", "DASH\r\n a \xe2\x80\x93 b\r\n");
  ASSERT_EQ(Scvc({"hyp", "w.hys"}), 0) << err;
  // The same line goes through the document reader, and the two results are compared in their
  // stored form. This holds the readers of work files and of documents to one conversion without
  // spelling out the converted byte here.
  dir.Write("d.txt", " a \xe2\x80\x93 b\r\n");
  auto doc = std::make_unique<core::LineBuffer>();
  ASSERT_EQ(core::LoadTextFile(dir.Path("d.txt"), *doc), 1);
  const auto index = core::ReadEntryIndex(dir.Path("w.HYP"), [](const std::string& m) { ADD_FAILURE() << m; });
  ASSERT_TRUE(index);
  platform::File db(dir.Path("w.HYP"), platform::File::Mode::kRead);
  auto lines = std::make_unique<core::EntryLines>();
  core::ReadEntryText(db, *index, 1, *lines);
  std::string expected(doc->Line(1));
  expected.pop_back();  // the document line's end mark
  EXPECT_EQ(lines->Line(1), expected);
}

// Random edits of a sound work file look for input that the builder accepts but the checker then
// rejects. Both outcomes of a build are held to a rule: a refusal has status 1, a message and no
// database, and a success has to pass `check`.
TEST_F(CommandsTest, EveryMutatedWorkFileThatBuildsPassesTheCheck) {
  // The literal is split after \x9c because a hex escape takes in all hex digits that follow, and
  // the 2 would become part of it. The last entry lies close under the limit of 16 lines, so a few
  // inserted line ends can push it over.
  const std::string seed =
      "GAUGE\r\n The rain gauge holds 150 mm.\r\n\r\n Empty it each morning.\r\n\r\n"
      "Funnel\r\n #D2\r\n #Vrain\r\n\r\n"
      "Caf\x82\r\n Caf\x82 au lait, \x9c"
      "2.\r\n\r\n"
      "LAST ONE\r\n a\r\n\r\n b\r\n c\r\n d\r\n e\r\n f\r\n g\r\n h\r\n i\r\n j\r\n k\r\n l\r\n m\r\n n\r\n\r\n";
  // Pieces chosen to hit the reader's decisions: line ends whole and halved, a cut UTF-8 sequence,
  // a new button word, and 80 letters, more than a line may hold. The NUL is built by count, since
  // a string made from a literal would end before it.
  const std::string pieces[] = {"\xea",         "\r",         "\n",
                                "\r\n",         "\x1a",       " ",
                                "\r\n\r\n",     "\r\n x\r\n", "\xce\xa9",
                                "\xe2\x80\x93", "\xc3",       std::string(80, 'y'),
                                "\r\nNEW\r\n",  "\t",         std::string(1, '\0')};
  // A fixed seed makes a failing round come again. The draws below use the raw generator with %,
  // because the standard fixes the output of mt19937 but leaves the algorithms of the
  // distributions to each library.
  std::mt19937 random(20270102);
  int built = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string work = seed;
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      // The end of the text is a valid place too: insert and erase accept it, while overwriting a
      // byte does not, hence the test in case 2.
      const size_t at = random() % (work.size() + 1);
      switch (random() % 4) {
        case 0: work.insert(at, pieces[random() % std::size(pieces)]); break;
        case 1: work.erase(at, random() % 12); break;
        case 2:
          if (at < work.size()) work[at] = static_cast<char>(random() % 256);
          break;
        default: {  // a stretch of the file again somewhere else
          // The divisor cannot be 0: six edits erase at most 6 * 11 = 66 bytes, and the seed has
          // more than 150.
          const size_t from = random() % work.size();
          work.insert(at, work.substr(from, random() % 200));
        }
      }
    }
    dir.Write("m.hys", work);
    // Without this, a database left by an earlier round would look like the output of a refused
    // one.
    std::filesystem::remove(dir.Path("m.HYP"));
    const int status = Scvc({"hyp", "m.hys"});
    if (status != 0) {
      ASSERT_EQ(status, 1);
      ASSERT_FALSE(err.empty()) << "a refusal says why";
      ASSERT_FALSE(std::filesystem::exists(dir.Path("m.HYP")));
      continue;
    }
    ++built;
    ASSERT_EQ(Scvc({"check", "m.HYP"}), 0) << err << "\nthe work file: " << testing::PrintToString(work);
  }
  // Guards the test itself: if nearly all mutated files were refused, the check above would hardly
  // run and the test would pass while proving little.
  EXPECT_GT(built, 300) << "the mutations leave enough work files that build";
}

// A command line that cannot be carried out gives 2 and leaves the standard output empty, apart
// from the 1 of a refused file. Help and version are results, so they go to the standard output.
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
  // The two work files have different names, so equal bytes also show that the name of the source
  // does not enter the database.
  EXPECT_EQ(built, ReadFile(dir.Path("utility.HYP")));

  // The extension given with -o is replaced: sub.db becomes sub.HYP. The colours land in bytes 25
  // and 26 and leave the size as it was.
  ASSERT_EQ(Scvc({"hyp", "help.hys", "-o", "sub.db", "--colors", "14,1"}), 0) << err;
  const std::string coloured = ReadFile(dir.Path("sub.HYP"));
  ASSERT_EQ(coloured.size(), built.size());
  EXPECT_EQ(coloured[25], 14);
  EXPECT_EQ(coloured[26], 1);

  // The overlong line is the fifth: GAUGE, its text, the blank line and FUNNEL come before it.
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

  // A database name that is a directory or a pipe is refused as one and list refuse their output.
  dir.MakeDirectory("folder.HYP");
  EXPECT_EQ(Scvc({"hyp", "help.hys", "-o", "folder"}), 1);
  EXPECT_EQ(err, "scvc: folder.HYP: folder.HYP is a directory, not a file.\n");
  // Opening a pipe for writing waits until something reads from it, so the command has to look at
  // what the name is before it opens it. A test that hangs here points to that order.
  ASSERT_EQ(::mkfifo(dir.Path("pipe.HYP").c_str(), 0644), 0);
  EXPECT_EQ(Scvc({"hyp", "help.hys", "-o", "pipe"}), 1);
  EXPECT_EQ(err, "scvc: pipe.HYP: pipe.HYP is a device or a pipe, not a file.\n");
}

TEST_F(CommandsTest, CheckTellsEachFileAndEndsWithOneWhenAnyIsWrong) {
  dir.Write("help.hys", "GAUGE\r\n The rain gauge.\r\n\r\n");
  ASSERT_EQ(Scvc({"hyp", "help.hys"}), 0);
  std::string db = ReadFile(dir.Path("help.HYP"));
  // One byte less is the smallest cut there is: the index still claims 76 bytes and the file has
  // 75.
  db.resize(db.size() - 1);
  dir.Write("cut.HYP", db);
  dir.Write("notes.txt", "Just text.\r\n");

  EXPECT_EQ(Scvc({"check", "help.HYP"}), 0);
  EXPECT_EQ(out, "help.HYP: HyperText database, 1 entry\n");
  EXPECT_EQ(Scvc({"--quiet", "check", "help.HYP"}), 0);
  EXPECT_EQ(out, "");

  // The sound file stands between wrong ones on purpose: a damaged file must neither end the run
  // nor hide the result of the next, and the status of 1 must outlast a later success.
  EXPECT_EQ(Scvc({"check", "cut.HYP", "help.HYP", "notes.txt", "gone"}), 1);
  EXPECT_EQ(out, "help.HYP: HyperText database, 1 entry\n");
  EXPECT_EQ(err,
            "scvc: cut.HYP: it is truncated: its index runs to byte 76, but the database has 75 bytes\n"
            "scvc: notes.txt: it is not an executable text file, a HyperText database or a program of this "
            "system\n"
            "scvc: gone: The file gone was not found.\n");
}

TEST_F(CommandsTest, HtmlWritesThePageBesideTheFileOrToTheOutputAndRefusesADamagedFile) {
  dir.Write("guide.txt", "A guide of one line.\r\n");
  const std::vector<uint8_t> viewer = testkit::SealedViewerImage(2000);
  core::ExeTextInput input;
  input.viewer_image = viewer;
  input.documents.push_back({dir.Path("guide.txt"), {}});
  ASSERT_TRUE(core::WriteExeTextFile(dir.Path("GUIDE.EXE"), input, [](const std::string& m) { ADD_FAILURE() << m; }));

  ASSERT_EQ(Scvc({"html", "GUIDE.EXE"}), 0) << err;
  EXPECT_EQ(err, "");
  const std::string page = ReadFile(dir.Path("GUIDE.html"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 80);
  EXPECT_NE(page.find("<title>GUIDE</title>"), std::string::npos);
  ASSERT_EQ(Scvc({"html", "GUIDE.EXE", "-o", "-"}), 0) << err;
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole pages when they differ.
  // The comparisons of executable bytes below do the same.
  EXPECT_TRUE(out == page);
  // The file found as DOS finds it, and named in the page as it is on disk.
  ASSERT_EQ(Scvc({"html", "guide.exe", "-o", "other.page"}), 0) << err;
  EXPECT_TRUE(ReadFile(dir.Path("other.page")) == page);

  // Never in the file's own place.
  const std::string before = ReadFile(dir.Path("GUIDE.EXE"));
  // The name is given in another case than on disk, so comparing the two names as typed would miss
  // that they are one file.
  EXPECT_EQ(Scvc({"html", "GUIDE.EXE", "-o", "guide.exe"}), 1);
  EXPECT_EQ(err, "scvc: guide.exe: is the executable text file itself: the page would take its place\n");
  EXPECT_TRUE(ReadFile(dir.Path("GUIDE.EXE")) == before);

  // A damaged file as check finds it, and the old page left in place.
  std::string exe = before;
  // Flips one bit and keeps the length, so the damage shows in the integrity value and not as a
  // truncated file.
  exe[exe.size() - 20] ^= 0x40;
  dir.Write("GUIDE.EXE", exe);
  EXPECT_EQ(Scvc({"html", "GUIDE.EXE"}), 1);
  EXPECT_EQ(err,
            "scvc: GUIDE.EXE: no page was made: its integrity value does not match its contents: the file was "
            "changed after it was written\n");
  EXPECT_TRUE(ReadFile(dir.Path("GUIDE.html")) == page);
  EXPECT_EQ(Scvc({"html", "guide.txt"}), 1);
  EXPECT_EQ(err,
            "scvc: guide.txt: no page was made: it is not an executable text file, a HyperText database or a "
            "program of this system\n");
  EXPECT_EQ(Scvc({"html", "gone.exe"}), 1);
  EXPECT_EQ(err, "scvc: gone.exe: The file gone.exe was not found.\n");
}

// scvc beside the forms, with the fake program of the compiler tests as its own file.
class CompileCommandsTest : public testkit::CompileTest {
 protected:
  // The base class sets up its rig first, since this adds files to it. Each text holds |button|,
  // which the entry BUTTON answers: the case of the letters does not count. The list gives its
  // three documents no colours, two and four, so that each form of the line is compiled.
  void SetUp() override {
    CompileTest::SetUp();
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      testkit::WriteFile(name, testkit::Lines(20, std::string("The text of ") + name + ", with a |button|."));
    testkit::WriteFile("help.hys", "BUTTON\r\n What a button does.\r\n\r\n");
    ASSERT_EQ(core::BuildDatabase("help.hys", 0, 3, [](const std::string&) {}), core::BuildResult::kBuilt);
    testkit::WriteFile("abc.lst", "/MFirst /Fa.txt /Y\r\n/MSecond /Fb.txt /N 15 0\r\n/MThird /Fc.txt /Y 1 2 3 4\r\n");
  }

  int Scvc(const std::vector<std::string>& args, bool terminal = false) {
    out.clear();
    err.clear();
    // Starts at 0 for each run, so every run reads `in` from its beginning. It is captured by
    // reference and therefore has to outlive RunScvc.
    size_t read = 0;
    const Streams streams{[this](std::string_view t) { out += t; }, [this](std::string_view t) { err += t; }, terminal,
                          [this, &read](char* buffer, size_t n) {
                            // An input of 20 bytes arrives as 7, 7, 6 and then 0, since copy at
                            // the very end of a string gives 0. A reader that took a short count
                            // for the end of the input would lose the rest and fail the tests.
                            const size_t got = in.copy(buffer, std::min(n, size_t{7}), read);  // in small pieces
                            read += got;
                            return got;
                          }};
    return RunScvc(args, streams, viewers_);
  }
  // Fills in a form: Down moves from one field to the next, so none is sent before the first, and
  // F10 ends it. The keys are only queued here, so call this before the form that is to read them.
  void Type(const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) term_.Keys({platform::kKeyDown});
      term_.Type(fields[i]);
    }
    term_.Keys({platform::kKeyF10});
  }

  std::string in, out, err;  // in: the standard input
};

TEST_F(CompileCommandsTest, OneAndListWriteWhatTheFormsWrite) {
  // The fields in the order of the form: output name, text, the print answer N, four colours and
  // the HyperText file. They match the options --no-print, --colors 15,0,7,4 and --hypertext help
  // of the command below, and must be changed together with them.
  Type({"FORM", "a.txt", "N", "15", "0", "7", "4", "help"});
  term_.Keys({platform::kKeyEnter});
  compile::CompileOneText(con_, viewers_);
  ASSERT_EQ(Scvc({"one", "a.txt", "-o", "CLI.txt", "--no-print", "--colors", "15,0,7,4", "--hypertext", "help"}), 0)
      << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "CLI.EXE written: 1 document, 1 HyperText entry, 1 KB\n");
  // Two empty results would compare equal, so the form's file is first shown to hold something.
  ASSERT_FALSE(ReadFile("FORM.EXE").empty());
  EXPECT_EQ(ReadFile("CLI.EXE"), ReadFile("FORM.EXE"));

  term_.Type("abc.lst");
  term_.Keys({platform::kKeyEnter});
  Type({"FORMS", "Three texts  ", "14", "1", "7", "0", "219", "HELP.HYP"});
  term_.Keys({platform::kKeyEnter});
  compile::CompileFileList(con_, viewers_);
  // The two blanks at the end of the title are part of the comparison: the command has to keep or
  // drop them exactly as the form does.
  ASSERT_EQ(Scvc({"list", "abc.lst", "-o", "CLIS", "--title", "Three texts  ", "--menu-colors", "14,1,7,0", "--fill",
                  "219", "--hypertext", "HELP.HYP"}),
            0)
      << err;
  ASSERT_FALSE(ReadFile("FORMS.EXE").empty());
  EXPECT_EQ(ReadFile("CLIS.EXE"), ReadFile("FORMS.EXE"));

  // The defaults of both forms are scvc's.
  Type({"PLAIN", "b.txt"});
  term_.Keys({'y', platform::kKeyEnter});  // compiled anyway, without the HyperText file its buttons want
  compile::CompileOneText(con_, viewers_);
  ASSERT_EQ(Scvc({"one", "b.txt", "-o", "PLAIN2"}), 0) << err;
  EXPECT_EQ(ReadFile("PLAIN2.EXE"), ReadFile("PLAIN.EXE"));
  term_.Type("abc.lst");
  term_.Keys({platform::kKeyEnter});
  Type({"MENU"});
  term_.Keys({'y', platform::kKeyEnter});
  compile::CompileFileList(con_, viewers_);
  ASSERT_EQ(Scvc({"list", "abc.lst", "-o", "MENU2"}), 0) << err;
  EXPECT_EQ(ReadFile("MENU2.EXE"), ReadFile("MENU.EXE"));
}

TEST_F(CompileCommandsTest, EachRefusalNamesItsFileAndLineAndWritesNothing) {
  testkit::WriteFile("long.txt", testkit::Lines(3, "ok") + std::string(81, 'x') + "\r\n");
  testkit::WriteFile("many.txt", testkit::Lines(791, "ok"));
  testkit::WriteFile("snow.txt", "ok\r\nbad \xe2\x98\x83 x\r\n");
  testkit::WriteFile("bad.lst", "/MFirst /Fa.txt /Y\r\n/MSecond /Fb.txt\r\n");
  testkit::WriteFile("gone.lst", "/MFirst /Fa.txt /Y\r\n/MSecond /Fgone.txt /Y\r\n");
  testkit::WriteFile("one.lst", "/MFirst /Fa.txt /Y\r\n");
  // The extension is in lower case while the command looks for notes.HYP. The expected message
  // says that it is no database, not that it is missing, so the lookup goes by DOS rules,
  // regardless of case.
  testkit::WriteFile("notes.hyp", "not a database");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"one", "long.txt", "-o", "OUT"}, "long.txt:4: A line in long.txt is longer than 80 characters."},
      {{"one", "many.txt", "-o", "OUT"}, "many.txt:791: many.txt is longer than 790 lines."},
      {{"one", "snow.txt", "-o", "OUT"}, "snow.txt:2:5: a character the PC character set lacks"},
      {{"one", "none.txt", "-o", "OUT"}, "none.txt: The file none.txt was not found."},
      {{"one", "a.txt", "-o", "O*T"}, "O*T: Wild cards are not supported."},
      {{"one", "a.txt", "-o", "OUT", "--hypertext", "none"}, "none.HYP: HyperText File none.HYP was not found"},
      {{"one", "a.txt", "-o", "OUT", "--hypertext", "notes"}, "notes.HYP: notes.HYP is not a compiled HyperText file."},
      {{"list", "bad.lst", "-o", "OUT"}, "bad.lst:2: The  /Y or /N print switch is missing"},
      {{"list", "gone.lst", "-o", "OUT"}, "gone.lst:2: The file gone.txt was not found."},
      {{"list", "one.lst", "-o", "OUT"}, "one.lst: File List only has one filename. Please use Single option."},
      {{"list", "none.lst", "-o", "OUT"}, "none.lst: The file none.lst was not found."},
      {{"list", "abc.lst", "-o", "OUT", "--hypertext", "none"}, "none.HYP: HyperText File none.HYP was not found"},
  };
  // The whole error output is compared, so a refusal is one line: a second message or a warning
  // about buttons would fail the case.
  for (const Case& c : cases) {
    EXPECT_EQ(Scvc(c.args), 1) << c.message;
    EXPECT_EQ(err, "scvc: " + c.message + "\n");
  }
  // On a file system that tells case apart these are two names, and neither may be left behind by
  // any of the refused runs.
  EXPECT_FALSE(std::filesystem::exists("OUT.EXE"));
  EXPECT_FALSE(std::filesystem::exists("OUT.exe"));
}

// "-" is the standard input for the text or the FILELIST, and the standard output for the file written:
// the same bytes as from and to files of those names, and refusals about the input placed in "-".
TEST_F(CompileCommandsTest, ADashIsTheStandardInputOrOutput) {
  const std::string text = ReadFile("a.txt"), list = ReadFile("abc.lst");
  // These two files are the yardstick for the cases below. They are built from named files with
  // the same options as the piped runs, so only the way in and out differs.
  ASSERT_EQ(Scvc({"one", "a.txt", "-o", "FILE", "--hypertext", "help"}), 0) << err;
  ASSERT_EQ(Scvc({"list", "abc.lst", "-o", "LIST"}), 0) << err;
  struct Case {
    std::vector<std::string> args;
    std::string in, expected;
  } cases[] = {
      {{"one", "-", "-o", "-", "--hypertext", "help"}, text, "FILE.EXE"},
      {{"one", "a.txt", "-o-", "--hypertext", "help"}, "", "FILE.EXE"},
      {{"one", "-", "--output=PIPED", "--hypertext", "help"}, text, "FILE.EXE"},
      {{"list", "-", "-o", "-"}, list, "LIST.EXE"},
      {{"list", "abc.lst", "-o", "-"}, "", "LIST.EXE"},
  };
  for (const Case& c : cases) {
    in = c.in;
    ASSERT_EQ(Scvc(c.args), 0) << err;
    // Reads the third and fourth argument by position, so a new case needs at least four arguments
    // and has to put its output option where these look.
    const bool to_output = c.args[3] == "-" || c.args[2] == "-o-";
    EXPECT_TRUE((to_output ? out : ReadFile("PIPED.EXE")) == ReadFile(c.expected)) << c.args[1] << " " << c.args[2];
    // The line telling what was written would spoil a file sent to the standard output. The
    // comparison above shows that it is not there, and this one that it was not moved to the error
    // output.
    EXPECT_TRUE(!to_output || err.find("written") == std::string::npos) << err;
  }
  EXPECT_FALSE(std::filesystem::exists("-.EXE"));
  EXPECT_FALSE(std::filesystem::exists("-"));

  // The empty output matters as much as the message: a refusal must come before the first byte is
  // sent, because bytes on the standard output cannot be taken back as a file can.
  const std::pair<std::string, std::string> refused[] = {
      {"ok\r\n" + std::string(81, 'x') + "\r\n", "scvc: -:2: A line in - is longer than 80 characters.\n"},
      {"ok\r\nbad \xe2\x98\x83 x\r\n", "scvc: -:2:5: a character the PC character set lacks\n"},
  };
  for (const auto& [input, message] : refused) {
    in = input;
    EXPECT_EQ(Scvc({"one", "-", "-o", "-"}), 1);
    EXPECT_EQ(err, message);
    EXPECT_EQ(out, "");
  }
  in = "/MFirst /Fa.txt /Y\r\n/MSecond /Fgone.txt /Y\r\n";
  EXPECT_EQ(Scvc({"list", "-", "-o", "-"}), 1);
  EXPECT_EQ(err, "scvc: -:2: The file gone.txt was not found.\n");
  EXPECT_EQ(out, "");
}

// A file that cannot be written whole is told by the name it was asked for, with one message, and the old
// file stays.
TEST_F(CompileCommandsTest, AWriteFailureNamesTheFileAskedFor) {
  testkit::WriteFile("OUT.EXE", "the old file");
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. The hard one stays, because a process without privileges may
  // not raise that again, and the old limit has to come back.
  rlimit small = old;
  small.rlim_cur = 64;
  // Past the limit the system also sends SIGXFSZ, whose default action ends the process. The
  // message expected below therefore depends on that signal being ignored or handled, so that the
  // write returns an error instead.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = Scvc({"one", "a.txt", "-o", "out", "--hypertext", "help"});
  // The limit holds for the whole process, so it is restored before anything is judged. The status
  // waits in a variable, since a test report written to a file would run into the limit as well.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "scvc: OUT.EXE: Disk write error (full?)\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadFile("OUT.EXE"), "the old file");
}

TEST_F(CompileCommandsTest, NamesComeAndGoInUtf8) {
  testkit::WriteFile("caf\xc3\xa9.txt", "Un caf\xc3\xa9.\r\n");  // the document in UTF-8 too
  ASSERT_EQ(Scvc({"one", "caf\xc3\xa9.txt", "-o", "CAF\xc3\x89"}), 0) << err;
  EXPECT_TRUE(std::filesystem::exists("CAF\xc3\x89.EXE"));
  EXPECT_EQ(Scvc({"one", "th\xc3\xa9.txt", "-o", "OUT"}), 1);
  EXPECT_EQ(err, "scvc: th\xc3\xa9.txt: The file th\xc3\xa9.txt was not found.\n");
}

TEST_F(CompileCommandsTest, AListShowsItsProgressOnATerminalOnlyAndNotWhenQuiet) {
  ASSERT_EQ(Scvc({"list", "abc.lst", "-o", "OUT", "--hypertext", "help"}, true), 0);
  // Each state starts with \r to overwrite the one before, and \033[K erases what a longer line
  // left. With three documents the counts shown are 0, 1 and 2. At 3 the line is wiped instead, so
  // that nothing stays on the terminal.
  EXPECT_EQ(err, "\rscvc: abc.lst: 0 of 3\033[K\rscvc: abc.lst: 1 of 3\033[K\rscvc: abc.lst: 2 of 3\033[K\r\033[K");
  ASSERT_EQ(Scvc({"list", "abc.lst", "-o", "OUT", "--hypertext", "help"}, false), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "OUT.EXE written: 3 documents, 1 HyperText entry, 2 KB\n");
  ASSERT_EQ(Scvc({"--quiet", "list", "abc.lst", "-o", "OUT", "--hypertext", "help"}, true), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "");
}

TEST_F(CompileCommandsTest, ADamagedProgramFileWritesNothing) {
  std::vector<uint8_t> program = testkit::ReadFileBytes(program_);
  // The program file also holds the viewers that go into each file written, so one changed bit in
  // it has to stop the compile before any output.
  program[10] ^= 1;
  testkit::WriteFile(program_, program);
  EXPECT_EQ(Scvc({"one", "a.txt", "-o", "OUT"}), 1);
  EXPECT_EQ(err, "scvc: " + program_ +
                     ": this program's own file is damaged (its integrity value does not match): install it again\n");
  EXPECT_FALSE(std::filesystem::exists("OUT.EXE"));
}

// The button check, in scvc's commands and in its check, with viewer images sealed as the real ones are,
// so that the files written can be checked.
class ButtonCheckCommandsTest : public CompileCommandsTest {
 protected:
  // Lays out the program file as own image, a viewer of 700, a viewer of 900 and then the trailer,
  // which is added last so that it follows the finished contents. viewers_ points to the first
  // viewer by the size of the own image, and its 700 has to stay equal to the size asked for in
  // the loop.
  void SetUp() override {
    CompileCommandsTest::SetUp();
    std::vector<uint8_t> program = testkit::Bytes(kOwnImage);
    for (const std::vector<uint8_t>& viewer : {testkit::SealedViewerImage(700), testkit::SealedViewerImage(900)})
      program.insert(program.end(), viewer.begin(), viewer.end());
    testkit::AppendTrailer(program);
    testkit::WriteFile(program_, program);
    viewers_ = {program_, static_cast<uint32_t>(kOwnImage.size()), 700};

    testkit::WriteFile("guide.txt", "A guide.\r\nSee the |button|.\r\nA typo: |Buton|.\r\n");
    // Only BUTTON is reached from guide.txt. The other four entries each bring out a different
    // warning: nothing but unreached, a tune, a program with an argument after the comma, and a
    // voice.
    testkit::WriteFile("guide.hys",
                       "BUTTON\r\n What it does.\r\n\r\nUNUSED\r\n Never asked for.\r\n\r\n"
                       "TUNE\r\n #Ptune\r\n\r\nRUN\r\n #Zno-such-program,--now\r\n\r\nSPEAK\r\n #Vhello\r\n\r\n");
    ASSERT_EQ(core::BuildDatabase("guide.hys", 0, 3, [](const std::string&) {}), core::BuildResult::kBuilt);
  }
  // The warnings about the database's entries, placed in `place`.
  static std::string EntryWarnings(const std::string& place) {
    // The warnings follow the order of the entries, and within one entry the missing button comes
    // before the missing file. That makes seven lines: one for UNUSED and two each for TUNE, RUN
    // and SPEAK.
    return "scvc: " + place + ": warning: no button reaches the entry |UNUSED|\n" +  //
           "scvc: " + place + ": warning: no button reaches the entry |TUNE|\n" +    //
           "scvc: " + place + ": warning: the entry |TUNE| plays tune.MUS, which is not beside " + place + "\n" +
           "scvc: " + place + ": warning: no button reaches the entry |RUN|\n" + "scvc: " + place +
           ": warning: the entry |RUN| starts no-such-program, which is neither on PATH nor beside " + place + "\n" +
           "scvc: " + place + ": warning: no button reaches the entry |SPEAK|\n" + "scvc: " + place +
           ": warning: the entry |SPEAK| plays the voice hello, of which no .WAV, .VOC, .UNC, .ULA or .VOI file is "
           "beside " +
           place + "\n";
  }
};

TEST_F(ButtonCheckCommandsTest, WarningsLeaveTheExitAtZeroUnlessStrict) {
  ASSERT_EQ(Scvc({"one", "guide.txt", "-o", "GUIDE", "--hypertext", "guide"}), 0) << err;
  EXPECT_EQ(err, "scvc: guide.txt:3: warning: |Buton| has no entry\n" + EntryWarnings("guide.HYP"));
  EXPECT_EQ(out, "GUIDE.EXE written: 1 document, 5 HyperText entries, 1 KB\n");

  // --strict writes nothing; --quiet keeps the warnings.
  EXPECT_EQ(Scvc({"--quiet", "one", "guide.txt", "-o", "STRICT", "--hypertext", "guide", "--strict"}), 1);
  EXPECT_TRUE(err.starts_with("scvc: guide.txt:3: warning: |Buton| has no entry\n")) << err;
  EXPECT_TRUE(
      err.ends_with("scvc: STRICT.EXE: not written: --strict, and the button check found what a reader would find\n"))
      << err;
  EXPECT_EQ(out, "");
  EXPECT_FALSE(std::filesystem::exists("STRICT.EXE"));

  // The finished file is checked the same way, its entries' files looked for beside it.
  EXPECT_EQ(Scvc({"check", "GUIDE.EXE"}), 0);
  EXPECT_EQ(out, "GUIDE.EXE: executable text file, HyperTextViewer, 1 document, 5 HyperText entries\n");
  // The finished file gives the same warnings as the compile, but placed in itself: the 3 is still
  // the line within the document, and the files its entries name are now sought beside GUIDE.EXE.
  EXPECT_EQ(err, "scvc: GUIDE.EXE:3: warning: |Buton| has no entry\n" + EntryWarnings("GUIDE.EXE"));
  EXPECT_EQ(Scvc({"check", "--strict", "GUIDE.EXE"}), 1);
  // A database alone: what its entries name.
  EXPECT_EQ(Scvc({"check", "guide.HYP"}), 0);
  EXPECT_NE(err.find("plays tune.MUS"), std::string::npos);
  // A database alone has no documents, so which entries are reached cannot be judged and must not
  // be warned about.
  EXPECT_EQ(err.find("no button reaches"), std::string::npos);

  // Without a HyperText file, one line says that the buttons lead nowhere.
  ASSERT_EQ(Scvc({"one", "guide.txt", "-o", "PLAIN"}), 0);
  // One warning stands for all the buttons, placed at the line of the first. The count of 2
  // includes |Buton|, as without a database no word is more wrong than another.
  EXPECT_EQ(err,
            "scvc: guide.txt:2: warning: the documents hold 2 buttons but no HyperText file is attached: readers will "
            "see the bars as typed\n");
  EXPECT_EQ(Scvc({"check", "--strict", "PLAIN.EXE"}), 1);
}

TEST_F(ButtonCheckCommandsTest, EachDocumentOfAListIsToldByItsNumber) {
  testkit::WriteFile("two.lst", "/MFirst /Fa.txt /Y\r\n/MSecond /Fguide.txt /Y\r\n");
  ASSERT_EQ(Scvc({"--quiet", "list", "two.lst", "-o", "MENU", "--hypertext", "help"}), 0) << err;
  EXPECT_EQ(err, "scvc: guide.txt:3: warning: |Buton| has no entry\n");
  EXPECT_EQ(Scvc({"--quiet", "check", "MENU.EXE"}), 0);
  // The finished file is told by its own name, so the number and the title show which document is
  // meant. The blank after "Second" is the one before /F in the list, which belongs to the title.
  EXPECT_EQ(err, "scvc: MENU.EXE:3: warning: document 2 (Second ): |Buton| has no entry\n");
}

TEST_F(ButtonCheckCommandsTest, AButtonWordReachesTheTerminalWrittenOut) {
  // The word holds a terminal control sequence, ESC ] 0 ; up to BEL, which many terminals take as
  // an order to set the window title. Printed as it is, a document could steer the terminal of
  // whoever compiles it.
  testkit::WriteFile("esc.txt", "A |b\x1b]0;x\x07| button.\r\n");
  ASSERT_EQ(Scvc({"--quiet", "one", "esc.txt", "-o", "ESC", "--hypertext", "guide"}), 0) << err;
  EXPECT_TRUE(err.starts_with("scvc: esc.txt:1: warning: |b")) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
}

// The counterpart to the warnings above: with --strict a single false alarm turns into a failure.
// The words differ in case from their entries, HELLO.voi differs in case from the voice hello, and
// an empty file is enough to count as present. Neither the bars on the line that starts with ~ nor
// the lone bar may be taken for a button.
TEST_F(ButtonCheckCommandsTest, ACleanGuideGivesNoLine) {
  testkit::WriteFile("tune.MUS", "CDE");
  testkit::WriteFile("HELLO.voi", "");
  testkit::WriteFile("no-such-program", "");
  testkit::WriteFile("guide.txt",
                     "|button|\r\n|unused|\r\n|Tune|\r\n|run|\r\n|SPEAK|\r\n~ shown |as typed|\r\na lone | bar\r\n");
  ASSERT_EQ(Scvc({"one", "guide.txt", "-o", "GUIDE", "--hypertext", "guide", "--strict"}), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(Scvc({"check", "--strict", "GUIDE.EXE", "guide.HYP"}), 0) << err;
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace scv::cli
