/*
 * Turns a compile state into an executable text file. The overload with a report does the work: it
 * checks the output name, picks and reads the viewer image, and hands everything to the core
 * writer. The console overloads lead to it, with refusals shown in the error box.
 */
#include "compile/write_exe.h"

#include "dialogs/dialogs.h"

namespace scv::compile {

bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state,
                             const ViewerSource& viewers) {
  return WriteExecutableTextFile(exe_name, state, viewers, core::Unplaced(dialogs::ErrorBoxReport(con)));
}

bool WriteExecutableTextFile(const std::string& exe_name, const CompileState& state, const ViewerSource& viewers,
                             const core::PlacedReport& report, const WriteProgress& progress) {
  // Checked first, so a refused name ends the call before the viewer image is read.
  if (!dialogs::CheckOutputFile(exe_name, core::Placed(report, exe_name))) return false;
  const ViewerKind kind = state.hypertext_name.empty() ? ViewerKind::kPlain : ViewerKind::kHyperText;
  const std::optional<std::vector<uint8_t>> image = ReadViewerImage(viewers, kind);
  if (!image) {
    report(viewers.program_path, 0, ViewerMissingMessage(viewers.program_path));
    return false;
  }

  core::ExeTextInput input;
  input.viewer_image = *image;
  input.documents = state.documents;
  input.menu = state.menu;
  input.hypertext_path = state.hypertext_name;
  // The writer refuses only a document it cannot take: the message is about the one being written.
  std::string current = exe_name;
  // With 3 documents, done 2 makes documents[2] the current one, while done 3 equals the total and
  // would index past the end, so the last name stays. The caller's progress function may be empty,
  // hence the test.
  input.progress = [&](int done, int total) {
    if (done < total) current = state.documents[static_cast<size_t>(done)].text_path;
    if (progress) progress(done, total);
  };
  return core::WriteExeTextFile(exe_name, input, [&](const std::string& message) { report(current, 0, message); })
      .has_value();
}

bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state) {
  return WriteExecutableTextFile(con, exe_name, state, OwnViewerSource(con.services().own_path));
}

}  // namespace scv::compile
