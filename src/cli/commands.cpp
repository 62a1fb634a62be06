#include "cli/commands.h"

#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "dialogs/dialogs.h"
#include "platform/files.h"
#include "platform/io_error.h"

namespace scv::cli {

void Diagnostics::ClearProgress() {
  if (!progress_shown_) return;
  streams_.err("\r\033[K");
  progress_shown_ = false;
}

void Diagnostics::Error(const std::string& file, int line, const std::string& message) {
  ClearProgress();
  ++errors_;
  std::string text = "scvc: " + file;
  if (line > 0) text += ":" + std::to_string(line);
  streams_.err(text + ": " + message + "\n");
}

core::Report Diagnostics::For(const std::string& file) {
  return [this, file](const std::string& message) { Error(file, 0, message); };
}

core::LineReport Diagnostics::ForLines(const std::string& file) {
  return [this, file](int line, const std::string& message) { Error(file, line, message); };
}

void Diagnostics::Progress(const std::string& file, int done, int total) {
  if (quiet_ || !streams_.err_is_terminal) return;
  if (done >= total) {
    ClearProgress();
    return;
  }
  streams_.err("\rscvc: " + file + ": " + std::to_string(done) + " of " + std::to_string(total) + "\033[K");
  progress_shown_ = true;
}

void Diagnostics::Out(const std::string& line) {
  if (quiet_) return;
  ClearProgress();
  streams_.out(line + "\n");
}

namespace {

int Check(const Invocation& inv, Diagnostics& d) {
  for (const std::string& path : inv.inputs) {
    if (!platform::FileExists(path)) {
      d.Error(path, 0, "no such file");
      continue;
    }
    const core::FileVerdict v = core::VerifyFile(platform::ResolveName(path));
    if (v.problem.empty())
      d.Out(path + ": " + v.summary);
    else
      d.Error(path, 0, v.problem);
  }
  return d.errors() ? 1 : 0;
}

int Hyp(const Invocation& inv, Diagnostics& d) {
  const std::string& work = inv.inputs[0];
  const std::string database = core::DatabaseName(inv.output.empty() ? work : inv.output);
  if (!platform::FileExists(work)) {
    d.Error(work, 0, "The file " + work + " was not found.");
    return 1;
  }
  switch (core::BuildDatabase(platform::ResolveName(work), database, inv.box_colors[0], inv.box_colors[1],
                              d.ForLines(work))) {
    case core::BuildResult::kBuilt: return 0;
    case core::BuildResult::kNoEntries:
      d.Error(work, 0, "no line starts with a button word, so there are no entries: no database was written");
      return 1;
    case core::BuildResult::kRefused: break;
  }
  return 1;
}

}  // namespace

int RunCommand(const Invocation& inv, Diagnostics& d, const compile::ViewerSource& viewers) {
  (void)viewers;
  switch (inv.command) {
    case Command::kCheck: return Check(inv, d);
    case Command::kHyp: return Hyp(inv, d);
    default: return 2;
  }
}

int RunScvc(const std::vector<std::string>& args, const Streams& streams, const compile::ViewerSource& viewers) {
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.invocation) {
    streams.err("scvc: " + parsed.error + "\nTry 'scvc --help'.\n");
    return 2;
  }
  const Invocation& inv = *parsed.invocation;
  if (inv.command == Command::kHelp) {
    streams.out(UsageText());
    return 0;
  }
  if (inv.command == Command::kVersion) {
    streams.out(VersionText());
    return 0;
  }
  Diagnostics d(streams, inv.quiet);
  try {
    return RunCommand(inv, d, viewers);
  } catch (const platform::IoError& e) {
    d.Error(e.what(), 0, dialogs::ErrorText(e.code()));
    return 1;
  }
}

}  // namespace scv::cli
