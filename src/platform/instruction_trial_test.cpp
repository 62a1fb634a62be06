#include "platform/instruction_trial.h"

#include <gtest/gtest.h>

#include <csignal>

namespace scv::platform {
namespace {

void Faults() {
  __asm__ volatile("ud2");
}

void Runs() {
  __asm__ volatile("nop");
}

// A fault is caught, again and again, and leaves neither its handler nor a blocked signal behind.
TEST(RunsWithoutFault, CatchesTheFaultAndPutsBackWhatWasThere) {
  struct sigaction mine {
  }, before{}, after{};
  mine.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGILL, &mine, &before), 0);
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(RunsWithoutFault(Faults));
    EXPECT_TRUE(RunsWithoutFault(Runs));
  }
  ASSERT_EQ(sigaction(SIGILL, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigset_t blocked;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &blocked), 0);
  EXPECT_FALSE(sigismember(&blocked, SIGILL));
}

}  // namespace
}  // namespace scv::platform
