#include "viewer/printing.h"

#include <optional>

#include "dialogs/dialogs.h"
#include "platform/file_names.h"
#include "platform/printer.h"
#include "platform/replacing_file.h"
#include "tui/draw.h"
#include "tui/line_input.h"
#include "tui/window.h"

namespace scv::viewer {

namespace {

using platform::PrintOutcome;

constexpr int kPromptRow = 20;
constexpr tui::Rect kPromptWindow{1, kPromptRow, 25, kPromptRow};

// Lines first to last as output lines; with pages, a form feed after every page_lines of them; then the
// closing form feed.
std::string PrinterJob(Variant variant, const Document& doc, int first, int last, int page_lines) {
  std::string job;
  int counter = 0;
  for (int n = first; n <= last; ++n) {
    platform::AppendTextLine(job, OutputLine(variant, doc.lines.Line(n)));
    if (page_lines > 0 && ++counter >= page_lines) {
      platform::AppendFormFeed(job);
      counter = 0;
    }
  }
  platform::AppendFormFeed(job);
  return job;
}

void ReportUnlessPrinted(Console& con, PrintOutcome outcome) {
  if (outcome != PrintOutcome::kPrinted) dialogs::ErrorBox(con, platform::PrintFailureText(outcome));
}

// The "Filename : " prompt on row 20; the first characters of what was typed.
std::string AskDiskFileName(Console& con, uint8_t attr) {
  // What is typed echoes on along the row, past the window: the whole row comes back afterwards.
  tui::SavedArea row(con, tui::Rect{1, kPromptRow, platform::kCols, kPromptRow});
  std::string name;
  {
    tui::Window window(con, kPromptWindow, tui::Border::kNone, attr);
    tui::WriteAt(con, 1, kPromptRow, "Filename : ", attr);
    con.GotoXY(11, kPromptRow);
    con.set_text_attr(attr);
    con.ShowCursor(true);
    name = tui::ReadLine(con);
    con.ShowCursor(false);
  }
  row.Restore();
  if (name.size() > kDiskNameChars) name.resize(kDiskNameChars);
  return name;
}

// The question on the information bar; only Y or y means yes.
bool AskReplace(Console& con, const std::string& name, uint8_t attr) {
  tui::SavedArea bar(con, tui::Rect{1, platform::kRows, platform::kCols, platform::kRows});
  const std::string question = " " + name + " exists. Replace it (Y/N)?";
  tui::WriteAt(con, 1, platform::kRows, tui::PadTo(question, platform::kCols), attr);
  con.GotoXY(static_cast<int>(question.size()) + 2, platform::kRows);
  con.ShowCursor(true);
  const int key = con.ReadKey();
  con.ShowCursor(false);
  bar.Restore();
  return key == 'Y' || key == 'y';
}

}  // namespace

std::string OutputLine(Variant variant, std::string_view line) {
  std::string out(line);
  if (variant == Variant::kHyperText) std::erase(out, '|');
  return out;
}

void PrintScreen(Console& con, Variant variant, const Document& doc, int first, int last) {
  if (!doc.settings.print_allowed) return;
  platform::Printer& printer = *con.services().printer;
  if (!printer.Ready()) {
    dialogs::ErrorBox(con, platform::kPrinterNotReady);
    return;
  }
  ReportUnlessPrinted(con, printer.Print(PrinterJob(variant, doc, first, last, 0)));
}

void PrintAll(Console& con, Variant variant, const Document& doc) {
  if (!doc.settings.print_allowed) return;
  platform::Printer& printer = *con.services().printer;
  if (!printer.Ready()) {
    dialogs::ErrorBox(con, platform::kPrinterNotReady);
    return;
  }
  PrintOutcome outcome;
  {
    const uint8_t attr = platform::Attr(platform::kYellow, platform::kRed);
    tui::Window window(con, kPromptWindow, tui::Border::kNone, attr);
    tui::WriteCentered(con, kPromptWindow.left, kPromptWindow.right, kPromptRow, "Printing.. ", attr);
    con.Present();  // the job takes a moment: the reader sees why the keys wait
    outcome = printer.Print(PrinterJob(variant, doc, 1, doc.line_count, kPrintedPageLines));
  }
  ReportUnlessPrinted(con, outcome);
}

std::string PrintToDisk(Console& con, Variant variant, const Document& doc) {
  if (!doc.settings.print_allowed) return {};
  const uint8_t attr = doc.settings.bar_attr();
  const std::string name = AskDiskFileName(con, attr);
  if (name.empty() || !dialogs::CheckFileName(con, name)) return {};

  // Writing the document over the running file would leave a program whose lines the shell runs.
  if (platform::IsOwnFile(name, con.services().own_path)) {
    dialogs::ErrorBox(con, name + " is this file itself.");
    return {};
  }
  // The name is used as typed, never through a shell; it may name only a file, new or old (a link, the
  // file it names). The old file stays until the new one is complete, so a failure part-way loses
  // nothing, and the new one has its permission bits.
  const std::optional<platform::ReplaceProblem> problem = platform::CheckReplaceable(name);
  if (problem == platform::ReplaceProblem::kDirectory || problem == platform::ReplaceProblem::kNotAFile) {
    dialogs::ErrorBox(con, "Cannot write to " + name + " - it is not a file");
    return {};
  }
  if (platform::FileExists(name) && !AskReplace(con, name, attr)) return {};
  std::optional<platform::IoError> failure;
  platform::ReplacingFile out(name, platform::ReplacingFile::KeepModeBits{}, failure);
  if (failure) {
    dialogs::ErrorBox(con, "Unable to create " + name + ": " + dialogs::ErrorText(failure->code()));
    return {};
  }
  std::string text;
  for (int n = 1; n <= doc.line_count; ++n) platform::AppendTextLine(text, OutputLine(variant, doc.lines.Line(n)));
  failure = out.file().TryWrite(text.data(), text.size());
  if (!failure) failure = out.TryCommit();
  if (failure) {
    dialogs::ErrorBox(con, "Error writing " + name + ": " + dialogs::ErrorText(failure->code()));
    return {};
  }
  return "Saved " + std::to_string(doc.line_count) + (doc.line_count == 1 ? " line in " : " lines in ") + name;
}

BrowserActions PrintingActions(Variant variant) {
  BrowserActions actions;
  actions.print_screen = [variant](Console& con, const Document& doc, int first, int last) {
    PrintScreen(con, variant, doc, first, last);
  };
  actions.print_all = [variant](Console& con, const Document& doc) { PrintAll(con, variant, doc); };
  actions.print_to_disk = [variant](Console& con, const Document& doc) { return PrintToDisk(con, variant, doc); };
  return actions;
}

}  // namespace scv::viewer
