// A signal set aside for a while: the failing call then reports an error (EPIPE, EFBIG) where the
// signal would have ended the program.
#pragma once

#include <signal.h>

namespace scv::platform {

class IgnoredSignal {
 public:
  explicit IgnoredSignal(int sig) : sig_(sig) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(sig_, &ignore, &old_);
  }
  ~IgnoredSignal() { ::sigaction(sig_, &old_, nullptr); }
  IgnoredSignal(const IgnoredSignal&) = delete;
  IgnoredSignal& operator=(const IgnoredSignal&) = delete;

 private:
  int sig_;
  struct sigaction old_ {};
};

}  // namespace scv::platform
