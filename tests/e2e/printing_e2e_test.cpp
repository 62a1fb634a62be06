// Printing and saving from real executable text files on a pty: the jobs go to a CUPS scheduler of the
// test's own and are read back from the file its raw queue writes; Alt-D writes real files, also where
// the directory is read-only or the disk fills.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "harness/pty_screen.h"
#include "platform/files.h"
#include "testkit/files.h"
#include "testkit/private_cups.h"

namespace {

using scv::e2e::PtyKey;
using scv::e2e::PtyScreen;
using scv::testkit::PrivateCups;
using scv::testkit::ScratchDir;

constexpr int kWaitMs = 10000;

std::string Numbered(int first, int last) {
  std::string text;
  char line[32];
  for (int n = first; n <= last; ++n) {
    std::snprintf(line, sizeof line, "Line %03d\r\n", n);
    text += line;
  }
  return text;
}
const std::string kFormFeed = "\f\r\n";

// An executable text file of one document, made with the viewer image `image`.
std::string Build(const ScratchDir& dir, const std::string& image, const std::string& text, bool print = true) {
  const std::vector<uint8_t> viewer = scv::platform::ReadWholeFile(std::string(SCV_BIN_DIR) + "/" + image);
  scv::core::ExeTextInput input;
  input.viewer_image = viewer;
  scv::core::DocumentSource source;
  source.text_path = dir.Write("doc.txt", text);
  source.entry.print_flag = print ? 1 : 0;
  source.entry.colors.text = 7;
  source.entry.colors.bar_background = 7;
  input.documents.push_back(source);
  if (image == "scvview-hyper") input.hypertext_path = dir.Write("help.hyp", "any database bytes");
  const std::string out = dir.Path("GUIDE.EXE");
  EXPECT_TRUE(scv::core::WriteExeTextFile(out, input, [](const std::string& m) { ADD_FAILURE() << m; }));
  // Readable on the way for a reader other than the test's own user.
  ::chmod(dir.path().c_str(), 0755);
  return out;
}

bool Shown(PtyScreen& run, int row, const std::string& text) {
  if (!run.WaitForRow(row, text, kWaitMs)) return false;
  while (run.Pump(30)) {
  }
  return true;
}

// Quits the document and expects the orderly end.
void Quit(PtyScreen& run) {
  run.SendText("q");
  EXPECT_EQ(run.WaitExit(kWaitMs).value_or(-1), 0);
}

class PrintingE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateCups::Installed()) GTEST_SKIP() << "cupsd is not installed: no private scheduler to print to";
    cups_.emplace();
  }
  std::optional<PrivateCups> cups_;
  ScratchDir docs_;
};

TEST_F(PrintingE2E, PrintScreenSendsTheTenLinesAndOneFormFeed) {
  PtyScreen run({Build(docs_, "scvview-plain", Numbered(1, 10))}, docs_.path());
  ASSERT_TRUE(Shown(run, 25, "Top= 1/10")) << run.RowText(25);
  run.SendText("p");
  EXPECT_EQ(cups_->Printed(), Numbered(1, 10) + kFormFeed);
  EXPECT_EQ(cups_->Jobs(), 1);
  EXPECT_NE(run.RowText(10).find("Line 010"), std::string::npos);  // no message, the document as it was
  Quit(run);
}

TEST_F(PrintingE2E, PrintAllMakesPagesOf58Lines) {
  struct Case {
    int lines;
    std::string printed;
  };
  const Case cases[] = {
      {58, Numbered(1, 58) + kFormFeed + kFormFeed},
      {59, Numbered(1, 58) + kFormFeed + Numbered(59, 59) + kFormFeed},
  };
  int jobs = 0;
  for (const Case& c : cases) {
    PtyScreen run({Build(docs_, "scvview-plain", Numbered(1, c.lines))}, docs_.path());
    ASSERT_TRUE(Shown(run, 25, "/" + std::to_string(c.lines))) << run.RowText(25);
    run.SendAlt('p');
    EXPECT_EQ(cups_->Printed("scv", ++jobs), c.printed) << c.lines;
    EXPECT_EQ(cups_->Jobs(), jobs);
    Quit(run);
  }
}

TEST_F(PrintingE2E, ButtonBarsArePrintedByThePlainViewerOnly) {
  const std::string text = "See |Printing| first\r\nx~|y|z\r\n";
  struct Case {
    const char* image;
    std::string printed;
  };
  const Case cases[] = {
      {"scvview-hyper", "See Printing first\r\nx~yz\r\n" + kFormFeed},
      {"scvview-plain", text + kFormFeed},
  };
  int jobs = 0;
  for (const Case& c : cases) {
    PtyScreen run({Build(docs_, c.image, text)}, docs_.path());
    ASSERT_TRUE(Shown(run, 25, "Top= 1/2")) << run.RowText(25);
    run.SendText("p");
    EXPECT_EQ(cups_->Printed("scv", ++jobs), c.printed) << c.image;
    Quit(run);
  }
}

