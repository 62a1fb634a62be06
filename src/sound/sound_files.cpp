/*
 * Reduces an entry's text to a bare name, then looks that name up in the current directory, which
 * the mask scan also reads.
 */
#include "sound/sound_files.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "tui/file_picker.h"

namespace scv::sound {

std::string BareName(const std::string& text) {
  const size_t slash = text.find_last_of("/\\");
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  // Cut after the directory, so "songs\a.b.voc" gives "a.b"; ".mus" gives an empty name, which
  // FindFile turns away.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string FindFile(const std::string& bare, const std::string& extension) {
  if (bare.empty()) return {};
  const std::string name = bare + extension;
  return platform::FileExists(name) ? platform::ResolveName(name) : std::string();
}

bool AnyFileMatching(const std::string& mask) {
  std::error_code ec;
  // An unreadable directory sets ec and ends the scan as no match, without throwing.
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    if (tui::MatchesMask(it->path().filename().string(), mask)) return true;
  }
  return false;
}

}  // namespace scv::sound
