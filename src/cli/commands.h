// scvc's commands: the compilers' checks and writer without their screens, each refusal told on the
// error output as "scvc: FILE:LINE: message" (or "scvc: FILE: message" where no line is concerned).
#pragma once

#include <functional>
#include <string>
#include <string_view>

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
};

// Runs one command; the exit status: 0 done, 1 a refusal or a damaged file, or a warning with --strict. I/O errors
// raise IoError, which the caller reports (RunScvc does).
int RunCommand(const Invocation& invocation, Diagnostics& diagnostics, const compile::ViewerSource& viewers);

// The whole program: the command line read, the command run, every error reported. Exit status 0, 1,
// or 2 for a usage error.
int RunScvc(const std::vector<std::string>& args, const Streams& streams, const compile::ViewerSource& viewers);

}  // namespace scv::cli
