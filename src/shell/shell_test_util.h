// What the shell's screen tests share: a console over a scripted terminal, program files with good and
// damaged trailers, and a scratch directory to run in.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "platform/cells.h"
#include "platform/console.h"
#include "platform/scripted_terminal.h"

namespace scv::shell::testing {

using ScreenRig = platform::ScriptedScreen;

// A fresh directory under the system's temporary one, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "scv-shell-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs in `dir` for as long as it lives.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Some program-like bytes followed by their own integrity trailer.
inline std::vector<uint8_t> SealedBytes() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<uint8_t>((i * 37 + 11) & 0xFF));
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
  auto trailer = core::MakeTrailer(static_cast<uint32_t>(crc));
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  return bytes;
}

inline std::vector<uint8_t> DamagedBytes() {
  std::vector<uint8_t> bytes = SealedBytes();
  bytes[1234] ^= 0x01;
  return bytes;
}

// The first screen among those the program showed while waiting for keys that has `text` on `row`.
inline const platform::CellBuffer* FindScreen(const platform::ScriptedTerminal& term, int row, const std::string& text) {
  for (const auto& screen : term.at_reads())
    if (screen.RowText(row).find(text) != std::string::npos) return &screen;
  return nullptr;
}

}  // namespace scv::shell::testing
