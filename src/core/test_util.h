// Small helpers for the data layer's tests. Their files live in a scv::testing::ScratchDir.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/scratch_dir.h"

namespace scv::core::testing {

// The older spellings, kept while the end-to-end tests still use them.
class TempDir : public scv::testing::ScratchDir {
 public:
  std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return Write(name, bytes);
  }
};
inline std::vector<uint8_t> ReadAll(const std::string& path) {
  return scv::testing::ReadFileBytes(path);
}

// n copies of a line, each ended by CR LF.
inline std::string Lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\r\n";
  return s;
}

}  // namespace scv::core::testing
