#include "platform/instruction_trial.h"

#include <csignal>

namespace scv::platform {

namespace {

// The compiler's own jump (the stack and frame registers alone): no signal mask needs putting back
// (see below), and the program asks the C library for nothing more.
void* g_faulted[5];

void OnIllegalInstruction(int) {
  __builtin_longjmp(g_faulted, 1);
}

}  // namespace

bool RunsWithoutFault(void (*trial)()) {
  struct sigaction caught = {};  // blocking nothing more while handled
  struct sigaction before = {};
  caught.sa_handler = OnIllegalInstruction;
  // Nor the signal itself, so that the jump out leaves the mask as it was.
  caught.sa_flags = SA_NODEFER;
  if (::sigaction(SIGILL, &caught, &before) != 0) return false;
  volatile bool ran = false;
  if (__builtin_setjmp(g_faulted) == 0) {
    trial();
    ran = true;
  }
  ::sigaction(SIGILL, &before, nullptr);
  return ran;
}

}  // namespace scv::platform
