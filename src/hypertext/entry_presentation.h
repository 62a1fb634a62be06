// How one HyperText entry is presented: its text in a box sized to the text and centred on the screen,
// or, when it holds command lines, those commands carried out in order. The utility and the viewer
// share it, so that an author sees an entry as a reader will.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/entry_commands.h"
#include "core/hypertext_database.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tui/draw.h"

namespace scv::hypertext {

using platform::Console;

// Which program presents the entry: both act on the command letters Z, U, V, P and D alike, so that the
// reader meets what the author saw; for any other letter the authoring program does nothing and the
// viewer starts a program.
enum class ShownBy { kAuthoring, kViewer };

// One decoded entry as the index describes it.
struct Entry {
  const core::EntryLines& lines;
  int line_count = 0;  // n: the number of the last text line
  int width = 0;       // w: the longest stored line plus 1
  uint8_t text_color = 0, background_color = 0;
};

using core::BuildCommandLine;
using core::IsCommandLine;

// Some line of 1 to n, other than a lone space, is a command line.
bool IsCommandEntry(const core::EntryLines& lines, int line_count);

// The box of a text entry of `shown_lines` lines (m) and width w, border included.
tui::Rect EntryBoxRect(int shown_lines, int width);
// m: the last of lines 1 to n that is not a lone space (0 when there is none).
int ShownLineCount(const core::EntryLines& lines, int line_count);

// The seconds of a "#D" line: blanks before the number are skipped and a fraction is allowed; anything
// that is not wholly a number counts as 0. Returned as whole milliseconds.
int32_t DelayMilliseconds(std::string_view parameter);

// The box: drawn in the entry's colours, a key awaited, what it covered given back.
void EntryTextBox(Console& con, const Entry& entry);

// The command lines of each form in order, with the whole screen saved before and given back after.
// What the programs they start leave on the terminal shows until the last of them has run. A command
// line that comes to nothing (a bare "#Z") starts nothing; one whose program is not there, or may not be
// run, says so in a box ("NAME cannot be started: File not found") and the next line runs.
void RunAuthoringCommands(Console& con, const core::EntryLines& lines, int line_count);
void RunViewerCommands(Console& con, const core::EntryLines& lines, int line_count);

// Inline, so that a program naming its form takes only that form's commands into its image.
inline void RunEntryCommands(Console& con, const core::EntryLines& lines, int line_count, ShownBy form) {
  if (form == ShownBy::kViewer)
    RunViewerCommands(con, lines, line_count);
  else
    RunAuthoringCommands(con, lines, line_count);
}

// Shows the entry's box, or runs its commands; returns when the reader has dismissed the box or the last
// command has ended.
inline void ShowEntry(Console& con, const Entry& entry, ShownBy form) {
  if (IsCommandEntry(entry.lines, entry.line_count))
    RunEntryCommands(con, entry.lines, entry.line_count, form);
  else
    EntryTextBox(con, entry);
}

// Entry `entry` (1-based) of a database read from `file` and shown in the database's colours.
inline void ShowIndexedEntry(Console& con, platform::File& file, const core::EntryIndex& index, int entry,
                             ShownBy form) {
  auto lines = std::make_unique<core::EntryLines>();
  core::ReadEntryText(file, index, entry, *lines);
  const core::EntryRecord& record = index.records[static_cast<size_t>(entry - 1)];
  ShowEntry(con, {*lines, record.line_count, record.width, index.header.text_color, index.header.background_color},
            form);
}

}  // namespace scv::hypertext