// A stopped queue, a rejecting one and no scheduler at all: the message, nothing printed, the reader
// back in the document.
TEST_F(PrintingE2E, APrinterThatCannotPrintIsNotReady) {
  struct Case {
    const char* what;
    std::vector<std::string> command, undo;
    bool no_scheduler;
  };
  const Case cases[] = {
      {"cupsdisable", {"cupsdisable", "scv"}, {"cupsenable", "scv"}, false},
      {"cupsreject", {"cupsreject", "scv"}, {"cupsaccept", "scv"}, false},
      {"no scheduler", {}, {}, true},
  };
  const std::string exe = Build(docs_, "scvview-plain", Numbered(1, 40));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.command.empty()) cups_->Run(c.command);
    std::vector<std::pair<std::string, std::string>> env;
    if (c.no_scheduler) env.emplace_back("CUPS_SERVER", cups_->dead_socket());
    PtyScreen run({exe}, docs_.path(), env);
    ASSERT_TRUE(Shown(run, 25, "Top= 1/40")) << run.RowText(25);
    for (bool all : {false, true}) {
      all ? run.SendAlt('p') : run.SendText("p");
      ASSERT_TRUE(Shown(run, 19, "Printer not ready")) << run.ScreenText();
      run.SendText(" ");
      ASSERT_TRUE(Shown(run, 19, "Line 019")) << run.ScreenText();
    }
    run.SendKey(PtyKey::kDown);
    EXPECT_TRUE(Shown(run, 25, "Top= 2/40")) << run.RowText(25);
    Quit(run);
    if (!c.undo.empty()) cups_->Run(c.undo);
    EXPECT_EQ(cups_->Jobs(), 0);
    EXPECT_FALSE(cups_->Received());
  }
}

TEST_F(PrintingE2E, WithoutThePrintFlagThePrintKeysDoNothing) {
  PtyScreen run({Build(docs_, "scvview-plain", Numbered(1, 100), false)}, docs_.path());
  ASSERT_TRUE(Shown(run, 25, "Top= 1/100")) << run.RowText(25);
  run.SendText("p");
  run.SendAlt('p');
  run.SendAlt('d');
  run.SendText("x");
  run.SendKey(PtyKey::kEnter);
  run.SendKey(PtyKey::kPgDn);
  ASSERT_TRUE(Shown(run, 25, "Top= 25/100")) << run.RowText(25);
  const std::string screen = run.ScreenText();
  EXPECT_EQ(screen.find("Printer"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Filename"), std::string::npos) << screen;
  Quit(run);
  EXPECT_EQ(cups_->Jobs(), 0);
  EXPECT_FALSE(std::filesystem::exists(docs_.Path("x")));
}

// Alt-D: the name typed at "Filename : " and what the file then holds.
void SaveAs(PtyScreen& run, const std::string& name) {
  run.SendAlt('d');
  ASSERT_TRUE(Shown(run, 20, "Filename : ")) << run.ScreenText();
  run.SendText(name);
  run.SendKey(PtyKey::kEnter);
}

bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < kWaitMs / 20; ++i) {
    if (done()) return true;
    ::usleep(20000);
  }
  return done();
}

TEST(PrintToDiskE2E, ALongNameIsCutTo16AndAnEmptyDocumentGivesAnEmptyFile) {
  ScratchDir docs;
  {
    PtyScreen run({Build(docs, "scvview-hyper", "See |Printing| first\r\n~ kept\r\n")}, docs.path());
    ASSERT_TRUE(Shown(run, 25, "Top= 1/2")) << run.RowText(25);
    SaveAs(run, "twenty-characters.tx");
    EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(docs.Path("twenty-character")); }));
    EXPECT_EQ(docs.Read("twenty-character"), "See Printing first\r\n~ kept\r\n");
    Quit(run);
  }
  docs.Write("empty.txt", "old contents");
  PtyScreen run({Build(docs, "scvview-plain", "")}, docs.path());
  ASSERT_TRUE(Shown(run, 25, "Top= 1/0")) << run.RowText(25);
  SaveAs(run, "empty.txt");
  ASSERT_TRUE(Shown(run, 25, "empty.txt exists. Replace it (Y/N)?")) << run.RowText(25);
  run.SendText("y");
  EXPECT_TRUE(Eventually([&] { return docs.Read("empty.txt").empty(); }));
  Quit(run);
  EXPECT_FALSE(std::filesystem::exists(docs.Path("twenty-characters.tx")));
}

