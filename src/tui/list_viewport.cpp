/*
 * Moves the current item and the first row of a list window by key. Steps may run past the list's
 * ends, since Clamp brings both values back afterwards.
 */
#include "tui/list_viewport.h"

#include <algorithm>

#include "platform/keys.h"

namespace scv::tui {

namespace k = platform;

void ListViewport::Clamp() {
  if (count <= 0) {
    first = current = 1;
    return;
  }
  current = std::clamp(current, 1, count);
  ClampFirst();
  // With 20 items, 5 rows, first 3 and current 12, first may be 8 to 12, so it becomes 8.
  first = std::clamp(first, current - rows + 1, current);
}

void ListViewport::ClampFirst() {
  // When the list is shorter than the window, count - rows + 1 is below 1, so the limit of 1 is
  // applied last.
  first = std::max(std::min(first, count - rows + 1), 1);
}

bool MoveByKey(ListViewport& v, int key) {
  if (v.count <= 0) return false;
  switch (key) {
    case k::kKeyUp: v.current = v.current > 1 ? v.current - 1 : (v.all_fit() ? v.count : 1); break;
    case k::kKeyDown: v.current = v.current < v.count ? v.current + 1 : (v.all_fit() ? 1 : v.count); break;
    case k::kMouseUp: --v.current; break;
    case k::kMouseDown: ++v.current; break;
    case k::kKeyPgUp:
      v.current -= v.rows;
      v.first -= v.rows;
      break;
    case k::kKeyPgDn:
      v.current += v.rows;
      v.first += v.rows;
      break;
    case k::kKeyHome: v.current = 1; break;
    case k::kKeyEnd: v.current = v.count; break;
    default: return false;
  }
  v.Clamp();
  return true;
}

}  // namespace scv::tui
