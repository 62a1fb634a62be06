#include "compile/compile_report.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "compile/form_parts.h"
#include "core/line_buffer.h"
#include "platform/files.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::compile {

namespace {

using platform::Attr;

constexpr uint8_t kBoxAttr = Attr(platform::kYellow, platform::kBlue);
constexpr uint8_t kHeadAttr = Attr(platform::kWhite, platform::kBlue);
// Rows the box gives to warnings; those that do not fit are counted on a row of their own.
constexpr size_t kWarningRows = 14;
constexpr int kBoxLeft = 2, kBoxRight = 79;
constexpr size_t kTextWidth = kBoxRight - kBoxLeft - 3;
constexpr size_t kIndent = 2;  // of a warning's further rows
constexpr char kQuestion[] = "Compile anyway (Y/N)?";

std::string Counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A warning's text in rows of the box's width, broken at blanks where it can be; its further rows are
// indented.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::string_view rest = text;
  size_t width = kTextWidth;
  while (rest.size() > width) {
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    rows.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    width = kTextWidth - kIndent;
  }
  rows.emplace_back(rest);
  for (size_t i = 1; i < rows.size(); ++i) rows[i].insert(0, kIndent, ' ');
  return rows;
}

}  // namespace

std::vector<core::ButtonWarning> ButtonWarnings(const CompileState& state) {
  std::vector<core::CheckedDocument> docs;
  auto buffer = std::make_unique<core::LineBuffer>();
  for (const core::DocumentSource& source : state.documents) {
    core::CheckedDocument doc;
    doc.file = source.text_path;
    buffer->Clear();
    const int count = core::LoadTextFile(source.text_path, *buffer);
    for (int n = 1; n <= count; ++n) doc.lines.emplace_back(buffer->Line(n));
    docs.push_back(std::move(doc));
  }
  if (state.hypertext_name.empty()) return core::CheckButtons(docs, std::nullopt);

  // The database passed CheckHyperTextFile just before: its index reads.
  const std::optional<core::EntryIndex> index = core::ReadEntryIndex(state.hypertext_name, [](const std::string&) {});
  if (!index) return core::CheckButtons(docs, std::nullopt);
  platform::File file(state.hypertext_name, platform::File::Mode::kRead);
  return core::CheckButtons(
      docs, core::CheckedDatabase{&*index, &file, state.hypertext_name, core::DirectoryOf(state.hypertext_name)});
}

bool CompileAnyway(Console& con, const std::vector<core::ButtonWarning>& warnings) {
  if (warnings.empty()) return true;
  std::vector<std::string> lines;
  size_t shown = 0;
  for (; shown < warnings.size(); ++shown) {
    const std::vector<std::string> rows = Rows(core::WarningText(warnings[shown]));
    // The last row is kept for the count of those left out, unless this is the last warning.
    const size_t room = kWarningRows - (shown + 1 < warnings.size() ? 1 : 0);
    if (lines.size() + rows.size() > room) break;
    lines.insert(lines.end(), rows.begin(), rows.end());
  }
  if (shown < warnings.size())
    lines.push_back("... and " + std::to_string(warnings.size() - shown) + " more (scvc check lists them all).");

  // Heading, a blank row, the warnings, a blank row, the question, inside a double border.
  const int height = static_cast<int>(lines.size()) + 6;
  const int top = std::max(2, (platform::kRows - height) / 2 + 1);
  const int bottom = top + height - 1;
  tui::Window box(con, tui::Rect{kBoxLeft, top, kBoxRight, bottom}, tui::Border::kDouble, kBoxAttr);
  const std::string head = warnings.size() == 1
                               ? "Before compiling: one thing a reader would find"
                               : "Before compiling: " + std::to_string(warnings.size()) + " things a reader would find";
  tui::WriteCentered(con, kBoxLeft + 1, kBoxRight - 1, top + 1, head, kHeadAttr);
  for (size_t i = 0; i < lines.size(); ++i)
    tui::WriteAt(con, kBoxLeft + 2, top + 3 + static_cast<int>(i), lines[i], kBoxAttr);
  tui::WriteAt(con, kBoxLeft + 2, bottom - 1, kQuestion, kBoxAttr);

  const bool yes = ReadYesAt(con, kBoxLeft + 3 + static_cast<int>(sizeof kQuestion - 1), bottom - 1);
  box.Remove();
  return yes;
}

std::string ResultLine(const std::string& exe_name, const CompileState& state) {
  std::string line =
      exe_name + " written: " + Counted(static_cast<int64_t>(state.documents.size()), "document", "documents");
  if (!state.hypertext_name.empty()) {
    if (const std::optional<core::HyperTextHeader> header = core::ReadHyperTextHeader(state.hypertext_name))
      line += ", " + Counted(header->entry_count, "HyperText entry", "HyperText entries");
  }
  const int64_t bytes = platform::FileSize(exe_name);
  return line + ", " + std::to_string(std::max<int64_t>(1, (bytes + 512) / 1024)) + " KB";
}

}  // namespace scv::compile
