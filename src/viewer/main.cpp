// The viewer program at the head of every executable text file. Built twice from this file: the
// PlainViewer, and with SCV_HYPERTEXT_VIEWER=1 the HyperTextViewer.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "dialogs/dialogs.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/sealed_value.h"
#include "platform/tty_terminal.h"
#include "viewer/startup.h"

#if SCV_HYPERTEXT_VIEWER
#include "runner/runner.h"
#endif

namespace {

using scv::platform::SealedValue;

constexpr SealedValue MakeSlot(const char (&marker)[scv::platform::kSealMarkerSize]) {
  SealedValue slot{};
  for (int i = 0; i < scv::platform::kSealMarkerSize; ++i) slot.marker[i] = marker[i];
  return slot;
}

// The length of this program's own file, written in by the sealing tool after the link: the documents'
// header lies right behind the image.
[[gnu::used]] const volatile SealedValue kOwnImageLength = MakeSlot(scv::platform::kSealOwnImageLength);

}  // namespace

int main() {
  using namespace scv;
  std::optional<platform::TtyTerminal> terminal;
  try {
    terminal.emplace();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  platform::SteadyClock clock;
  platform::Console con(*terminal, clock);
  return dialogs::RunWithExitHandler(con, [&] {
    viewer::ViewerSetup setup;
#if SCV_HYPERTEXT_VIEWER
    runner::SetSwapHooks(runner::StandardSwapHooks());
    setup.variant = viewer::Variant::kHyperText;
#endif
    setup.own_path = platform::OwnExePath();
    setup.own_image_length = platform::SealedRead(kOwnImageLength);
    setup.largest_free_block = static_cast<int64_t>(std::min<uint64_t>(platform::LargestFreeBlock(), INT64_MAX));
    return viewer::RunViewer(con, setup);
  });
}
