/*
 * Reads the HyperText index once, then takes each wanted word through ShowWord: find its record,
 * present the entry. A single button skips the pick list; otherwise the list and ShowWord
 * alternate, and a false result from ShowWord ends the loop.
 */
#include "viewer/hypertext_lookup.h"

#include <algorithm>
#include <optional>

#include "core/exe_layout.h"
#include "core/hypertext_database.h"
#include "dialogs/dialogs.h"
#include "hypertext/entry_presentation.h"
#include "tui/pick_list.h"

namespace scv::viewer {

namespace {

// Looks the word up and presents its entry; false when the block has none for it (reported).
bool ShowWord(Console& con, platform::File& own, const core::EntryIndex& index, const std::string& word) {
  const int k = core::FindButton(index.records, word);
  if (k == 0) {
    dialogs::ErrorBox(con, kWordNotDefined);
    return false;
  }
  hypertext::ShowIndexedEntry(con, own, index, k, hypertext::ShownBy::kViewer);
  return true;
}

}  // namespace

std::vector<std::string> UniqueWords(const std::vector<std::string>& words) {
  std::vector<std::string> unique;
  for (const std::string& word : words)
    if (std::find(unique.begin(), unique.end(), word) == unique.end()) unique.push_back(word);
  return unique;
}

void HyperTextLookup(Console& con, platform::File& own, uint32_t block_offset, const ButtonList& buttons) {
  // Leaves the trailer out, so that its bytes cannot pass for block data.
  const int64_t block_end = own.Size() - core::kTrailerSize;
  const std::optional<core::EntryIndex> index = core::ReadHyperTextBlock(own, block_offset, block_end);
  if (!index) {
    dialogs::ErrorBox(con, kDamagedHyperText);
    return;
  }
  // Repeats still count here: two buttons with the same word open a list, of one row.
  if (buttons.words.size() == 1) {
    ShowWord(con, own, *index, buttons.last);
    return;
  }
  tui::PickListDef list;
  list.items = UniqueWords(buttons.words);
  // Kept outside the loop so that the next run of the list starts from the last pick.
  tui::PickListState state;
  for (;;) {
    const int chosen = tui::RunPickList(con, list, state);
    if (chosen < 1 || chosen > static_cast<int>(list.items.size())) return;
    if (!ShowWord(con, own, *index, list.items[static_cast<size_t>(chosen - 1)])) return;
  }
}

}  // namespace scv::viewer
