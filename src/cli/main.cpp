// scvc: the compilers on the command line.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "compile/viewer_images.h"
#include "platform/file_names.h"
#include "platform/io_error.h"
#include "platform/replacing_file.h"

int main(int argc, char** argv) {
  using namespace scv;
  // A compile ended by the break key, a hangup or a closed pipe leaves no half-written file.
  platform::RemoveTemporaryFilesOnEndingSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const cli::Streams streams{
      // Flushed as it goes, so that what lands on both outputs together keeps the order it was said in.
      [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
      },
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); },
      ::isatty(STDERR_FILENO) == 1,
      [](char* buffer, size_t n) {
        for (;;) {
          const ssize_t got = ::read(STDIN_FILENO, buffer, n);
          if (got >= 0) return static_cast<size_t>(got);
          if (errno != EINTR) platform::RaiseErrno(errno, platform::IoDirection::kRead, "read -");
        }
      },
  };
  const int status = cli::RunScvc(args, streams, compile::OwnViewerSource(platform::OwnExePath()));
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && status == 0) {
    // What went to the standard output (a file written with -o -, a page, check's findings) is not all there.
    std::fputs("scvc: -: the standard output could not be written whole\n", stderr);
    return 1;
  }
  return status;
}
