#include "viewer/startup.h"

#include <memory>
#include <optional>

#include "core/nibble_codec.h"
#include "dialogs/dialogs.h"
#include "platform/exit_codes.h"
#include "tui/draw.h"
#include "tui/window.h"
#include "viewer/browser.h"
#include "viewer/document_menu.h"

namespace scv::viewer {

using namespace platform;

DocumentSettings SettingsOf(const core::DocEntry& entry) {
  DocumentSettings s;
  s.print_allowed = entry.print_flag == 1;
  s.colors = entry.colors;
  s.stream_offset = entry.offset;
  s.stream_length = entry.length;
  return s;
}

bool EnoughMemory(uint64_t largest_free_block) {
  // The higher bound decides: 62999 is refused, 63000 passes.
  return largest_free_block > 39999 && largest_free_block > 62999;
}

namespace {

// The lines of the document open. The first document's lie in pages that nothing has touched yet,
// zeroed by the system as the program's own uninitialised data: its first screen writes a page or two
// of the 64 KB before it is shown, rather than all of them cleared. A later document clears them.
core::LineBuffer& DocumentLines() {
  static core::LineBuffer lines;
  static bool used = false;
  if (used) lines.Clear();
  used = true;
  return lines;
}

}  // namespace

void OpenDocument(Console& con, Variant variant, File& own_file, const core::DocEntry& entry,
                  const BrowserActions& actions, std::unique_ptr<FileView> contents) {
  core::LineBuffer& lines = DocumentLines();
  std::optional<std::vector<uint8_t>> read;
  std::optional<std::span<const uint8_t>> stream;
  if (contents) {
    stream = core::DocumentStreamIn({contents->data(), contents->size()}, entry);
  } else if ((read = core::ReadDocumentStream(own_file, entry))) {
    stream = *read;
  }
  if (!stream) {
    dialogs::ErrorBox(con, kDamagedFile);
    return;
  }
  // The first screen's lines are expanded first and shown; the rest before the first key is handled,
  // so that searching, Goto and End find the whole document.
  core::LineExpander expander(stream->data(), stream->size(), entry.table, lines);
  Document doc{lines, core::CountLines(stream->data(), stream->size(), entry.table), SettingsOf(entry)};
  expander.ExpandTo(kDocumentRows);
  TextBrowser(con, variant, doc, actions).Run([&] {
    doc.line_count = expander.ExpandAll();
    contents.reset();
  });
}

namespace {

// The end of every run that got past the checks.
int ShutDown(Console& con, int exit_code = kExitDone) {
  dialogs::RestoreNormalScreen(con);
  return exit_code;
}

}  // namespace

int RunViewer(Console& con, const ViewerSetup& setup) {
  con.ShowCursor(false);

  const std::string& own_path = con.services().own_path;
  std::optional<core::IntegrityCheck> begun_here;
  core::IntegrityCheck& integrity = setup.integrity ? *setup.integrity : begun_here.emplace(own_path);
  if (!integrity.Passed()) {
    dialogs::SelfVerificationWarning(con, ProgramBaseName(own_path));
    con.Present();
    return kExitIntegrityFailed;
  }

  if (!EnoughMemory(con.services().largest_free_block())) {
    dialogs::ErrorBox(con, kInsufficientMemory);
    dialogs::RestoreNormalScreen(con);
    return kExitNoMemory;
  }

  File own = integrity.TakeFile();
  std::unique_ptr<FileView> checked = integrity.TakeContents();
  if (!own.is_open()) own = File(own_path, File::Mode::kRead);
  const bool hyper = setup.variant == Variant::kHyperText;
  const std::optional<core::ExeTextContents> contents =
      checked ? core::ReadExeText({checked->data(), checked->size()}, setup.own_image_length, hyper)
              : core::ReadExeText(own, setup.own_image_length, hyper);
  if (!contents || contents->docs.empty()) {
    dialogs::ErrorBox(con, kDamagedFile);
    return ShutDown(con, kExitDamagedFile);
  }

  BrowserActions actions = setup.printing;
  if (hyper && setup.hypertext_lookup) {
    const uint32_t block = contents->hypertext_offset;
    actions.hypertext_lookup = [&own, block, &setup](Console& c, const ButtonList& buttons) {
      setup.hypertext_lookup(c, own, block, buttons);
    };
  }

  if (contents->doc_count == 1) {
    OpenDocument(con, setup.variant, own, contents->docs.front(), actions, std::move(checked));
  } else {
    checked.reset();
    DocumentMenu(con, contents->menu, contents->docs,
                 [&](const core::DocEntry& entry) { OpenDocument(con, setup.variant, own, entry, actions); });
  }
  own.Close();
  return ShutDown(con);
}

}  // namespace scv::viewer
