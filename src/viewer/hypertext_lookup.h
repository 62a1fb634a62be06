// The H key of the HyperTextViewer: the buttons of the screen looked up in the HyperText block of the
// viewer's own file, and the entry of the one chosen presented as a reader sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "viewer/viewer_types.h"

namespace scv::viewer {

inline constexpr char kWordNotDefined[] = "That word is not defined.";
inline constexpr char kDamagedHyperText[] = "The HyperText of this file is damaged and cannot be shown.";

// The words in their order with every repeat of an earlier one (same bytes, same case) left out.
std::vector<std::string> UniqueWords(const std::vector<std::string>& words);

// One button goes straight to its entry; several are offered in the pick list, which comes back after
// each entry with the same word current, until Esc. A word without an entry is reported and ends the
// lookup. The block's header and index are read afresh, bounded by the block (it ends where the
// integrity trailer starts): a block that does not fit its buffers is refused with kDamagedHyperText.
void HyperTextLookup(Console& con, platform::File& own_file, uint32_t block_offset, const ButtonList& buttons);

}  // namespace scv::viewer
