// Checks the includes of a source tree against the layers: `scv_layer_check SRC-DIR`. Prints every
// include that runs up or across the layers and ends with 1 when there was one.
#include <cstdio>

#include "layer_rules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SRC-DIR\n", argv[0]);
    return 2;
  }
  try {
    const auto violations = scv::tools::CheckLayers(argv[1]);
    for (const auto& v : violations) std::printf("%s:%d: %s\n", v.file.c_str(), v.line, v.message.c_str());
    return violations.empty() ? 0 : 1;
  } catch (const std::filesystem::filesystem_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
