#include "compile/compile_report.h"

#include <algorithm>
#include <memory>

#include "core/line_buffer.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::compile {

namespace {

using platform::Attr;

constexpr uint8_t kBoxAttr = Attr(platform::kYellow, platform::kBlue);
constexpr uint8_t kHeadAttr = Attr(platform::kWhite, platform::kBlue);
// Rows the box gives to warnings; the rest are counted on a line of their own.
constexpr size_t kShownWarnings = 10;
constexpr int kBoxLeft = 3, kBoxRight = 78;
constexpr size_t kTextWidth = kBoxRight - kBoxLeft - 3;
constexpr char kQuestion[] = "Compile anyway (Y/N)?";

std::string Counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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
  for (size_t i = 0; i < std::min(warnings.size(), kShownWarnings); ++i)
    lines.push_back(core::WarningText(warnings[i]).substr(0, kTextWidth));
  if (warnings.size() > kShownWarnings)
    lines.push_back("... and " + Counted(static_cast<int64_t>(warnings.size() - kShownWarnings), "more", "more") +
                    " (scvc check lists them all).");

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

  const platform::CursorState before = con.cursor();
  con.GotoXY(kBoxLeft + 3 + static_cast<int>(sizeof kQuestion - 1), bottom - 1);
  con.ShowCursor(true);
  int key = con.ReadKey();
  while (platform::IsMouseMove(key)) key = con.ReadKey();
  box.Remove();
  con.set_cursor(before);
  return key == 'Y' || key == 'y';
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
