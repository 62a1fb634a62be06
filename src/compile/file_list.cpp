#include "compile/file_list.h"

#include <array>

#include "compile/compile_report.h"
#include "compile/form_parts.h"
#include "compile/menu_form.h"
#include "compile/write_exe.h"
#include "core/text_lines.h"
#include "dialogs/dialogs.h"
#include "platform/file_names.h"
#include "platform/replacing_file.h"
#include "tui/draw.h"

namespace scv::compile {

namespace {

constexpr size_t kMaxPick = 40;
// Text, background, bar text and bar background, the order in which FileListLine writes them. The
// parser overwrites a copy from the left, so another order here would give short lines wrong
// colours.
constexpr std::array<uint8_t, 4> kDefaultColors = {14, 1, 0, 7};

// Where the print switch's "/" lies in what follows "/F". Names carry "/" between their directories
// here, so the switch is the first "/" after a blank, as the writer puts it; a line without one is read
// as ever, with the switch at its last "/" (INTRO.TXT/Y).
size_t PrintSwitchAt(std::string_view rest) {
  // In "docs/a.txt /Y" the "/" at 4 follows an "s" and is passed over, and the one at 11 is
  // returned. The test of at comes first because a name may itself begin with "/", with nothing
  // before it to look at.
  for (size_t at = rest.find('/'); at != std::string_view::npos; at = rest.find('/', at + 1))
    if (at > 0 && rest[at - 1] == ' ') return at;
  return rest.rfind('/');
}

std::string_view TrimmedRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

void ClearToBlack(Console& con) {
  dialogs::SetTextColors(con, platform::Foreground(con.text_attr()), platform::kBlack);
  tui::ClearScreen(con);
}

}  // namespace

std::string FileListLine(const core::DocumentSource& doc) {
  const core::DocEntry& e = doc.entry;
  return "/M" + e.menu_pick + " /F" + doc.text_path + " " + (e.print_flag == 1 ? "/Y" : "/N") + " " +
         std::to_string(e.colors.text) + " " + std::to_string(e.colors.background) + " " +
         std::to_string(e.colors.bar_text) + " " + std::to_string(e.colors.bar_background);
}

std::optional<core::DocumentSource> ParseFileListLine(std::string_view line, const NameCheck& check_name,
                                                      const core::Report& report) {
  size_t slash = line.find('/');
  if (slash == std::string_view::npos) {
    report(kNoSwitches);
    return std::nullopt;
  }
  if (slash + 1 >= line.size() || line[slash + 1] != 'M') {
    report(kNoMenuSwitch);
    return std::nullopt;
  }
  std::string_view rest = line.substr(slash + 2);

  core::DocumentSource doc;
  slash = rest.find('/');
  if (slash == std::string_view::npos) {
    report(kNoFileSwitch);
    return std::nullopt;
  }
  doc.entry.menu_pick = std::string(rest.substr(0, std::min(slash, kMaxPick)));
  if (slash + 1 >= rest.size() || rest[slash + 1] != 'F') {
    report(kNoFileSwitch);
    return std::nullopt;
  }
  rest.remove_prefix(slash + 2);

  slash = PrintSwitchAt(rest);
  if (slash == std::string_view::npos) {
    report(kNoPrintSwitch);
    return std::nullopt;
  }
  doc.text_path = std::string(TrimmedRight(rest.substr(0, slash)));
  if (!check_name(doc.text_path, report)) return std::nullopt;
  rest.remove_prefix(slash + 1);

  doc.entry.print_flag = !rest.empty() && (rest[0] == 'N' || rest[0] == 'n') ? 0 : 1;
  if (!rest.empty()) rest.remove_prefix(1);

  // Colours from the left; those left out keep their defaults. Stored as read: the viewer takes only
  // the bits a colour has.
  std::array<uint8_t, 4> colors = kDefaultColors;
  for (uint8_t& color : colors) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    color = static_cast<uint8_t>(dialogs::IntValue(std::string(rest.substr(0, end))));
    rest.remove_prefix(end);
  }
  doc.entry.colors = {colors[0], colors[1], colors[2], colors[3]};
  return doc;
}

bool CheckInputFile(const std::string& name, const core::Report& report) {
  return dialogs::CheckFileName(name, report) && dialogs::RequireFile(name, report);
}

std::optional<std::vector<core::DocumentSource>> ReadFileList(const std::string& path, const NameCheck& check_name,
                                                              const core::Report& report) {
  return ReadFileList(path, check_name, [&report](int, const std::string& message) { report(message); });
}

