// The form that defines the menu screen of a file with several documents, shared by the multi-file and
// the FILELIST compilers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/exe_layout.h"
#include "platform/console.h"

namespace scv::compile {

using platform::Console;

// What the menu-definition form edits; every run of the form starts from these defaults.
struct MenuSettings {
  std::string exe_name;
  std::string menu_title;
  uint8_t title_text_color = 15;
  uint8_t title_background_color = 4;
  uint8_t menu_foreground_color = 1;
  uint8_t menu_background_color = 7;
  uint8_t fill_character = 176;
  std::string hypertext_name;
};

// The form, with F1 help for every field: nothing when it was abandoned with Esc. Names and the title
// come back without trailing blanks.
std::optional<MenuSettings> RunMenuForm(Console& con);
// The same showing `start` with the cursor in `field`: the form that comes back after a refusal.
std::optional<MenuSettings> RunMenuForm(Console& con, const MenuSettings& start, int field);

// The fields a refusal points back to (0-based, in the form's order).
inline constexpr int kMenuExeField = 0;
inline constexpr int kMenuHyperTextField = 7;

// The MenuHeader the settings describe.
core::MenuHeader MenuHeaderOf(const MenuSettings& settings);

}  // namespace scv::compile
