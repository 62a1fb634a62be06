// The programs as a script meets them: --help and --version on standard output, arguments they ignore,
// and an exit code of its own for each ending that did not do the job, the same in scv and the viewers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "harness/pty_screen.h"
#include "platform/exit_codes.h"
#include "platform/files.h"
#include "testkit/files.h"

namespace scv::e2e {
namespace {

using testkit::ScratchDir;

const std::string kBin = SCV_BIN_DIR;
const std::string kScv = kBin + "/scv";
constexpr int kWait = 8000;

struct Finished {
  std::string out;
  int exit_code = -1;
};

// Runs a command line through the shell, its standard input and error away from any terminal.
Finished Command(const std::string& command) {
  Finished run;
  FILE* pipe = ::popen((command + " </dev/null 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, got);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines of a help text that an 80-column terminal would break, counted in characters of UTF-8; the
// usage line, which holds the program's path as it was started, is let be.
std::vector<std::string> TooWide(const std::string& text) {
  std::vector<std::string> wide;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    if (columns > 80 && !Has(line, "sage: ")) wide.push_back(line);
    start = end + 1;
  }
  return wide;
}

// An executable text file of one document made with a viewer image the build sealed.
std::string Build(const ScratchDir& dir, const std::string& image, const std::string& text) {
  const std::vector<uint8_t> bytes = platform::ReadWholeFile(kBin + "/" + image);
  core::ExeTextInput input;
  input.viewer_image = bytes;
  core::DocumentSource doc;
  doc.text_path = dir.Write("doc.txt", text);
  doc.entry.colors.text = 7;
  input.documents.push_back(doc);
  if (image == "scvview-hyper") input.hypertext_path = dir.Write("help.hyp", "database bytes");
  const std::string out = dir.Path(image == "scvview-hyper" ? "HYPER.EXE" : "GUIDE.EXE");
  EXPECT_TRUE(core::WriteExeTextFile(out, input, [](const std::string& m) { ADD_FAILURE() << m; }));
  return out;
}

TEST(CommandLineE2e, HelpAndVersionGoToStandardOutput) {
  const Finished help = Command(kScv + " --help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Has(help.out, "Usage: scv [--help | --version]")) << help.out;
  EXPECT_TRUE(Has(help.out, "--version  print the version and end")) << help.out;
  EXPECT_TRUE(Has(help.out, platform::kExitCodeTable)) << help.out;
  EXPECT_EQ(TooWide(help.out), std::vector<std::string>{});
  EXPECT_EQ(TooWide(Command(kBin + "/scvc --help").out), std::vector<std::string>{});

  const Finished version = Command(kScv + " --version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "scv (Scrivona) 1.1\n");

  for (const char* option : {"--help", "-h"}) {
    const Finished inspect = Command(kBin + "/scvdump " + option);
    EXPECT_EQ(inspect.exit_code, 0) << option;
    EXPECT_TRUE(Has(inspect.out, "usage: scvdump FILE")) << inspect.out;
    EXPECT_TRUE(Has(inspect.out, "Exit codes:")) << inspect.out;
    EXPECT_EQ(TooWide(inspect.out), std::vector<std::string>{});
  }

  ScratchDir dir;
  for (const char* image : {"scvview-plain", "scvview-hyper"}) {
    const std::string exe = Build(dir, image, "Text\n");
    const Finished keys = Command(exe + " --help");
    EXPECT_EQ(keys.exit_code, 0) << image;
    EXPECT_TRUE(Has(keys.out, "Usage: " + exe + " [--help | --text [N]]")) << keys.out;
    EXPECT_TRUE(Has(keys.out, "  Find              -   F\n")) << keys.out;
    EXPECT_TRUE(Has(keys.out, "  Scroll            -   ↑↓ PgUp PgDn Home End\n")) << keys.out;
    EXPECT_EQ(Has(keys.out, "HyperText         -   H"), std::string(image) == "scvview-hyper") << keys.out;
    EXPECT_TRUE(Has(keys.out, platform::kExitCodeTable)) << keys.out;
    EXPECT_EQ(TooWide(keys.out), std::vector<std::string>{});
  }
}

TEST(CommandLineE2e, OtherArgumentsAreIgnored) {
  ScratchDir dir;
  const std::string exe = Build(dir, "scvview-plain", "The document itself\n");
  PtyScreen viewer({exe, "--bogus", "guide.txt"}, dir.path().string());
  ASSERT_TRUE(viewer.WaitForText("The document itself", kWait)) << viewer.ScreenText();
  viewer.SendText("q");
  EXPECT_EQ(viewer.WaitExit(kWait), 0);

  PtyScreen scv({kScv, "-v", "examples"}, dir.path().string());
  ASSERT_TRUE(scv.WaitForText("Performing Virus check on", kWait)) << scv.ScreenText();
}

// Each ending that did not do the job has its code, in scv and in the viewers alike.
TEST(CommandLineE2e, EndingsThatDidNotDoTheJobHaveCodesOfTheirOwn) {
  ScratchDir dir;
  // No terminal at all, or one the programs cannot drive.
  const std::string exe = Build(dir, "scvview-plain", "Text\n");
  EXPECT_EQ(Command(kScv).exit_code, platform::kExitNoTerminal);
  // The viewer writes its text where the output is no terminal; it needs the keys of one to run in it.
  PtyScreen no_keys({"/bin/sh", "-c", "exec \"$0\" </dev/null", exe}, dir.path().string());
  EXPECT_EQ(no_keys.WaitExit(kWait), platform::kExitNoTerminal);
  for (const std::string& program : {kScv, exe}) {
    // The terminal library keeps what it set up for a terminal it then refused: under the sanitizers that
    // is no leak of ours.
    PtyScreen unknown({program}, dir.path().string(),
                      {{"TERM", "no-such-terminal"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(unknown.WaitExit(kWait), platform::kExitNoTerminal) << program;
    PtyScreen unset({"env", "-u", "TERM", program}, dir.path().string(), {}, 25, 120);
    EXPECT_EQ(unset.WaitExit(kWait), platform::kExitNoTerminal) << program;
    EXPECT_NE(unset.ScreenText().find("the terminal type is not set (TERM); set TERM to"), std::string::npos)
        << unset.ScreenText();
  }

  // A file whose integrity value is right but whose documents do not fit the file. (A failed integrity
  // check has its code too: the damaged copies in scv_e2e_test and viewer_e2e_test.)
  std::vector<uint8_t> bytes = platform::ReadWholeFile(exe);
  const size_t image = platform::ReadWholeFile(kBin + "/scvview-plain").size();
  bytes.resize(image + 1);  // the count and nothing after it
  bytes[image] = 1;
  const std::array<uint8_t, core::kTrailerSize> trailer = core::MakeTrailer(
      static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size()))));
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  const std::string damaged = dir.Write("DAMAGED.EXE", bytes);
  ASSERT_EQ(::chmod(damaged.c_str(), 0755), 0);
  PtyScreen s({damaged}, dir.path().string());
  ASSERT_TRUE(s.WaitForText("This file is damaged and cannot be shown.", kWait)) << s.ScreenText();
  s.SendText(" ");
  EXPECT_EQ(s.WaitExit(kWait), platform::kExitDamagedFile);
}

// Runs a command line through the shell and keeps what it writes on each of its outputs.
struct Outputs {
  std::string out, err;
  int exit_code = -1;
};
Outputs Shell(const ScratchDir& dir, const std::string& command) {
  const std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  const int status = std::system(("{ " + command + "; } >'" + out + "' 2>'" + err + "' </dev/null").c_str());
  return {testkit::ReadFile(out), testkit::ReadFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Outside a terminal an executable text file gives its documents as text, as a print has them, in the
// locale's UTF-8; unless their author forbade copying.
TEST(CommandLineE2e, TheDocumentsAsTextWhenTheOutputIsNoTerminal) {
  ScratchDir dir;
  const std::vector<uint8_t> image = platform::ReadWholeFile(kBin + "/scvview-hyper");
  core::ExeTextInput input;
  input.viewer_image = image;
  struct Doc {
    const char* pick;
    const char* text;
    int print;
  };
  for (const Doc& d : {Doc{"Bees", "See |Honey| and caf\x82s\r\n", 1}, Doc{"Plants", "\xC4 green\r\n", 1},
                       Doc{"Secret", "hidden\r\n", 0}}) {
    core::DocumentSource doc;
    doc.text_path = dir.Write(std::string(d.pick) + ".txt", d.text);
    doc.entry.menu_pick = d.pick;
    doc.entry.print_flag = static_cast<uint8_t>(d.print);
    input.documents.push_back(doc);
  }
  input.hypertext_path = dir.Write("help.hyp", "database bytes");
  const std::string exe = dir.Path("GUIDE.EXE");
  ASSERT_TRUE(core::WriteExeTextFile(exe, input, [](const std::string& m) { ADD_FAILURE() << m; }));

  const std::string quoted = "'" + exe + "'";
  const Outputs piped = Shell(dir, "LANG=C.UTF-8 " + quoted + " | cat");
  EXPECT_EQ(piped.out, "Bees\nSee Honey and cafés\n\nPlants\n─ green\n");
  EXPECT_EQ(piped.err, "The author of Secret has not allowed copying.\n");
  const Outputs to_file = Shell(dir, quoted);
  EXPECT_EQ(to_file.out, piped.out);
  EXPECT_EQ(to_file.exit_code, 1);  // one document was refused

  const Outputs second = Shell(dir, quoted + " --text 2");
  EXPECT_EQ(second.out, "─ green\n");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.exit_code, 0);

  const Outputs refused = Shell(dir, quoted + " --text 3");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "The author of Secret has not allowed copying.\n");
  EXPECT_EQ(refused.exit_code, 1);

  const Outputs missing = Shell(dir, quoted + " --text 9");
  EXPECT_EQ(missing.err, "GUIDE.EXE has no document 9: it holds 3 documents, 1 to 3.\n");
  EXPECT_EQ(missing.exit_code, 1);

  // A full disk is told, not taken for success.
  const int full = std::system((quoted + " --text 1 >/dev/full 2>'" + dir.Path("full.err") + "'").c_str());
  EXPECT_EQ(WIFEXITED(full) ? WEXITSTATUS(full) : -1, 1);
  EXPECT_TRUE(Has(testkit::ReadFile(dir.Path("full.err")), "GUIDE.EXE: the text was not written: No space left"))
      << testkit::ReadFile(dir.Path("full.err"));

  // --text on a terminal writes the text too, and takes no terminal over.
  PtyScreen shown({exe, "--text", "1"}, dir.path().string());
  EXPECT_EQ(shown.WaitExit(kWait), 0);
  EXPECT_TRUE(Has(shown.ScreenText(), "See Honey and cafés")) << shown.ScreenText();
  EXPECT_FALSE(shown.AltScreen());
}

// scvc in a pipe: a text from the standard input and the file to the standard output are the bytes it
// writes from and to files, and -oNAME is -o NAME.
TEST(CommandLineE2e, ScvcReadsAndWritesThroughAPipe) {
  ScratchDir dir;
  dir.Write("a.txt", "A guide\r\nof two lines.\r\n");
  const std::string scvc = "'" + kBin + "/scvc' ";
  ASSERT_EQ(Shell(dir, "cd '" + dir.path().string() + "' && " + scvc + "one a.txt -o A.EXE").exit_code, 0);
  const Outputs piped =
      Shell(dir, "cd '" + dir.path().string() + "' && cat a.txt | " + scvc + "one - -o - > PIPED.EXE");
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  ASSERT_EQ(Shell(dir, "cd '" + dir.path().string() + "' && " + scvc + "one a.txt -oJOINED").exit_code, 0);
  const std::string expected = testkit::ReadFile(dir.Path("A.EXE"));
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(testkit::ReadFile(dir.Path("PIPED.EXE")) == expected);
  EXPECT_TRUE(testkit::ReadFile(dir.Path("JOINED.EXE")) == expected);
}

// The README tells the same exit codes as --help.
TEST(CommandLineE2e, TheReadmeHoldsTheExitCodeTable) {
  const std::string readme = testkit::ReadFile(std::string(SCV_SOURCE_DIR) + "/README.md");
  const std::string table = platform::kExitCodeTable;
  for (size_t start = table.find('\n') + 1; start < table.size();) {
    const size_t end = table.find('\n', start);
    const std::string line = table.substr(start, end - start);
    EXPECT_TRUE(Has(readme, line)) << "README.md lacks: " << line;
    start = end + 1;
  }
}

}  // namespace
}  // namespace scv::e2e
