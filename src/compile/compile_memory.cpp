// The memory check on the live figure, apart from the decision (compile_one.cpp) so that a program that
// links the compiler but never asks does not need the probe.
#include "compile/compile_one.h"
#include "platform/memory.h"

namespace scv::compile {

bool CheckCompileMemory(Console& con) {
  return CheckCompileMemory(con, platform::LargestFreeBlock());
}

}  // namespace scv::compile
