// Build-time maker of the information file, the executable text file that scv's "Information " pick
// runs from beside the program.
//
//   scv_make_info SCV TEXT WORKFILE OUT
//
// The explanations behind the text's buttons are built from a copy of WORKFILE into a HyperText
// database in the current directory (OUT's base name with ".HYS" and ".HYP") by the data layer's
// builder; then OUT is written by scv's own writer with the viewer images of the sealed program SCV,
// after the checks the compile form makes on what an author types. Whatever the screens would have
// told the author goes to standard error.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture_console.h"
#include "compile/compile_one.h"
#include "compile/viewer_images.h"
#include "compile/write_exe.h"
#include "core/hypertext_database.h"
#include "platform/cells.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/sealed_value.h"

namespace {

namespace fs = std::filesystem;
using namespace scv;

// The entry boxes: black on cyan, the utility's own first choice.
constexpr uint8_t kBoxText = platform::kBlack, kBoxBackground = platform::kCyan;

// What a refusing check showed before it waited for a key: the message in its box on row 19.
void ReportScreen(const platform::CellBuffer& screen) {
  const std::string text = screen.RowText(19);
  const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first != std::string::npos)
    std::fprintf(stderr, "scv_make_info: %s\n", text.substr(first, last - first + 1).c_str());
}

// The viewer images of the sealed program at `path`, where its slots say they lie.
std::optional<compile::ViewerSource> SealedViewerSource(const std::string& path) {
  const std::vector<uint8_t> file = platform::ReadWholeFile(path);
  auto value = [&file](const char(&marker)[platform::kSealMarkerSize]) -> std::optional<uint32_t> {
    const std::optional<size_t> at = platform::FindSealedSlot(file, marker);
    if (!at) return std::nullopt;
    return platform::GetU32(file.data() + *at);
  };
  const std::optional<uint32_t> start = value(platform::kSealPlainStart), length = value(platform::kSealPlainLength);
  if (!start || !length) return std::nullopt;
  return compile::ViewerSource{path, *start, *length};
}

int MakeInfo(const std::string& scv, const std::string& text, const std::string& work_source, const std::string& out) {
  const fs::path work = fs::current_path() / fs::path(out).filename().replace_extension(".HYS");
  fs::copy_file(work_source, work, fs::copy_options::overwrite_existing);
  const core::Report to_stderr = [](const std::string& message) {
    std::fprintf(stderr, "scv_make_info: %s\n", message.c_str());
  };
  if (core::BuildDatabase(work.string(), kBoxText, kBoxBackground, to_stderr) != core::BuildResult::kBuilt) {
    std::fprintf(stderr, "scv_make_info: %s gave no database\n", work_source.c_str());
    return 1;
  }

  const std::optional<compile::ViewerSource> viewers = SealedViewerSource(scv);
  if (!viewers) {
    std::fprintf(stderr, "scv_make_info: %s holds no sealed viewer images\n", scv.c_str());
    return 1;
  }
  tools::CaptureConsole screen;
  try {
    compile::SingleCompileSettings settings = compile::DefaultSingleCompileSettings();
    settings.exe_name = out;
    settings.text_name = text;
    settings.hypertext_name = core::DatabaseName(work.string());
    const std::optional<compile::CompileState> state = compile::CheckSingleCompile(screen.con, settings);
    // The file keeps the exact name the main menu runs, not the ".EXE" the form would give it.
    if (state && compile::WriteExecutableTextFile(screen.con, out, *state, *viewers)) return 0;
  } catch (const tools::ScreenComplete&) {
    ReportScreen(*screen.term.captured());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: scv_make_info SCV TEXT WORKFILE OUT\n");
    return 2;
  }
  try {
    return MakeInfo(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scv_make_info: %s\n", e.what());
    return 1;
  }
}
