// The viewer from start to end: the check of its own file, the memory check, the header behind its own
// image, then one document or the document menu, and the orderly end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/exe_layout.h"
#include "dialogs/dialogs.h"
#include "platform/files.h"
#include "viewer/viewer_types.h"

namespace scv::viewer {

inline constexpr char kInsufficientMemory[] = "Insufficient Memory to Execute";
inline constexpr char kDamagedFile[] = "This file is damaged and cannot be shown.";
inline constexpr int kWarningWaitMs = 10000;

// The H key's work: the own file, where its HyperText block starts, and the buttons of the screen.
using HyperTextLookupAction =
    std::function<void(Console&, platform::File& own_file, uint32_t block_offset, const ButtonList&)>;

// The file that is checked and read is the services' own path, and the memory figure theirs.
struct ViewerSetup {
  Variant variant = Variant::kPlain;
  core::IntegrityCheck* integrity = nullptr;  // the own file's check, begun early; none: begun at the start
  uint32_t own_image_length = 0;              // where the documents' header lies in the own file
  BrowserActions printing;                    // print_screen, print_all, print_to_disk; empty ones do nothing
  HyperTextLookupAction hypertext_lookup;     // HyperText viewer only
};

// The viewer needs room for a LineBuffer and a stream at once.
bool EnoughMemory(uint64_t largest_free_block);

using dialogs::ProgramBaseName;

// Shows one document of the own file until the reader leaves it. A stream that does not lie inside the
// file is refused with the damaged-file message. Given the file's checked contents, the document is
// taken from them, and they are let go once it is all in the line buffer.
void OpenDocument(Console& con, Variant variant, platform::File& own_file, const core::DocEntry& entry,
                  const BrowserActions& actions, std::unique_ptr<platform::FileView> contents = nullptr);

// Runs the whole viewer and returns its exit code (platform/exit_codes.h): 0 for every orderly end, and
// the codes of a failed integrity check, too little memory and a damaged file. I/O errors on the own
// file raise platform::IoError for the caller's exit handler.
int RunViewer(Console& con, const ViewerSetup& setup);

}  // namespace scv::viewer
