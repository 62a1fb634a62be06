#include "cli/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "compile/compile_one.h"
#include "compile/compile_report.h"
#include "compile/file_list.h"
#include "compile/form_parts.h"
#include "compile/menu_form.h"
#include "compile/write_exe.h"
#include "core/button_check.h"
#include "core/exe_layout.h"
#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "core/utf8_text.h"
#include "dialogs/dialogs.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/replacing_file.h"
#include "platform/terminal_text.h"
#include "web/page_writer.h"

namespace scv::cli {

// Goes back to the start of the line and erases it. The flag is set only by Progress on a
// terminal, so no escape codes get into redirected output.
void Diagnostics::ClearProgress() {
  if (!progress_shown_) return;
  streams_.err("\r\033[K");
  progress_shown_ = false;
}

namespace {

// Names and messages are code page 437 text inside; the terminal and the scripts read UTF-8. Both carry
// what files hold (names, menu picks, button words), whose control characters are written out.
std::string Printable(const std::string& text) {
  return platform::EscapedForTerminal(core::Cp437ToUtf8Text(text));
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A message for the screens says in words where in its file it is ("u.txt, line 2, column 6: ..."), as a
// box has no place of its own; on the error output the place comes first, once: "u.txt:2:6: ...". The
// name may be the one found on disk, in other capitals.
std::string PlaceOnce(const std::string& file, int line, std::string& text) {
  std::string place = file;
  if (line <= 0) return place;
  place += ":" + std::to_string(line);
  const std::string at = ", line " + std::to_string(line) + ", column ";
  const size_t found = text.find(at);
  if (found == std::string::npos || !SameName(std::string_view(text).substr(0, found), file)) return place;
  const size_t digits = found + at.size();
  const size_t colon = text.find(": ", digits);
  if (colon == std::string::npos || colon == digits ||
      !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits),
                   text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) { return c >= '0' && c <= '9'; }))
    return place;
  place += ":" + text.substr(digits, colon - digits);
  text.erase(0, colon + 2);
  return place;
}

}  // namespace

void Diagnostics::Placed(const std::string& file, int line, const std::string& text) {
  ClearProgress();
  std::string named = file;
  std::string said = text;
  for (const auto& [path, shown] : names_) {
    if (named == path) named = shown;
    for (size_t at = said.find(path); at != std::string::npos; at = said.find(path, at + shown.size()))
      said.replace(at, path.size(), shown);
  }
  const std::string place = PlaceOnce(named, line, said);
  streams_.err(Printable("scvc: " + (place.empty() ? "" : place + ": ") + said) + "\n");
}

void Diagnostics::Error(const std::string& file, int line, const std::string& message) {
  ++errors_;
  Placed(file, line, message);
}

void Diagnostics::Warning(const std::string& file, int line, const std::string& message) {
  ++warnings_;
  Placed(file, line, "warning: " + message);
}

// The function returned holds a pointer to this object and must not be called after it is gone.
core::PlacedReport Diagnostics::Report() {
  return [this](const std::string& file, int line, const std::string& message) { Error(file, line, message); };
}

void Diagnostics::Progress(const std::string& file, int done, int total) {
  if (quiet_ || !streams_.err_is_terminal) return;
  if (done >= total) {
    ClearProgress();
    return;
  }
  streams_.err("\rscvc: " + Printable(file) + ": " + std::to_string(done) + " of " + std::to_string(total) + "\033[K");
  progress_shown_ = true;
}

void Diagnostics::Out(const std::string& line) {
  if (quiet_) return;
  ClearProgress();
  streams_.out(Printable(line) + "\n");
}

