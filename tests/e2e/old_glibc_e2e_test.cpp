// Executable text files started under Debian 11's C library (glibc 2.31), as a reader with that system
// starts them: a file built here must not ask for anything a C library from 2.17 on lacks. The library
// is unpacked into the build folder (tools/fetch_old_glibc.sh), never installed; the file runs in a
// mount namespace of its own where it takes the system's library folder, so that the kernel hands it
// to that library's loader. Every symbol is bound at start, so that one missing anywhere stops it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "harness/pty_screen.h"
#include "platform/files.h"
#include "testkit/files.h"

namespace {

namespace fs = std::filesystem;
using scv::e2e::PtyScreen;
using scv::testkit::ScratchDir;

const std::string kOldLib = std::string(SCV_OLD_GLIBC_DIR) + "/root/lib/x86_64-linux-gnu";

class OldGlibcE2E : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string fetch =
        std::string(SCV_FETCH_OLD_GLIBC) + " '" + SCV_OLD_GLIBC_DIR + "' >/dev/null 2>" + SCV_OLD_GLIBC_DIR + ".log";
    fs::create_directories(fs::path(SCV_OLD_GLIBC_DIR).parent_path());
    fetched_ = std::system(fetch.c_str()) == 0;
  }
  void SetUp() override {
    ASSERT_TRUE(fetched_) << "Debian 11's libc6 could not be fetched into " << SCV_OLD_GLIBC_DIR << " (see "
                          << SCV_OLD_GLIBC_DIR << ".log): the files cannot be tried under glibc 2.31";
  }
  static bool fetched_;
};
bool OldGlibcE2E::fetched_ = false;

// `exe` started as a reader starts it, with the old library in place of the system's.
PtyScreen StartUnderOldGlibc(const std::string& exe, const std::string& cwd) {
  return PtyScreen({"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                    "mount --bind \"$1\" /lib/x86_64-linux-gnu && exec \"$2\"", "sh", kOldLib, exe},
                   cwd, {{"LD_BIND_NOW", "1"}});
}

std::string Build(const ScratchDir& dir, const std::string& image_name, const std::string& text,
                  const std::string& database_work) {
  const std::vector<uint8_t> image = scv::platform::ReadWholeFile(std::string(SCV_BIN_DIR) + "/" + image_name);
  scv::core::ExeTextInput input;
  input.viewer_image = image;
  scv::core::DocumentSource source;
  source.text_path = dir.Write("guide.txt", text);
  source.entry.colors.text = 7;
  source.entry.colors.bar_background = 7;
  input.documents.push_back(source);
  if (!database_work.empty()) {
    const std::string work = dir.Write("help.HYS", database_work);
    EXPECT_EQ(scv::core::BuildDatabase(work, 14, 1, [](const std::string& m) { ADD_FAILURE() << m; }),
              scv::core::BuildResult::kBuilt);
    input.hypertext_path = dir.Path("help.HYP");
  }
  const std::string out = dir.Path("GUIDE.EXE");
  EXPECT_TRUE(scv::core::WriteExeTextFile(out, input, [](const std::string& m) { ADD_FAILURE() << m; }));
  return out;
}

TEST_F(OldGlibcE2E, BothViewersShowTheirFirstScreenAndQuit) {
  struct Case {
    const char* image;
    const char* work;  // the HyperText database's work file, if any
  };
  for (const Case& c : {Case{"scvview-plain", ""}, Case{"scvview-hyper", "Printing\r\n The printer prints.\r\n\r\n"}}) {
    SCOPED_TRACE(c.image);
    ScratchDir dir;
    const std::string exe = Build(dir, c.image, "See |Printing| first.\r\nThe second line.\r\n", c.work);
    PtyScreen run(StartUnderOldGlibc(exe, dir.path().string()));
    ASSERT_TRUE(run.WaitForRow(25, "Top= 1/2", 5000)) << run.ScreenText();
    EXPECT_EQ(run.RowText(2).substr(0, 16), "The second line.");
    // This C library keeps dlopen in libdl: the viewer started itself again with it loaded, so that
    // the printer's and the sound libraries can still be opened.
    const std::string maps = scv::testkit::ReadFile("/proc/" + std::to_string(run.pid()) + "/maps");
    EXPECT_NE(maps.find("/libdl"), std::string::npos) << maps;
    if (*c.work != '\0') {
      run.SendText("h");
      ASSERT_TRUE(run.WaitForText("The printer prints.", 5000)) << run.ScreenText();
      run.SendText(" ");
      ASSERT_TRUE(run.WaitForRow(1, "See  Printing  first.", 5000)) << run.ScreenText();
    }
    run.SendText("q");
    EXPECT_EQ(run.WaitExit(5000).value_or(-1), 0) << run.ScreenText();
  }
}

// Through the old library's loader named on the command line, as one starts a program on a file system
// that does not let files be executed: the images load and answer --help.
TEST_F(OldGlibcE2E, TheOldLoaderRunsBothImages) {
  for (const char* image : {"scvview-plain", "scvview-hyper"}) {
    SCOPED_TRACE(image);
    PtyScreen run({kOldLib + "/ld-linux-x86-64.so.2", "--library-path", kOldLib, std::string(SCV_BIN_DIR) + "/" + image,
                   "--help"},
                  "", {{"LD_BIND_NOW", "1"}});
    EXPECT_TRUE(run.WaitForText("ended by signal N", 5000)) << run.ScreenText();
    EXPECT_EQ(run.WaitExit(5000).value_or(-1), 0) << run.ScreenText();
  }
}

}  // namespace
