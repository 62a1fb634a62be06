// The HyperTextList: the button words of a database in a framed list with a scroll column, to look at
// entries one after another or to choose one.
#pragma once

#include <string>
#include <vector>

#include "core/hypertext_database.h"
#include "platform/console.h"

namespace scv::hyperutil {

using platform::Console;

enum class ListMode {
  kShow,    // Enter presents the current entry and the list stays
  kChoose,  // Enter chooses the current entry and the list closes
};

inline constexpr int kListLeft = 23;
inline constexpr int kListTop = 4;
inline constexpr int kListWidth = 30;
inline constexpr int kListRows = 15;

// Where the list stands: the entry on its first visible row and the current entry, both 1-based.
struct ListPosition {
  int top = 1;
  int current = 1;
  friend bool operator==(const ListPosition&, const ListPosition&) = default;
};

// The rows the list shows for a database of `count` entries.
int VisibleRows(int count);

// The list's moving keys (already made capitals); false for any other key, which leaves the position.
// A letter moves to the first entry after the current one whose button word begins with it.
bool MoveInList(ListPosition& position, int key, const std::vector<core::EntryRecord>& records);

// Brings the position back into range before a redraw: current at least 1 and at most the count; top
// no greater than current, at least 1, with current no further down than the last visible row, and no
// greater than the count less the visible rows, plus 1 (the toolkit's list viewport, which meets them
// all at once).
void CorrectListPosition(ListPosition& position, int count);

// Shows the list of database `name` after its own title screen; returns the entry chosen (kChoose), or 0
// (Esc, the right button, every kShow run, a database that ReadEntryIndex refused). The screen under the
// list is given back.
int HyperTextList(Console& con, const std::string& name, ListMode mode);

}  // namespace scv::hyperutil
