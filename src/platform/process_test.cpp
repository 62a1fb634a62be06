/*
 * Runs small shell scripts through the process functions and checks the returned status and the
 * files the scripts write beside themselves, found through $0. Those files show what only the
 * child can see: its arguments, descriptors and signal mask. The run functions wait for the child,
 * so its files are finished when they are read.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "testkit/files.h"

namespace scv::platform {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { home_ = CurrentDirectory(); }
  // The working directory and COMSPEC belong to the whole process, so a change left behind would
  // reach later tests.
  void TearDown() override {
    ChangeDirectory(home_);
    unsetenv("COMSPEC");
  }
  testkit::ScratchDir scratch_;
  // Initialised from scratch_, which must therefore stay declared above it.
  std::string dir_ = scratch_.path().string();
  std::string home_;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedWithoutAShell) {
  std::string prog = scratch_.WriteScript(
      "args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/out\"\nexit 7\n");
  EXPECT_EQ(RunProgram(prog, {"a b", "$HOME", "; rm -rf x", ""}), 7);
  EXPECT_EQ(scratch_.Read("out"), "[a b][$HOME][; rm -rf x][]");
}

TEST_F(ProcessTest, ADetachedChildHasNoTerminal) {
  // Its standard files are /dev/null: it reads nothing of ours and what it writes is gone.
  std::string prog = scratch_.WriteScript("detached.sh",
                                          "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                          "echo \"$fds\" > \"$(dirname \"$0\")/fds\"\n"
                                          "cat > \"$(dirname \"$0\")/read\"\nexit 3\n");
  EXPECT_EQ(RunDetachedProgram(prog, {"x"}), 3);
  EXPECT_EQ(scratch_.Read("fds"), "/dev/null\n/dev/null\n/dev/null\n");
  // cat met end of file at once; on a terminal it would have waited for keys.
  EXPECT_EQ(scratch_.Read("read"), "");
  EXPECT_EQ(RunDetachedProgram(dir_ + "/missing", {}), -1);
}

TEST_F(ProcessTest, ExitStatusAndStartFailures) {
  EXPECT_EQ(RunProgram(scratch_.WriteScript("ok.sh", "exit 0\n"), {}), 0);
  // A child ended by a signal has no exit status of its own: SIGTERM is 15, so the result is 143.
  EXPECT_EQ(RunProgram(scratch_.WriteScript("killed.sh", "kill -TERM $$\n"), {}), 128 + SIGTERM);
  // The child leaves with 127 when exec fails, but the errno it sends through the pipe turns that
  // into -1.
  EXPECT_EQ(RunProgram(dir_ + "/missing", {}), -1);
  std::string plain = scratch_.Write("not_executable", "#!/bin/sh\n");
  EXPECT_EQ(RunProgram(plain, {}), -1);
  EXPECT_EQ(RunProgram("", {}), -1);
}

TEST_F(ProcessTest, ChildGetsDefaultSignalsAndNoExtraFiles) {
  // An ignored SIGTERM here must not stay ignored in the child; a file we hold open is not passed on.
  struct sigaction ignore {
  }, old{};
  // Ignored signals stay ignored across exec, so only the child's own reset can clear this one.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTERM, &ignore, &old);
  // Opened without O_CLOEXEC, so it would survive exec if the child did not mark it.
  int fd = ::open((dir_ + "/held").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 3);
  std::string prog = scratch_.WriteScript("probe.sh",
                                          "grep SigIgn /proc/$$/status > \"$(dirname \"$0\")/sig\"\n"
                                          "ls /proc/$$/fd > \"$(dirname \"$0\")/fds\"\n");
  EXPECT_EQ(RunProgram(prog, {}), 0);
  ::close(fd);
  ::sigaction(SIGTERM, &old, nullptr);
  // SIGTERM is bit 15 of the mask: "...4000" would show it ignored.
  std::string sig = scratch_.Read("sig");
  unsigned long long mask = std::stoull(sig.substr(sig.find(':') + 1), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGTERM - 1)), 0u) << sig;
  std::string fds = scratch_.Read("fds");
  EXPECT_EQ(fds.find(std::to_string(fd) + "\n"), std::string::npos) << fds;
}

TEST_F(ProcessTest, ShellCommandUsesComspecElseBinSh) {
  EXPECT_EQ(RunShellCommand("echo hi > '" + dir_ + "/sh_out'"), 0);
  EXPECT_EQ(scratch_.Read("sh_out"), "hi\n");
  std::string fake = scratch_.WriteScript("fake_sh", "printf '%s|%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/fake_out\"\n");
  setenv("COMSPEC", fake.c_str(), 1);
  EXPECT_EQ(CommandInterpreter(), fake);
  EXPECT_EQ(RunShellCommand("do this"), 0);
  EXPECT_EQ(scratch_.Read("fake_out"), "-c|do this");
  // /bin/sh stands in only for an unset or empty COMSPEC, not for one that names a missing file.
  setenv("COMSPEC", (dir_ + "/none").c_str(), 1);
  EXPECT_EQ(RunShellCommand("true"), -1);
}

TEST_F(ProcessTest, CurrentDirectoryRoundTrip) {
  ASSERT_TRUE(ChangeDirectory(dir_));
  // getcwd gives a path free of symbolic links, which dir_ may contain, so both sides are
  // resolved.
  EXPECT_EQ(fs::canonical(CurrentDirectory()), fs::canonical(dir_));
  EXPECT_FALSE(ChangeDirectory(dir_ + "/nowhere"));
  EXPECT_FALSE(ChangeDirectory(""));
  // A long path is kept whole.
  std::string deep = dir_;
  // Adds 12 * 29 = 348 characters, more than the 256-byte buffer CurrentDirectory starts with, so
  // it has to grow and ask again.
  for (int i = 0; i < 12; ++i) deep += "/a_rather_long_directory_name";
  fs::create_directories(deep);
  ASSERT_TRUE(ChangeDirectory(deep));
  EXPECT_EQ(fs::canonical(CurrentDirectory()), fs::canonical(deep));
}

}  // namespace
}  // namespace scv::platform