// Alt-D never destroys a file: the running file is refused by whatever name reaches it and still starts
// afterwards; an existing file is replaced only after Y; a link is written through to the file it names.
TEST(PrintToDiskE2E, ACopyReplacesOnlyWhatTheReaderAgreesTo) {
  ScratchDir docs;
  const std::string exe = Build(docs, "scvview-hyper", "See |Printing| first\r\nsecond line\r\n");
  const std::vector<uint8_t> program = scv::platform::ReadWholeFile(exe);
  ASSERT_EQ(::symlink("GUIDE.EXE", docs.Path("SCIENCE.EXE").c_str()), 0);
  const std::string old_source = "plants |with| bars\r\n";
  docs.Write("plants.txt", old_source);
  docs.Write("target.txt", "old target\r\n");
  ASSERT_EQ(::symlink("target.txt", docs.Path("notes.lnk").c_str()), 0);
  {
    PtyScreen run({exe}, docs.path());
    ASSERT_TRUE(Shown(run, 25, "Top= 1/2")) << run.RowText(25);
    for (const std::string name : {"GUIDE.EXE", "SCIENCE.EXE"}) {
      SaveAs(run, name);
      ASSERT_TRUE(Shown(run, 19, name + " is this file itself.")) << run.ScreenText();
      run.SendText(" ");
      ASSERT_TRUE(Shown(run, 25, "Top= 1/2")) << run.RowText(25);
    }
    SaveAs(run, "plants.txt");
    ASSERT_TRUE(Shown(run, 25, "plants.txt exists. Replace it (Y/N)?")) << run.RowText(25);
    run.SendText("n");
    ASSERT_TRUE(Shown(run, 25, "Top= 1/2")) << run.RowText(25);
    EXPECT_EQ(docs.Read("plants.txt"), old_source);
    SaveAs(run, "plants.txt");
    ASSERT_TRUE(Shown(run, 25, "plants.txt exists. Replace it (Y/N)?")) << run.RowText(25);
    run.SendText("y");
    ASSERT_TRUE(Shown(run, 25, "Saved 2 lines in plants.txt")) << run.RowText(25);
    EXPECT_EQ(docs.Read("plants.txt"), "See Printing first\r\nsecond line\r\n");
    run.SendKey(PtyKey::kDown);
    ASSERT_TRUE(Shown(run, 25, "Top= 1/2")) << run.RowText(25);
    SaveAs(run, "notes.lnk");
    ASSERT_TRUE(Shown(run, 25, "notes.lnk exists. Replace it (Y/N)?")) << run.RowText(25);
    run.SendText("y");
    ASSERT_TRUE(Shown(run, 25, "Saved 2 lines in notes.lnk")) << run.RowText(25);
    Quit(run);
  }
  EXPECT_EQ(scv::platform::ReadWholeFile(exe), program);
  EXPECT_TRUE(std::filesystem::is_symlink(docs.Path("notes.lnk")));
  EXPECT_EQ(docs.Read("target.txt"), "See Printing first\r\nsecond line\r\n");
  // The file still starts and shows its document.
  PtyScreen again({exe}, docs.path());
  ASSERT_TRUE(Shown(again, 25, "Top= 1/2")) << again.RowText(25);
  Quit(again);
}

// A save that cannot be made shows why, keeps the file that was there and leaves the reader in the
// document: a directory the reader may not write to, and a disk that fills (a file-size limit here).
TEST(PrintToDiskE2E, AFailedSaveKeepsTheOldFile) {
  ScratchDir docs;
  const std::string exe = Build(docs, "scvview-plain", Numbered(1, 200));
  const std::string locked = docs.MakeDirectory("locked");
  scv::testkit::WriteFile(locked + "/notes.txt", "the old notes");
  ::chmod(locked.c_str(), 0555);
  docs.Write("notes.txt", "the old notes");

  // The superuser writes anywhere: the reader of the locked directory is then an ordinary user.
  std::vector<std::string> as_reader = {exe};
  if (::geteuid() == 0) {
    const std::string setpriv = PrivateCups::Tool("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "running as root without setpriv: no ordinary user to try a locked directory";
    as_reader = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", exe};
  }
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string dir, message;
  };
  const Case cases[] = {
      {"read-only directory", as_reader, locked, "Unable to create notes.txt: Access denied"},
      {"full disk",
       {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\"", exe},
       docs.path(),
       "Error writing notes.txt: Disk write error (full?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyScreen run(c.argv, c.dir);
    ASSERT_TRUE(Shown(run, 25, "Top= 1/200")) << run.RowText(25);
    SaveAs(run, "notes.txt");
    ASSERT_TRUE(Shown(run, 25, "notes.txt exists. Replace it (Y/N)?")) << run.RowText(25);
    run.SendText("y");
    ASSERT_TRUE(Shown(run, 19, c.message)) << run.ScreenText();
    run.SendText(" ");
    run.SendKey(PtyKey::kDown);
    EXPECT_TRUE(Shown(run, 25, "Top= 2/200")) << run.RowText(25);
    Quit(run);
    EXPECT_EQ(scv::testkit::ReadFile(c.dir + "/notes.txt"), "the old notes");
    for (const auto& entry : std::filesystem::directory_iterator(c.dir))
      EXPECT_NE(entry.path().filename().string().rfind(".notes.txt", 0), 0u) << "a half-written file stayed";
  }
  ::chmod(locked.c_str(), 0755);
}

}  // namespace
