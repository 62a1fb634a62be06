// Small helpers for the data layer's tests. Their files live in a scv::testing::ScratchDir.
#pragma once

#include <string>

#include "platform/testing/scratch_dir.h"

namespace scv::core::testing {

// n copies of a line, each ended by CR LF.
inline std::string Lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\r\n";
  return s;
}

}  // namespace scv::core::testing
