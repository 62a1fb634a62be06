// What the parts of the viewer hand one another: the variant being run, the document on show and its
// settings, the buttons of the screen, and the keys whose work lives outside the browser.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/exe_layout.h"
#include "core/line_buffer.h"
#include "platform/cells.h"
#include "platform/console.h"

namespace scv::viewer {

using platform::Console;

// Both programs come from the same sources; the HyperText one adds buttons and the H key.
enum class Variant { kPlain, kHyperText };

// The settings of the document being shown, copied from its DocEntry.
struct DocumentSettings {
  bool print_allowed = false;
  core::DocumentColors colors{platform::kLightGray, platform::kBlack, platform::kBlack, platform::kLightGray};
  uint32_t stream_offset = 0;
  uint16_t stream_length = 0;

  uint8_t text_attr() const { return colors.text_attr(); }
  uint8_t bar_attr() const { return colors.bar_attr(); }
};
DocumentSettings SettingsOf(const core::DocEntry& entry);

// One expanded document as the browser and the printing keys read it.
struct Document {
  const core::LineBuffer& lines;
  int line_count = 0;
  DocumentSettings settings;
};

// The buttons found on the lines of the last full redraw, in screen order, repeats included.
inline constexpr int kMaxButtons = 24;
struct ButtonList {
  std::vector<std::string> words;
  std::string last;  // the button word found last
};

// The work behind the print keys and the H key. An empty action makes its key do nothing.
struct BrowserActions {
  std::function<void(Console&, const Document&, int first, int last)> print_screen;
  std::function<void(Console&, const Document&)> print_all;
  // What it gives back is shown on the information bar until the next key (empty: nothing).
  std::function<std::string(Console&, const Document&)> print_to_disk;
  // Runs with the whole screen saved; the browser gives it back afterwards.
  std::function<void(Console&, const ButtonList&)> hypertext_lookup;
};

}  // namespace scv::viewer
