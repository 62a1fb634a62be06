#include "sound/sound_files.h"

#include <dirent.h>

#include "platform/file_names.h"
#include "tui/file_picker.h"

namespace scv::sound {

std::string FindFile(const std::string& bare, const std::string& extension) {
  if (bare.empty()) return {};
  const std::string name = bare + extension;
  return platform::FileExists(name) ? platform::ResolveName(name) : std::string();
}

bool AnyFileMatching(const std::string& mask) {
  // Read here rather than through a listing of every entry: the HyperTextViewer carries this too, and
  // the first match ends the look.
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    // The masks are of plain letters and wildcards, which match a name's UTF-8 as they match its glyphs.
    if (tui::MatchesMask(entry->d_name, mask)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace scv::sound
