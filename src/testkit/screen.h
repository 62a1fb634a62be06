// The screen every screen test drives: a console over a scripted terminal, a virtual clock and scripted
// services, with what the program showed kept for the test to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cells.h"
#include "platform/console.h"
#include "platform/services.h"
#include "testkit/scripted_terminal.h"

namespace scv::testkit {

// Where the scripted services say the program's own file is: a directory that holds nothing.
inline constexpr char kScriptedOwnPath[] = "/nonexistent/scv-test/bin/scv";
// The memory figure the scripted services report: more than any check asks for.
inline constexpr uint64_t kScriptedFreeMemory = uint64_t{256} << 20;

// Services for tests: virtual time, a fixed memory figure, an own file that does not exist, the standard
// swap steps and silence. A test sets the field it is about.
inline platform::Services ScriptedServices(ScriptedClock& clock) {
  platform::Services services(clock);
  services.own_path = kScriptedOwnPath;
  services.largest_free_block = [] { return kScriptedFreeMemory; };
  return services;
}

struct ScriptedScreen {
  ScriptedClock clock;
  platform::Services services = ScriptedServices(clock);
  ScriptedTerminal term{clock};
  platform::Console con{term, services};

  std::string Text(int col, int row, int len) const { return con.screen().Text(col, row, len); }
  uint8_t Ch(int col, int row) const { return con.screen().at(col, row).ch; }
  uint8_t AttrAt(int col, int row) const { return con.screen().at(col, row).attr; }
  // A screen full of distinct characters, so that a wrong restore shows.
  void Pattern() {
    for (int row = 1; row <= platform::kRows; ++row)
      for (int col = 1; col <= platform::kCols; ++col)
        con.screen().at(col, row) = {static_cast<uint8_t>('!' + (col + row) % 90),
                                     static_cast<uint8_t>((col * 7 + row) & 0x7f)};
  }
};

// The first screen among those the program showed while waiting for keys that has `text` on `row`:
// the screen at the first key read after the text appeared. Nothing when it never did.
inline const platform::CellBuffer* FindScreen(const ScriptedTerminal& term, int row, const std::string& text) {
  for (const auto& screen : term.at_reads())
    if (screen.RowText(row).find(text) != std::string::npos) return &screen;
  return nullptr;
}

// FindScreen for a screen the test cannot go on without: when the text never appeared the test fails,
// and a blank screen stands in for the missing one.
inline const platform::CellBuffer& ScreenWith(const ScriptedTerminal& term, int row, const std::string& text) {
  if (const platform::CellBuffer* screen = FindScreen(term, row, text)) return *screen;
  ADD_FAILURE() << "no screen showed \"" << text << "\" on row " << row << " at a key read";
  static const platform::CellBuffer kBlank;
  return kBlank;
}

// Whether any screen the program showed while waiting for a key had `text` on any row.
inline bool EverShown(const ScriptedTerminal& term, const std::string& text) {
  for (const platform::CellBuffer& screen : term.at_reads())
    for (int row = 1; row <= platform::kRows; ++row)
      if (screen.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace scv::testkit
