// The HyperText utility's screens for one entry and one build: the EntryForm with its help boxes, the
// ColorsForm of the entry boxes, and the yes/no questions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tui/form.h"

namespace scv::hyperutil {

using platform::Console;

inline constexpr int kEntryTextLines = 16;
inline constexpr int kEntryLineChars = 70;

inline constexpr char kUtilityTitle[] = "* * *   HYPERTEXT  Utility   * * *";

// The entry being edited: its button word and its 16 text lines, as typed.
struct EditedEntry {
  std::string button;
  std::array<std::string, kEntryTextLines> lines;
};

// The EntryForm: 17 fields (the button word, then the 16 lines) linked in a ring, the arrows and Enter
// moving along it, F1 a help box, F10 or the right button accepting, Esc abandoning. The 16 lines stand
// in a frame that names `database`, the file the entry goes into. The fields start from `entry` and are
// left in it either way.
tui::FormEnd EntryForm(Console& con, EditedEntry& entry, const std::string& database = {});

// The pages of the F1 help of the text lines: the entry's text, its command lines, the music notation.
const std::vector<std::vector<std::string>>& EntryTextHelpPages();

// The entry as the work file takes it: the button word (blanks before it dropped, since a line that
// begins with a blank is a text line there), then every line up to the last that holds text, each behind
// one blank, then an empty line. Nothing when the button word is empty or no line holds text.
std::optional<std::string> WorkFileEntry(const EditedEntry& entry);

// What keeps the entry from being written as it stands: a character that would split its line in the
// work file or in the database (a line end, Ctrl-Z, or the byte that ends every coded line: the glyph
// omega), named by its line and column; nothing when it can be written.
std::optional<std::string> EntryProblem(const EditedEntry& entry);

struct BoxColors {
  uint8_t text = 0;
  uint8_t background = 3;
};
// The ColorsForm; Esc ends it like F10, and the values it leaves are used.
BoxColors ColorsForm(Console& con);

// One of the utility's questions on its own screen; true for Y or y, false for N or n, nothing else is
// taken.
bool AskYesNo(Console& con, const std::string& question);

}  // namespace scv::hyperutil
