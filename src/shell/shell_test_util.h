// What the shell's screen tests share: a console over a scripted terminal and program files with good and
// damaged trailers.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "platform/cells.h"
#include "platform/console.h"
#include "platform/scripted_terminal.h"

namespace scv::shell::testing {

using ScreenRig = platform::ScriptedScreen;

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
inline const platform::CellBuffer* FindScreen(const platform::ScriptedTerminal& term, int row,
                                              const std::string& text) {
  for (const auto& screen : term.at_reads())
    if (screen.RowText(row).find(text) != std::string::npos) return &screen;
  return nullptr;
}

}  // namespace scv::shell::testing
