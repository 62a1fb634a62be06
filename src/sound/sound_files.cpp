#include "sound/sound_files.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "tui/file_picker.h"

namespace scv::sound {

std::string FindFile(const std::string& bare, const std::string& extension) {
  if (bare.empty()) return {};
  const std::string name = bare + extension;
  return platform::FileExists(name) ? platform::ResolveName(name) : std::string();
}

bool AnyFileMatching(const std::string& mask) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    if (tui::MatchesMask(it->path().filename().string(), mask)) return true;
  }
  return false;
}

}  // namespace scv::sound
