// The layers of src/ and the check that holds every `#include "folder/..."` to them: a folder includes
// only its own headers and those of folders in earlier layers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace scv::tools {

struct LayerViolation {
  std::string file;  // relative to the tree checked, e.g. "tui/menu.cpp"
  int line = 0;
  std::string message;
};

// Every include of every source file under `src` that breaks the layers, in file and line order.
std::vector<LayerViolation> CheckLayers(const std::filesystem::path& src);

}  // namespace scv::tools
