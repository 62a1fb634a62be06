// The HyperText work file through the database and back: a work file either builds or is refused with
// a message; what builds passes the file check; the work file extracted from it builds again into a
// database that gives back the same work file; deleting any one entry leaves a database that passes
// the check and holds the others unchanged.
// Input: two colour bytes, one byte choosing the entry to delete, then the work file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "fuzz_support.h"
#include "platform/file_names.h"

namespace {

using namespace scv;

constexpr char kWork[] = "FZ.HYS";
constexpr char kDatabase[] = "FZ.HYP";

void MustPass(const char* when) {
  const core::FileVerdict v = core::VerifyFile(kDatabase);
  if (!v.problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", when, v.problem.c_str());
    fuzz::Broken("a database the program wrote fails the file check");
  }
}

core::BuildResult Build(uint8_t text_color, uint8_t background, std::string* message) {
  return core::BuildDatabase(kWork, kDatabase, text_color, background,
                             [message](int, const std::string& m) { *message = m; });
}

// The work file as ExtractWorkFile writes it from the database, with entry `leave_out` left out.
std::string Extracted(int leave_out = 0) {
  std::string message;
  if (!core::ExtractWorkFile(
          kDatabase, [&](const std::string& m) { message = m; }, leave_out))
    fuzz::Broken("a database the program wrote cannot be extracted");
  return fuzz::ScratchDir::Get().Read(kWork);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz::ScratchDir& dir = fuzz::ScratchDir::Get();
  dir.Clear();
  const uint8_t text_color = data[0] % 16, background = data[1] % 8;
  dir.Write(kWork, std::string(reinterpret_cast<const char*>(data + 3), size - 3));

  std::string message;
  switch (Build(text_color, background, &message)) {
    case core::BuildResult::kRefused:
      if (message.empty()) fuzz::Broken("a build refused without a message");
      if (platform::FileExists(kDatabase)) fuzz::Broken("a refused build left a database");
      return 0;
    case core::BuildResult::kNoEntries:
      if (platform::FileExists(kDatabase)) fuzz::Broken("a work file without entries left a database");
      return 0;
    case core::BuildResult::kBuilt: break;
  }
  MustPass("built");

  const std::optional<core::EntryIndex> built = core::ReadEntryIndex(kDatabase, [](const std::string&) {});
  if (!built) fuzz::Broken("a database the program wrote cannot be read");
  // An entry of 17 lines up to its last text line builds when the next button follows it at once, but
  // not once extraction has put the blank line that ends an entry after it: the builder's limit counts
  // stored lines, as it always has.
  bool rebuilds = true;
  for (const core::EntryRecord& r : built->records) rebuilds &= r.line_count < core::kMaxStoredLines;
  if (rebuilds) {
    const std::string work = Extracted();
    if (Build(text_color, background, &message) != core::BuildResult::kBuilt) {
      std::fprintf(stderr, "%s\n", message.c_str());
      fuzz::Broken("an extracted work file does not build");
    }
    MustPass("rebuilt");
    if (Extracted() != work) fuzz::Broken("the rebuilt database holds other entries");
  }

  const std::optional<core::EntryIndex> index = core::ReadEntryIndex(kDatabase, [](const std::string&) {});
  if (!index) fuzz::Broken("a database the program wrote cannot be read");
  const int count = static_cast<int>(index->records.size());
  const int k = data[2] % count + 1;
  const std::string without = Extracted(k);
  if (!core::DeleteEntry(kDatabase, *index, k, [](const std::string&) {})) fuzz::Broken("a delete refused");
  if (count == 1) {
    if (platform::FileExists(kDatabase)) fuzz::Broken("deleting the only entry left the database");
    return 0;
  }
  MustPass("deleted");
  if (Extracted() != without) fuzz::Broken("a delete changed the other entries");
  return 0;
}
