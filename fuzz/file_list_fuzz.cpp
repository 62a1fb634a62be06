// FILELIST files: any list is read or refused with a message, and every document read comes back from
// the line the writer makes of it with the same name, print flag and colours, its menu pick followed by
// the blank the writer puts before "/F" (within the pick's 40 characters).
// Input: the bytes of a FILELIST.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compile/file_list.h"
#include "core/exe_layout.h"
#include "fuzz_support.h"

namespace {

using namespace scv;

bool AnyName(const std::string&, const core::Report&) {
  return true;
}

void RoundTrip(const core::DocumentSource& doc) {
  const std::string line = compile::FileListLine(doc);
  // The reader looks at the first 255 characters of a line; the writer's lines come from the forms,
  // whose names are shorter than that.
  if (line.size() > compile::kMaxListLine) return;
  std::string message;
  const std::optional<core::DocumentSource> again =
      compile::ParseFileListLine(line, AnyName, [&](const std::string& m) { message = m; });
  if (!again) fuzz::Broken("a line the writer made is refused");
  const core::DocEntry& a = doc.entry;
  const core::DocEntry& b = again->entry;
  if (again->text_path != doc.text_path) fuzz::Broken("the text name changed");
  if (b.menu_pick != (a.menu_pick + " ").substr(0, 40)) fuzz::Broken("the menu pick changed");
  if (b.print_flag != a.print_flag) fuzz::Broken("the print flag changed");
  if (b.colors.text != a.colors.text || b.colors.background != a.colors.background ||
      b.colors.bar_text != a.colors.bar_text || b.colors.bar_background != a.colors.bar_background)
    fuzz::Broken("a colour changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchFile list;
  list.Set({data, size});
  std::string message;
  const std::optional<std::vector<core::DocumentSource>> docs =
      compile::ReadFileList(list.path(), AnyName, [&](int, const std::string& m) { message = m; });
  if (!docs) {
    if (message.empty()) fuzz::Broken("a list refused without a message");
    return 0;
  }
  if (docs->size() > 250) fuzz::Broken("more than 250 documents read");
  for (const core::DocumentSource& doc : *docs) {
    if (doc.entry.menu_pick.size() > 40) fuzz::Broken("a menu pick longer than 40 characters");
    RoundTrip(doc);
  }
  return 0;
}
