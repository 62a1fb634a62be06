// scvc's commands: the compilers' checks and writer without their screens, each refusal told on the
// error output as "scvc: FILE:LINE: message" (or "scvc: FILE: message" where no line is concerned).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "compile/viewer_images.h"
#include "core/report.h"

namespace scv::cli {

// Where the commands write: the standard output (what `check` found sound), the error output, and
// whether the error output is a terminal, which then shows a progress line for a long list.
struct Streams {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
  bool err_is_terminal = false;
  // The standard input, for a text or FILELIST named "-": up to n bytes into buffer, 0 at its end.
  std::function<size_t(char* buffer, size_t n)> in;
};

// Every message of one run goes through here, so that each names its place the same way.
class Diagnostics {
 public:
  Diagnostics(const Streams& streams, bool quiet) : streams_(streams), quiet_(quiet) {}

  void Error(const std::string& file, int line, const std::string& message);
  // "scvc: FILE:LINE: warning: message": something a reader would find, which does not stop the command.
  void Warning(const std::string& file, int line, const std::string& message);
  // What the checks and readers report, each message with its place.
  core::PlacedReport Report();
  // "scvc: FILE: done of total" on one line that the next one overwrites; gone again at total.
  void Progress(const std::string& file, int done, int total);
  void Out(const std::string& line);
  // Bytes for the standard output as they are (a page written to it).
  void Data(std::string_view bytes) { streams_.out(bytes); }
  // Up to n bytes of the standard input; 0 at its end.
  size_t Input(char* buffer, size_t n) { return streams_.in ? streams_.in(buffer, n) : 0; }
  // Messages name the file `path` as `shown`: the standard input and output, which the commands
  // read and write as files of their own, are "-" as the user typed them.
  void Name(const std::string& path, const std::string& shown) { names_.emplace_back(path, shown); }

  int errors() const { return errors_; }
  int warnings() const { return warnings_; }

 private:
  void ClearProgress();
  // Every line of the error output about a place: "scvc: FILE:LINE: " and the text.
  void Placed(const std::string& file, int line, const std::string& text);

  const Streams& streams_;
  bool quiet_;
  int errors_ = 0;
  int warnings_ = 0;
  bool progress_shown_ = false;
  std::vector<std::pair<std::string, std::string>> names_;
};

// Runs one command; the exit status: 0 done, 1 a refusal or a damaged file, or a warning with --strict. I/O errors
// raise IoError, which the caller reports (RunScvc does).
int RunCommand(const Invocation& invocation, Diagnostics& diagnostics, const compile::ViewerSource& viewers);

// The whole program: the command line read, the command run, every error reported. Exit status 0, 1,
// or 2 for a usage error.
int RunScvc(const std::vector<std::string>& args, const Streams& streams, const compile::ViewerSource& viewers);

}  // namespace scv::cli
