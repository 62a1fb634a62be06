// The parts of the C++ runtime that the viewer images replace. The images are built without exceptions
// (the unwinder, the personality routine and the unwind tables would be a third of every document), so
// what the library would throw ends the program through platform::Raise, with the exit report that an
// exception reaching the top level gets in scv; and the library's own definitions, which throw, and bring
// a second string implementation and a printf besides, are never linked.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>

#include "platform/io_error.h"

namespace {

[[noreturn]] void NoMemory() {
  scv::platform::Raise(scv::platform::OutOfMemory());
}

// An error of the program itself, never of its input.
[[noreturn]] void Fault() {
  scv::platform::Raise(scv::platform::ProgramFault());
}

void* Allocate(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  NoMemory();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

// The runtime's handler for a program that cannot go on (a pure virtual call, or a failure raised before
// the top level set its ending) brings the name demangler along, 47 KB. The program ends as the runtime's handler would
// end it, through SIGABRT, whose handler gives the terminal back; the text is not written on the terminal's alternate
// screen, which leaving it takes away.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  static const char kText[] = "terminate called\n";
  ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  std::abort();
}
}  // namespace __gnu_cxx

// The errors the library raises from its templates: a size past what can be had is a lack of memory,
// the rest are faults. All of the library's set is defined, so that none of its own is linked beside.
namespace std {
void __throw_bad_alloc() {
  NoMemory();
}
void __throw_length_error(const char*) {
  NoMemory();
}
void __throw_bad_array_new_length() {
  NoMemory();
}
void __throw_bad_cast() {
  Fault();
}
void __throw_bad_typeid() {
  Fault();
}
void __throw_bad_exception() {
  Fault();
}
void __throw_bad_function_call() {
  Fault();
}
void __throw_logic_error(const char*) {
  Fault();
}
void __throw_domain_error(const char*) {
  Fault();
}
void __throw_invalid_argument(const char*) {
  Fault();
}
void __throw_out_of_range(const char*) {
  Fault();
}
void __throw_out_of_range_fmt(const char*, ...) {
  Fault();
}
void __throw_runtime_error(const char*) {
  Fault();
}
void __throw_range_error(const char*) {
  Fault();
}
void __throw_overflow_error(const char*) {
  Fault();
}
void __throw_underflow_error(const char*) {
  Fault();
}
}  // namespace std
