/*
 * Joins a viewer image and a set of documents into one executable text file. The overloads that do
 * the work hand a small lambda to Write, which picks the viewer, fills the writer's input and ties
 * each refusal to a file; the lambda alone decides whether a named file or an open one is written.
 * The Console overloads only adapt their arguments and end in the one that takes a file name.
 */
#include "compile/write_exe.h"

#include "dialogs/dialogs.h"

namespace scv::compile {

bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state,
                             const ViewerSource& viewers) {
  return WriteExecutableTextFile(exe_name, state, viewers, core::Unplaced(dialogs::ErrorBoxReport(con)));
}

namespace {

using Writer = std::function<bool(const core::ExeTextInput& input, const core::Report& report)>;

// The viewer image and the documents of `state` handed to `write`, each refusal placed in the file it is
// about (`shown` until a document is being written).
bool Write(const std::string& shown, const CompileState& state, const ViewerSource& viewers,
           const core::PlacedReport& report, const WriteProgress& progress, const Writer& write) {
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
  std::string current = shown;
  input.progress = [&](int done, int total) {
    // `done` counts finished documents, so it is also the index of the next one: with three
    // documents, 1 makes documents[1] current. At done == total there is no next one, and the test
    // keeps the index in range.
    if (done < total) current = state.documents[static_cast<size_t>(done)].text_path;
    if (progress) progress(done, total);
  };
  // `current` is captured by reference, so a message names the document reached when the writer
  // complains.
  return write(input, [&](const std::string& message) { report(current, 0, message); });
}

}  // namespace

bool WriteExecutableTextFile(const std::string& exe_name, const CompileState& state, const ViewerSource& viewers,
                             const core::PlacedReport& report, const WriteProgress& progress) {
  // Checked before the viewer image is read, so an unusable name ends the call at once.
  if (!dialogs::CheckOutputFile(exe_name, core::Placed(report, exe_name))) return false;
  return Write(exe_name, state, viewers, report, progress,
               [&](const core::ExeTextInput& input, const core::Report& told) {
                 return core::WriteExeTextFile(exe_name, input, told).has_value();
               });
}

// No output name is checked here: `shown` serves only the messages.
bool WriteExecutableTextFile(platform::File& out, const std::string& shown, const CompileState& state,
                             const ViewerSource& viewers, const core::PlacedReport& report,
                             const WriteProgress& progress) {
  return Write(shown, state, viewers, report, progress, [&](const core::ExeTextInput& input, const core::Report& told) {
    return core::WriteExeTextFile(out, input, told).has_value();
  });
}

bool WriteExecutableTextFile(Console& con, const std::string& exe_name, const CompileState& state) {
  return WriteExecutableTextFile(con, exe_name, state, OwnViewerSource(con.services().own_path));
}

}  // namespace scv::compile
