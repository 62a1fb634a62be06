// The parts of the C++ runtime that the viewer programs replace, because the library's own would bring
// more into every document than they are worth.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>

// The runtime's handler for an exception that nothing catches brings the name demangler along, 47 KB
// of every document. Nothing is meant to get this far (the exit handler catches what the viewer
// throws); should something, the program ends as the runtime's handler would end it, through SIGABRT,
// whose handler gives the terminal back. The exception's text is not written: on the terminal it would
// be drawn on the alternate screen, which leaving it takes away, and fetching it would cost another 4 KB.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  static const char kText[] = "terminate called\n";
  ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)ignored;
  std::abort();
}
}  // namespace __gnu_cxx

// The errors the library raises from its templates. Its own definitions throw std::logic_error and its
// kin, whose formatted messages bring a second string implementation and a printf of their own (11 KB).
// Here a size past what can be had is what it is, a lack of memory; the rest, errors of the program
// itself and never of its input, reach the exit handler as an error without a text of its own. All of
// the library's set is defined, so that none of its own is ever linked beside these.
namespace std {
void __throw_bad_alloc() {
  throw bad_alloc();
}
void __throw_length_error(const char*) {
  throw bad_alloc();
}
void __throw_bad_array_new_length() {
  throw bad_alloc();
}
void __throw_bad_cast() {
  throw exception();
}
void __throw_bad_typeid() {
  throw exception();
}
void __throw_bad_exception() {
  throw exception();
}
void __throw_bad_function_call() {
  throw exception();
}
void __throw_logic_error(const char*) {
  throw exception();
}
void __throw_domain_error(const char*) {
  throw exception();
}
void __throw_invalid_argument(const char*) {
  throw exception();
}
void __throw_out_of_range(const char*) {
  throw exception();
}
void __throw_out_of_range_fmt(const char*, ...) {
  throw exception();
}
void __throw_runtime_error(const char*) {
  throw exception();
}
void __throw_range_error(const char*) {
  throw exception();
}
void __throw_overflow_error(const char*) {
  throw exception();
}
void __throw_underflow_error(const char*) {
  throw exception();
}
}  // namespace std