std::optional<std::vector<core::DocumentSource>> ReadFileList(const std::string& path, const NameCheck& check_name,
                                                              const core::LineReport& report) {
  // A list written in UTF-8, as Linux editors write, is read as the code page 437 text it stands for:
  // its menu texts show as typed and its names reach the files that the file layer converts them back to.
  // No list line holds a CR: one alone ends a line, as in lists from systems that end lines so.
  core::DocumentReader reader(path, true);
  std::vector<core::DocumentSource> docs;
  std::string line;
  for (int n = 1; reader.Next(line, kMaxListLine); ++n) {
    const core::Report at_line = [&report, n](const std::string& message) { report(n, message); };
    if (docs.size() == static_cast<size_t>(core::kMaxDocuments)) {
      at_line(kTooManyFiles);
      return std::nullopt;
    }
    std::optional<core::DocumentSource> doc = ParseFileListLine(line, check_name, at_line);
    if (!doc) return std::nullopt;
    docs.push_back(std::move(*doc));
  }
  if (reader.failure()) {
    report(reader.failure()->line, core::Utf8ConversionMessage(path, *reader.failure()));
    return std::nullopt;
  }
  return docs;
}

std::optional<CompileState> CheckFileListCompile(const std::string& list, MenuSettings& menu,
                                                 const core::PlacedReport& report) {
  CompileState state;
  state.menu = MenuHeaderOf(menu);
  if (!AttachHyperText(menu.hypertext_name, state, report)) return std::nullopt;
  menu.exe_name = ExecutableFileName(menu.exe_name);

  std::optional<std::vector<core::DocumentSource>> documents =
      ReadFileList(list, CheckInputFile, core::PlacedLines(report, list));
  if (!documents) return std::nullopt;
  if (documents->size() < 2) {
    report(list, 0, kOnlyOneFile);
    return std::nullopt;
  }
  state.documents = std::move(*documents);
  return state;
}

void WriteFileList(Console& con, const std::vector<core::DocumentSource>& documents) {
  ClearToBlack(con);
  dialogs::ShadedTitleScreen(con, "* * *  CREATE  A  FILELIST  * * *", platform::kWhite, platform::kBlue);
  std::string name = dialogs::AskFileName(con, "FILELIST", "*.LST", true, true);
  if (name.empty()) return;
  if (dialogs::StripExtension(name) == name) name += ".LST";
  if (!dialogs::CheckFileName(con, name) || !dialogs::CheckOutputFile(con, name)) return;

  std::string text;
  for (const core::DocumentSource& doc : documents) text += FileListLine(doc) + "\r\n";
  // The list is a convenience beside the compile: a full disk or a refusal is told, and the compile
  // goes on with every document entered.
  std::optional<platform::IoError> failure;
  platform::ReplacingFile out(name, 0644, failure);
  if (!failure) failure = out.file().TryWrite(text.data(), text.size());
  if (!failure) failure = out.TryCommit();
  if (failure)
    dialogs::ErrorBox(con,
                      "The FILELIST " + name + " could not be written: " + dialogs::ErrorText(failure->code()) + ".");
}

void CompileFileList(Console& con, const ViewerSource& viewers) {
  ClearToBlack(con);
  dialogs::ShadedTitleScreen(con, "* * *  RETRIEVE  A  FILELIST  * * *", platform::kWhite, platform::kBlue);
  const std::string list = dialogs::AskFileName(con, "FILELIST", "*.LST", true, true);
  if (list.empty() || !CheckInputFile(list, dialogs::ErrorBoxReport(con))) return;

  MenuSettings typed;
  int field = kMenuExeField;
  // A refusal of the menu screen's names brings its form back as typed, the cursor in the field at fault.
  for (;;) {
    std::optional<MenuSettings> menu = RunMenuForm(con, typed, field);
    con.ShowCursor(false);
    dialogs::ShadedTitleScreen(con, "* * *  COMPILE  A  FILELIST  * * *", platform::kWhite, platform::kBlue);
    if (!menu) {
      dialogs::ErrorBox(con, "FILELIST compilation aborted");
      return;
    }
    typed = *menu;
    field = kMenuExeField;
    if (menu->exe_name.empty()) {
      dialogs::ErrorBox(con, "No Executable file named.");
      continue;
    }
    // Names in other capitals than on disk cost one reading of their folder for the whole compile.
    platform::DirectoryCache folders;
    FaultReport fault(con);
    const std::optional<CompileState> state = CheckFileListCompile(list, *menu, fault.report);
    if (state) {
      if (!CompileAnyway(con, ButtonWarnings(*state))) {
        field = kMenuHyperTextField;
        continue;
      }
      if (WriteWithProgress(con, "Compiling the list. Please wait...", menu->exe_name, *state, viewers, fault.report))
        return;
    }
    if (fault.file == menu->exe_name) continue;
    if (typed.hypertext_name.empty() || fault.file != menu->hypertext_name) return;  // the list's own fault
    field = kMenuHyperTextField;
  }
}

void CompileFileList(Console& con) {
  CompileFileList(con, OwnViewerSource(con.services().own_path));
}

}  // namespace scv::compile