namespace {

// The standard input read whole into `file` (in memory only, as is what is to go to the standard output:
// the compilers open them by name, as they open every file), which messages then call "-".
const std::string& ReadStandardInput(platform::MemoryFile& file, Diagnostics& d) {
  platform::File f(file.path(), platform::File::Mode::kReadWrite);
  std::vector<char> chunk(64 * 1024);
  while (const size_t got = d.Input(chunk.data(), chunk.size())) f.Write(chunk.data(), got);
  f.Close();
  d.Name(file.path(), "-");
  return file.path();
}

void Warn(const std::vector<core::ButtonWarning>& warnings, Diagnostics& d) {
  for (const core::ButtonWarning& w : warnings) d.Warning(w.file, w.line, w.message);
}

// The exit status once the command's work is done: warnings count only with --strict.
int Status(const Invocation& inv, const Diagnostics& d) {
  return d.errors() > 0 || (inv.strict && d.warnings() > 0) ? 1 : 0;
}

int Check(const Invocation& inv, Diagnostics& d) {
  for (const std::string& path : inv.inputs) {
    if (!compile::CheckInputFile(path, core::Placed(d.Report(), path))) continue;
    const core::FileVerdict v = core::VerifyFile(platform::ResolveName(path));
    if (!v.problem.empty()) {
      d.Error(path, 0, v.problem);
      continue;
    }
    d.Out(path + ": " + v.summary);
    if (v.kind == core::FileKind::kExecutableText) Warn(core::CheckExecutableButtons(path), d);
    if (v.kind == core::FileKind::kHyperTextDatabase) Warn(core::CheckDatabaseCommands(path), d);
  }
  return Status(inv, d);
}

// The button check of what is about to be written, then the file and what it holds; with --strict a
// warning stops it before anything is written.
int WriteChecked(const Invocation& inv, Diagnostics& d, const std::string& exe_name, const compile::CompileState& state,
                 const compile::ViewerSource& viewers, const compile::WriteProgress& progress = {}) {
  Warn(compile::ButtonWarnings(state), d);
  if (inv.strict && d.warnings() > 0) {
    d.Error(exe_name, 0, "not written: --strict, and the button check found what a reader would find");
    return 1;
  }
  if (exe_name != "-") {
    if (!compile::WriteExecutableTextFile(exe_name, state, viewers, d.Report(), progress)) return 1;
    d.Out(compile::ResultLine(exe_name, state));
    return 0;
  }
  // The file goes to the standard output whole or not at all; the result line would go into it.
  platform::MemoryFile memory;
  d.Name(memory.path(), "-");
  platform::File out(memory.path(), platform::File::Mode::kReadWrite);
  if (!compile::WriteExecutableTextFile(out, exe_name, state, viewers, d.Report(), progress)) return 1;
  out.Seek(0);
  std::vector<char> chunk(64 * 1024);
  while (const size_t got = out.Read(chunk.data(), chunk.size())) d.Data(std::string_view(chunk.data(), got));
  return 0;
}

int Hyp(const Invocation& inv, Diagnostics& d) {
  const std::string& work = inv.inputs[0];
  // As the utility does, an existing database of that name in other capitals is the one replaced.
  const std::string database = platform::ResolveName(core::DatabaseName(inv.output.empty() ? work : inv.output));
  // The first check that fails ends the chain, so the database name and the output are not looked
  // at when the work file is refused.
  if (!compile::CheckInputFile(work, core::Placed(d.Report(), work)) ||
      !dialogs::CheckFileName(database, core::Placed(d.Report(), database)) ||
      !dialogs::CheckOutputFile(database, core::Placed(d.Report(), database)))
    return 1;
  switch (core::BuildDatabase(platform::ResolveName(work), database, inv.box_colors[0], inv.box_colors[1],
                              core::PlacedLines(d.Report(), work))) {
    case core::BuildResult::kBuilt: return 0;
    case core::BuildResult::kNoEntries:
      d.Error(work, 0, "no line starts with a button word, so there are no entries: no database was written");
      return 1;
    // Nothing is added here: BuildDatabase was given the callback for its own messages.
    case core::BuildResult::kRefused: break;
  }
  return 1;
}

// The viewer images are copied out of this program's own file: a damaged one would pass its damage on
// to every file written, each sealed with a good integrity value of its own.
bool OwnFileIntact(const compile::ViewerSource& viewers, Diagnostics& d) {
  if (core::CheckIntegrity(viewers.program_path)) return true;
  d.Error(viewers.program_path, 0,
          "this program's own file is damaged (its integrity value does not match): install it again");
  return false;
}

int One(const Invocation& inv, Diagnostics& d, const compile::ViewerSource& viewers) {
  if (!OwnFileIntact(viewers, d)) return 1;
  compile::SingleCompileSettings s;
  s.exe_name = inv.output;
  s.text_name = inv.inputs[0];
  std::optional<platform::MemoryFile> standard_input;
  if (s.text_name == "-") s.text_name = ReadStandardInput(standard_input.emplace(), d);
  s.allow_printing = inv.allow_printing ? "Y" : "N";
  s.colors = {inv.colors[0], inv.colors[1], inv.colors[2], inv.colors[3]};
  s.hypertext_name = inv.hypertext;
  const std::optional<compile::CompileState> state = compile::CheckSingleCompile(s, d.Report());
  if (!state) return 1;
  return WriteChecked(inv, d, inv.output == "-" ? inv.output : s.exe_name, *state, viewers);
}

int List(const Invocation& inv, Diagnostics& d, const compile::ViewerSource& viewers) {
  if (!OwnFileIntact(viewers, d)) return 1;
  std::string list = inv.inputs[0];
  std::optional<platform::MemoryFile> standard_input;
  if (list == "-") list = ReadStandardInput(standard_input.emplace(), d);
  compile::MenuSettings m;
  m.exe_name = inv.output;
  m.menu_title = compile::Trimmed(inv.title);  // the form keeps no blanks after a title
  m.title_text_color = inv.menu_colors[0];
  m.title_background_color = inv.menu_colors[1];
  m.menu_foreground_color = inv.menu_colors[2];
  m.menu_background_color = inv.menu_colors[3];
  m.fill_character = inv.fill;
  m.hypertext_name = inv.hypertext;
  if (!compile::CheckInputFile(list, core::Placed(d.Report(), list))) return 1;
  const std::optional<compile::CompileState> state = compile::CheckFileListCompile(list, m, d.Report());
  if (!state) return 1;
  const compile::WriteProgress progress = [&](int done, int total) { d.Progress(inv.inputs[0], done, total); };
  return WriteChecked(inv, d, inv.output == "-" ? inv.output : m.exe_name, *state, viewers, progress);
}

// The web page of an executable text file. The tunes of its "#P" entries go into the page when their
// music files lie beside the file, as the authoring program would find them when it plays them.
int Html(const Invocation& inv, Diagnostics& d) {
  const std::string& exe = inv.inputs[0];
  if (!compile::CheckInputFile(exe, core::Placed(d.Report(), exe))) return 1;
  const std::string path = platform::ResolveName(exe);
  const std::vector<uint8_t> bytes = platform::ReadWholeFile(path);
  const size_t slash = path.find_last_of('/');
  web::PageInput input{bytes, dialogs::ProgramBaseName(path), {}};
  input.tunes = web::FindTunes(web::MusicNames(bytes), slash == std::string::npos ? "" : path.substr(0, slash));
  std::string why;
  const std::optional<std::string> page = web::MakePage(input, &why);
  if (!page) {
    d.Error(exe, 0, "no page was made: " + why);
    return 1;
  }
  if (inv.output == "-") {
    d.Data(*page);
    return 0;
  }
  std::string out = inv.output;
  if (out.empty()) {
    const size_t dot = exe.find_last_of('.');
    out = (dot != std::string::npos && dot > exe.find_last_of('/') + 1 ? exe.substr(0, dot) : exe) + ".html";
  }
  if (!dialogs::CheckOutputFile(out, core::Placed(d.Report(), out))) return 1;
  std::error_code ignored;
  if (std::filesystem::equivalent(platform::DiskPath(out), platform::DiskPath(path), ignored)) {
    d.Error(out, 0, "is the executable text file itself: the page would take its place");
    return 1;
  }
  platform::ReplacingFile file(out);
  file.file().Write(page->data(), page->size());
  file.Commit();
  return 0;
}

}  // namespace

