// Whether this processor and system run an instruction, found by running it: where each CPUID is a trip
// to a virtual machine's host (10 to 15 microseconds measured in one, against 3 for a trial), a program
// that must choose before its first screen asks the instruction itself.
#pragma once

namespace scv::platform {

// True when `trial` ran to its end; false when it met an instruction that faults here (SIGILL), and
// when it could not be tried with the fault caught. The handler is in place only for the trial, which
// the program runs while no other thread runs.
bool RunsWithoutFault(void (*trial)());

}  // namespace scv::platform
