// A document on a scripted terminal: what the browser tests drive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/line_buffer.h"
#include "platform/console.h"
#include "testkit/screen.h"
#include "viewer/browser.h"

namespace scv::testkit {

struct BrowserRig : ScriptedScreen {
  std::unique_ptr<core::LineBuffer> lines = std::make_unique<core::LineBuffer>();
  int line_count = 0;
  viewer::DocumentSettings settings;

  // Lines reading "Line 1", "Line 2", ...
  void Numbered(int count) {
    line_count = count;
    for (int n = 1; n <= count; ++n) lines->SetLine(n, "Line " + std::to_string(n));
  }
  void Lines(const std::vector<std::string>& text) {
    line_count = static_cast<int>(text.size());
    for (int n = 1; n <= line_count; ++n) lines->SetLine(n, text[static_cast<size_t>(n - 1)]);
  }
  // Runs the browser through the scripted keys; the script must end with a quit key.
  void Run(viewer::Variant variant, const viewer::BrowserActions& actions = {}) {
    const viewer::Document doc{*lines, line_count, settings};
    viewer::TextBrowser(con, variant, doc, actions).Run();
  }
  // The screen as it was when the browser read its last key (the quit key).
  const platform::CellBuffer& last() const { return term.at_reads().back(); }
};

}  // namespace scv::testkit
