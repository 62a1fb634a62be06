// The programs as a script meets them: --help and --version on standard output, arguments they ignore,
// and an exit code of its own for each ending that did not do the job, the same in scv and the viewers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <cstdio>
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
  doc.entry.text_color = 7;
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
    EXPECT_TRUE(Has(keys.out, "Usage: " + exe + " [--help]")) << keys.out;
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
  for (const std::string& program : {kScv, exe}) {
    EXPECT_EQ(Command(program).exit_code, platform::kExitNoTerminal) << program;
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
