/*
 * Turns a fixed table of layers into a rank for each folder, then walks a source tree and tests
 * the quoted includes of its files against those ranks. CheckLayers gathers and sorts the files,
 * takes the first path component below the root as a file's folder, and asks Refusal about each
 * header that names a folder. A non-empty answer becomes a violation.
 */
#include "layer_rules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

namespace scv::tools {
namespace {

// Lowest first; a folder may include the folders of earlier layers only.
const std::vector<std::vector<std::string>> kLayers = {
    {"platform"},          {"tui", "core"},
    {"dialogs", "runner"}, {"hypertext", "compile", "editor", "sound", "web"},
    {"hyperutil"},         {"viewer", "shell", "cli"},
};
// Outside the layers: the slide programs stand alone, and the test support may use every folder but
// is used by tests alone.
constexpr char kStandAlone[] = "slides";
constexpr char kTestSupport[] = "testkit";

std::map<std::string, int> Ranks() {
  std::map<std::string, int> ranks;
  for (size_t layer = 0; layer < kLayers.size(); ++layer)
    for (const std::string& folder : kLayers[layer]) ranks[folder] = static_cast<int>(layer);
  return ranks;
}

bool IsSource(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc";
}

bool IsTest(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // "_test.cpp" is itself nine characters, so a file of just that name does not count as a test.
  return name.size() > 9 && name.ends_with("_test.cpp");
}

// Why `folder` may not include `target`; empty when it may.
std::string Refusal(const std::string& folder, const std::string& target, bool is_test,
                    const std::map<std::string, int>& ranks) {
  if (target == folder || folder == kTestSupport) return {};
  // Comes before the stand-alone rule, so a test inside slides may still include testkit.
  if (target == kTestSupport) return is_test ? std::string() : "only tests include testkit";
  if (folder == kStandAlone) return "slides stands alone and includes no other folder";
  if (target == kStandAlone) return "slides stands alone: no other folder includes it";
  const auto to = ranks.find(target);
  if (to == ranks.end()) return target + " is no folder of the layers";
  // Cannot throw: CheckLayers skips unranked folders, and the two special ones have returned
  // above.
  const int from = ranks.at(folder);
  // Strictly lower only: tui and core both rank 1, so neither may include the other, while dialogs
  // (2) may include both.
  if (to->second < from) return {};
  return folder + " may not include " + target + ", which lies " + (to->second == from ? "beside" : "above") + " it";
}

}  // namespace

std::vector<LayerViolation> CheckLayers(const std::filesystem::path& src) {
  const std::map<std::string, int> ranks = Ranks();
  const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<LayerViolation> found;

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src))
    if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
  // Directory iteration has no specified order; sorting keeps the report in file order.
  std::sort(files.begin(), files.end());

  for (const std::filesystem::path& path : files) {
    const std::filesystem::path relative = path.lexically_relative(src);
    const std::string folder = relative.begin()->string();
    const std::string shown = relative.generic_string();
    if (folder != kStandAlone && folder != kTestSupport && !ranks.contains(folder)) {
      found.push_back({shown, 0, folder + " is no folder of the layers"});
      continue;
    }
    std::ifstream in(path);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch m;
      if (!std::regex_search(text, m, include_line)) continue;
      const std::string header = m[1].str();
      const size_t slash = header.find('/');
      if (slash == std::string::npos) continue;  // beside the including file, in its own folder
      const std::string refusal = Refusal(folder, header.substr(0, slash), IsTest(path), ranks);
      if (!refusal.empty()) found.push_back({shown, line, "\"" + header + "\": " + refusal});
    }
  }
  return found;
}

}  // namespace scv::tools
