// What the fuzz targets share: an in-memory file that the readers can open by name, and a scratch
// directory for the targets that read and write files by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace scv::fuzz {

// An in-memory file with a path that platform::File can open.
using ScratchFile = platform::MemoryFile;

// A directory of its own under the system's temporary directory, made once per process and emptied by
// Clear; the process works in it from the first call on, so that relative names never reach anything
// else.
class ScratchDir {
 public:
  static ScratchDir& Get();
  // Removes everything inside.
  void Clear();
  // Writes a file of that name (relative to the directory).
  void Write(const std::string& name, std::string_view bytes);
  std::string Read(const std::string& name) const;
  const std::string& path() const { return path_; }

 private:
  ScratchDir();
  ~ScratchDir();
  std::string path_;
};

// Ends the run as a finding, naming what was broken: libFuzzer keeps the input that did it.
[[noreturn]] void Broken(const char* what);

// Input split at the byte 0 into up to `max` pieces (the last takes the rest).
std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size, size_t max);

}  // namespace scv::fuzz
