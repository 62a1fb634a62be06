#include <algorithm>
#include <limits>

#include "dialogs/dialogs.h"
#include "platform/cells.h"
#include "platform/keys.h"
#include "tui/draw.h"
#include "tui/window.h"

namespace scv::dialogs {

void WaitAnyKey(Console& con) {
  while (platform::IsMouseMove(con.ReadKey())) {
  }
}

void WaitKeyOrTime(Console& con, int32_t ms) {
  if (ms <= 0) {
    WaitAnyKey(con);
  } else {
    // Block on the keyboard for whatever is left of the limit, so that waiting costs no processor time;
    // the limit is passed once more than ms milliseconds have gone.
    const uint64_t start = con.clock().NowMs();
    const uint64_t limit = static_cast<uint64_t>(ms);
    for (;;) {
      const uint64_t elapsed = con.clock().NowMs() - start;
      if (elapsed > limit) break;
      const uint64_t remaining = std::min<uint64_t>(limit - elapsed + 1, std::numeric_limits<int>::max());
      auto key = con.ReadKeyFor(static_cast<int>(remaining));
      if (key && !platform::IsMouseMove(*key)) break;
    }
  }
  con.FlushKeys();
}

void ErrorBox(Console& con, const std::string& message) {
  const uint8_t attr = platform::Attr(platform::kYellow, platform::kRed);
  con.ShowCursor(false);
  tui::Window box(con, {1, 18, 80, 20}, tui::Border::kDouble, attr);
  tui::WriteCentered(con, 1, 80, 19, std::string_view(message).substr(0, 80), attr);
  WaitAnyKey(con);
  box.Remove();
}

core::Report ErrorBoxReport(Console& con) {
  return [&con](const std::string& message) { ErrorBox(con, message); };
}

}  // namespace scv::dialogs
