// Real texts for the benchmarks, as a reader's documents would be: the examples/ documents first, then
// the licences, changelogs and manuals under /usr/share (gzip-compressed ones unpacked), each of distinct
// contents, as documents of at most 790 lines folded to 80 columns (tabs expanded, control characters
// as spaces, bytes above 127 as "?", so that every one compiles).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace scv::bench {

struct RealText {
  std::string source;  // the file it came from
  std::string text;    // its lines, each ended by CR LF
  int lines = 0;
};

// Up to `count` texts of at least `min_lines` lines, in the same order on every run of one machine.
std::vector<RealText> RealTexts(size_t count, int min_lines);

}  // namespace scv::bench