int RunCommand(const Invocation& inv, Diagnostics& d, const compile::ViewerSource& viewers) {
  // Names in other capitals than on disk cost one reading of their folder for the whole command.
  platform::DirectoryCache folders;
  switch (inv.command) {
    case Command::kOne: return One(inv, d, viewers);
    case Command::kList: return List(inv, d, viewers);
    case Command::kHyp: return Hyp(inv, d);
    case Command::kCheck: return Check(inv, d);
    case Command::kHtml: return Html(inv, d);
    default: return 2;
  }
}

namespace {

// An I/O error's text holds the operation and the file as the user named it ("write OUT.EXE: No space
// left on device"): the user is told the file and one message, in the words the forms use for it.
void ReportIoError(const platform::IoError& e, Diagnostics& d) {
  const std::string what = e.what();
  const size_t space = what.find(' ');
  const size_t colon = what.rfind(": ");
  const bool placed = space != std::string::npos && colon != std::string::npos && space < colon;
  std::string message = dialogs::ErrorText(e.code());
  if (message == dialogs::ErrorText(-1)) message = placed ? what.substr(colon + 2) : what;
  d.Error(placed ? what.substr(space + 1, colon - space - 1) : "", 0, message);
}

}  // namespace

int RunScvc(const std::vector<std::string>& args, const Streams& streams, const compile::ViewerSource& viewers) {
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.invocation) {
    streams.err("scvc: " + platform::EscapedForTerminal(parsed.error) + "\nTry 'scvc --help'.\n");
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
    ReportIoError(e, d);
    return 1;
  }
}

}  // namespace scv::cli
