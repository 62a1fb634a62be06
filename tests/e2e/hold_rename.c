// Loaded into a program with LD_PRELOAD by the e2e tests: while $SCV_HOLD_RENAME names a file, rename(),
// renameat2() and linkat() create that file and then wait for a signal instead of renaming or linking,
// so that a test can end the program at the moment a new file is complete but not yet in place. With
// $SCV_HOLD_CALL set ("rename" or "linkat"), only that call waits.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void HoldIfAsked(const char* call) {
  const char* marker = getenv("SCV_HOLD_RENAME");
  const char* only = getenv("SCV_HOLD_CALL");
  if (only != NULL && *only != '\0' && strcmp(only, call) != 0) return;
  if (marker != NULL && *marker != '\0') {
    int fd = open(marker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
    for (;;) pause();
  }
}

int rename(const char* from, const char* to) {
  HoldIfAsked("rename");
  int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return real(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  HoldIfAsked("rename");
  int (*real)(int, const char*, int, const char*, unsigned) =
      (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
  return real(from_dir, from, to_dir, to, flags);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  HoldIfAsked("linkat");
  int (*real)(int, const char*, int, const char*, int) =
      (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  return real(from_dir, from, to_dir, to, flags);
}
