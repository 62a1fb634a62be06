#include "compile/write_exe.h"

#include "dialogs/dialogs.h"

namespace scv::compile {

bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state,
                             const ViewerSource& viewers) {
  if (!dialogs::CheckOutputFile(con, exe_name)) return false;
  const ViewerKind kind = state.hypertext_name.empty() ? ViewerKind::kPlain : ViewerKind::kHyperText;
  const std::optional<std::vector<uint8_t>> image = ReadViewerImage(viewers, kind);
  if (!image) {
    dialogs::ErrorBox(con, ViewerMissingMessage(viewers.program_path));
    return false;
  }

  core::ExeTextInput input;
  input.viewer_image = *image;
  input.documents = state.documents;
  input.menu = state.menu;
  input.hypertext_path = state.hypertext_name;
  const core::Report report = [&con](const std::string& message) { dialogs::ErrorBox(con, message); };
  return core::WriteExeTextFile(exe_name, input, report).has_value();
}

bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state) {
  return WriteExecutableTextFile(con, exe_name, state, OwnViewerSource(con.services().own_path));
}

}  // namespace scv::compile
