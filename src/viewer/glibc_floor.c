// The viewer images run on every x86-64 Linux with glibc 2.17 or newer, whatever glibc they were linked
// against. A newer C library keeps each function's older versions for the programs built before it, so
// an image binds every function it imports to its oldest version here, in this one file, and nowhere
// else: a function that a newer glibc versioned anew is listed below, bound to the version that 2.17
// already had. The few whose interface changed get a small wrapper that speaks the old interface.
//
// Each name defined here is hidden: the image's own calls (and the linked-in C++ runtime's) bind to it
// when it is linked, while the dynamic symbol table shows only the old version it leads to. The
// functions that glibc kept in libdl before 2.34 are found there by an older C library, so the images
// name that library too (it is glibc's own, and still there as a stub from 2.34 on); a function that
// lived in libpthread would need libpthread.so.0 named the same way.
// This file is built without link-time optimisation: a version binding only holds in its own object.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// SCV_OLDEST(name, version): calls of `name` go to name@version of the C library. The section of its
// own lets the linker drop what an image does not call.
#define SCV_OLDEST(name, version)                           \
  __asm__(".pushsection .text.scv_oldest_" #name            \
          ",\"ax\",@progbits\n"                             \
          ".globl " #name                                   \
          "\n"                                              \
          ".hidden " #name                                  \
          "\n"                                              \
          ".type " #name ",@function\n" #name               \
          ":\n"                                             \
          "jmp *scv_oldest_" #name                          \
          "@GOTPCREL(%rip)\n"                               \
          ".size " #name ",.-" #name                        \
          "\n"                                              \
          ".symver scv_oldest_" #name "," #name "@" version \
          "\n"                                              \
          ".popsection\n");

// Opened at run time: the printer's and the sound libraries.
SCV_OLDEST(dlopen, "GLIBC_2.2.5")
SCV_OLDEST(dlsym, "GLIBC_2.2.5")
SCV_OLDEST(dlclose, "GLIBC_2.2.5")
SCV_OLDEST(dlerror, "GLIBC_2.2.5")

// The program's start. glibc 2.34 gave __libc_start_main a new version whose start code leaves the
// program's constructors to the C library; an older one runs only those it is handed. So they are
// handed over here, as the start code of those versions did.
typedef void (*ScvInitFunction)(int, char**, char**);
extern ScvInitFunction __preinit_array_start[] __attribute__((visibility("hidden")));
extern ScvInitFunction __preinit_array_end[] __attribute__((visibility("hidden")));
extern ScvInitFunction __init_array_start[] __attribute__((visibility("hidden")));
extern ScvInitFunction __init_array_end[] __attribute__((visibility("hidden")));
extern void _init(void);

static void ScvRunConstructors(int argc, char** argv, char** envp) {
  for (ScvInitFunction* f = __preinit_array_start; f < __preinit_array_end; ++f) (*f)(argc, argv, envp);
  _init();
  for (ScvInitFunction* f = __init_array_start; f < __init_array_end; ++f) (*f)(argc, argv, envp);
}

typedef int (*ScvMain)(int, char**, char**);
int scv_oldest_start(ScvMain main, int argc, char** argv, ScvInitFunction init, void (*fini)(void),
                     void (*rtld_fini)(void), void* stack_end);
__asm__(".symver scv_oldest_start,__libc_start_main@GLIBC_2.2.5");

// The destructors need no handing over: every version's dynamic loader runs them at the end.
__attribute__((visibility("hidden"))) int __libc_start_main(ScvMain main, int argc, char** argv, ScvInitFunction init,
                                                            void (*fini)(void), void (*rtld_fini)(void),
                                                            void* stack_end) {
  (void)init;
  (void)fini;
  return scv_oldest_start(main, argc, argv, ScvRunConstructors, NULL, rtld_fini, stack_end);
}

// stat, fstat and lstat are functions of the C library from 2.33 on; before, they were the __xstat
// family, called with the version of struct stat (1 on x86-64), which every later glibc still keeps.
int scv_oldest_xstat(int version, const char* path, struct stat* buf);
int scv_oldest_fxstat(int version, int fd, struct stat* buf);
int scv_oldest_lxstat(int version, const char* path, struct stat* buf);
__asm__(".symver scv_oldest_xstat,__xstat@GLIBC_2.2.5");
__asm__(".symver scv_oldest_fxstat,__fxstat@GLIBC_2.2.5");
__asm__(".symver scv_oldest_lxstat,__lxstat@GLIBC_2.2.5");
enum { kScvStatVersion = 1 };

__attribute__((visibility("hidden"))) int stat(const char* path, struct stat* buf) {
  return scv_oldest_xstat(kScvStatVersion, path, buf);
}
__attribute__((visibility("hidden"))) int fstat(int fd, struct stat* buf) {
  return scv_oldest_fxstat(kScvStatVersion, fd, buf);
}
__attribute__((visibility("hidden"))) int lstat(const char* path, struct stat* buf) {
  return scv_oldest_lxstat(kScvStatVersion, path, buf);
}

// close_range came with glibc 2.34 (and Linux 5.9, its CLOSE_RANGE_CLOEXEC with 5.11): the system call
// where the kernel has it, else the descriptors one by one up to the process's limit. Called between
// fork and exec, so only async-signal-safe calls.
__attribute__((visibility("hidden"))) int close_range(unsigned first, unsigned last, int flags) {
  long done = syscall(436 /* close_range */, first, last, flags);
  if (done == 0 || (errno != ENOSYS && errno != EINVAL)) return (int)done;
  struct rlimit limit;
  unsigned end = last;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0 &&
      limit.rlim_cur - 1 < end)
    end = (unsigned)(limit.rlim_cur - 1);
  for (unsigned fd = first; fd <= end && fd >= first; ++fd) {
    if (flags & 4 /* CLOSE_RANGE_CLOEXEC */)
      fcntl((int)fd, F_SETFD, FD_CLOEXEC);
    else
      close((int)fd);
  }
  return 0;
}
