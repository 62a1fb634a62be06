/*
 * Runs real child processes through the runner and checks what reached them, how often the
 * terminal was handed over, and where the current directory ended up. A script named in COMSPEC
 * stands in for the interpreter and records its arguments in a file, which the tests read back
 * after the run. Some tests put their own hooks into the services to watch or alter the swapped
 * path. The terminal is a scripted one that counts suspends and resumes.
 */
#include "runner/runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/io_error.h"
#include "platform/process.h"
#include "testkit/files.h"
#include "testkit/screen.h"

namespace scv::runner {
namespace {

namespace fs = std::filesystem;
using testkit::ScriptedClock;
using testkit::ScriptedTerminal;

// The order of the fields matters: the terminal takes the clock, the console takes the terminal
// and the services, and the paths come from the scratch directory, so each must be declared after
// what it uses.
class RunnerTest : public ::testing::Test {
 protected:
  // The script empties args at every start, so the file holds the latest run only. It writes "$0"
  // first, which makes a plain command three lines: interpreter, switch, command.
  void SetUp() override {
    // The interpreter: records each argument on a line of its own, then runs the command.
    comspec_ = scratch_.WriteScript("comspec",
                                    "out=\"$(dirname \"$0\")/args\"; : > \"$out\"\n"
                                    "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                                    "exec /bin/sh \"$@\"\n");
    setenv("COMSPEC", comspec_.c_str(), 1);
  }
  void TearDown() override { unsetenv("COMSPEC"); }
  std::vector<std::string> Lines(const std::string& name) {
    std::istringstream in(scratch_.Read(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  ScriptedClock clock_;
  platform::Services services_ = testkit::ScriptedServices(clock_);
  ScriptedTerminal term_{clock_};
  platform::Console con_{term_, services_};
  testkit::ScratchDir scratch_;
  std::string dir_ = scratch_.path().string();
  std::string work_ = scratch_.MakeDirectory("work");  // the current directory during the test
  testkit::InDirectory in_work_{work_};
  std::string comspec_;
};

TEST_F(RunnerTest, CommandGoesThroughTheInterpreterWithTheTerminalHandedOver) {
  con_.screen().at(1, 1).ch = 'Q';
  RunCommand(con_, "echo done > result");
  EXPECT_EQ(Lines("args"), (std::vector<std::string>{comspec_, "-c", "echo done > result"}));
  std::ifstream result(work_ + "/result");
  std::string text;
  std::getline(result, text);
  EXPECT_EQ(text, "done");
  EXPECT_EQ(term_.suspends(), 1);
  EXPECT_EQ(term_.resumes(), 1);
  // Taken back, the screen is presented again in full.
  EXPECT_EQ(term_.shown().at(1, 1).ch, 'Q');
}

TEST_F(RunnerTest, LongCommandsAreCutToTheTail) {
  const std::string command = "true " + std::string(195, 'x');
  ASSERT_EQ(command.size(), 200u);
  // " -c " and the command: 122 characters of it are left.
  RunCommand(con_, command);
  ASSERT_EQ(Lines("args").size(), 3u);
  // RunCommand reserves 4 of the 126 characters for the switch and its blanks: 126 - 4 = 122, so
  // 78 of the 200 are dropped.
  EXPECT_EQ(Lines("args")[2], command.substr(0, 122));
  // "-c" and the command, no blanks: 124 are left.
  RunCommandSwapped(con_, command);
  ASSERT_EQ(Lines("args").size(), 3u);
  EXPECT_EQ(Lines("args")[2], command.substr(0, 124));
}

TEST_F(RunnerTest, SwappedRunKeepsItsOrderOfSteps) {
  std::vector<std::string> steps;
  SwapHooks hooks;
  hooks.prepare = [&](const std::string& name) {
    steps.push_back("prepare " + name);
    return true;
  };
  hooks.run = [&](const std::vector<std::string>& argv) {
    steps.push_back("run " + argv[0] + " " + argv[1] + " " + argv[2]);
    // The child runs with the terminal handed over.
    EXPECT_EQ(term_.suspends(), 1);
    EXPECT_EQ(term_.resumes(), 0);
    return 0;
  };
  // Release comes after the terminal is back because ReleaseAtEnd lives in RunCommandSwapped and
  // is destroyed only once RunSwapped has returned.
  hooks.release = [&] {
    steps.push_back("release");
    EXPECT_EQ(term_.resumes(), 1);
  };
  services_.swap_hooks = hooks;
  RunCommandSwapped(con_, "DEMO.EXE 1");
  EXPECT_EQ(steps, (std::vector<std::string>{"prepare /~qxtemp.001", "run " + comspec_ + " -c DEMO.EXE 1", "release"}));
}

TEST_F(RunnerTest, FailedPrepareRunsUnswappedWithoutRelease) {
  int releases = 0, runs = 0;
  SwapHooks hooks;
  // A refused prepare sends the command down the RunCommand path, which uses neither the run hook
  // nor ReleaseAtEnd.
  hooks.prepare = [](const std::string&) { return false; };
  hooks.run = [&](const std::vector<std::string>&) { return ++runs, 0; };
  hooks.release = [&] { ++releases; };
  services_.swap_hooks = hooks;
  RunCommandSwapped(con_, "true unswapped");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(releases, 0);
  EXPECT_EQ(Lines("args"), (std::vector<std::string>{comspec_, "-c", "true unswapped"}));
  EXPECT_EQ(term_.suspends(), 1);
  EXPECT_EQ(term_.resumes(), 1);
}

TEST_F(RunnerTest, TheDirectoryComesBack) {
  SwapHooks hooks = StandardSwapHooks();
  // Copied out before hooks.run is replaced; calling hooks.run from inside the new hook would call
  // itself without end.
  auto standard_run = hooks.run;
  hooks.run = [&](const std::vector<std::string>& argv) {
    platform::ChangeDirectory(dir_);  // as a child on a shared-directory system could
    return standard_run(argv);
  };
  services_.swap_hooks = hooks;
  RunCommandSwapped(con_, "true");
  // Both sides are made canonical so that a symbolic link in the scratch path cannot make equal
  // directories compare as different.
  EXPECT_EQ(fs::canonical(platform::CurrentDirectory()), fs::canonical(work_));
  RunFileSwapped(con_, scratch_.WriteScript("child", "exit 3\n"));
  EXPECT_EQ(fs::canonical(platform::CurrentDirectory()), fs::canonical(work_));
}

TEST_F(RunnerTest, ALostDirectoryEndsThroughTheExitHandler) {
  // The child removes the directory we were in: the way back fails with the system's error.
  try {
    RunCommand(con_, "rmdir '" + work_ + "'");
    FAIL() << "no error raised";
  } catch (const platform::IoError& error) {
    // Changing to a directory that no longer exists fails with ENOENT, which is 2.
    EXPECT_EQ(error.code(), 2);
  }
  // The terminal was taken back before the error went up.
  EXPECT_EQ(term_.resumes(), 1);
}

TEST_F(RunnerTest, AFileIsStartedItselfNeverThroughTheInterpreter) {
  // A shell would split this name at the semicolon and run the touch, leaving pwned in the current
  // directory, which is work_.
  const std::string name = "odd; name $(touch pwned) 'q'.exe";
  std::string path = scratch_.WriteScript(name, "printf '%s' \"$#\" > \"$(dirname \"$0\")/count\"\n");
  RunFileSwapped(con_, path);
  // The argument list holds just the path, so the child counts no arguments.
  EXPECT_EQ(Lines("count"), std::vector<std::string>{"0"});
  EXPECT_FALSE(fs::exists(dir_ + "/args"));  // the interpreter never ran
  EXPECT_FALSE(fs::exists(work_ + "/pwned"));
  EXPECT_EQ(term_.suspends(), 1);
  EXPECT_EQ(term_.resumes(), 1);
}

TEST_F(RunnerTest, AMissingProgramRunsNothingAndSaysNothing) {
  RunFileSwapped(con_, dir_ + "/absent.exe");
  setenv("COMSPEC", (dir_ + "/no_interpreter").c_str(), 1);
  RunCommand(con_, "true");
  RunCommandSwapped(con_, "true");
  // Compared with each other because the point is the pairing: a start that fails must still give
  // the terminal back.
  EXPECT_EQ(term_.resumes(), term_.suspends());
  EXPECT_EQ(fs::canonical(platform::CurrentDirectory()), fs::canonical(work_));
}

TEST(SwapName, LastDigitOfTheTemplate) {
  EXPECT_EQ(SwapName(1), "/~qxtemp.001");
  EXPECT_EQ(SwapName(9), "/~qxtemp.009");
}

}  // namespace
}  // namespace scv::runner
