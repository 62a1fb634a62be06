// The editor's files: whatever opens is saved in a form that, opened and saved again unedited, gives the
// same bytes and the same text; a file that does not open says where and why. (The first save may
// change a file: LF lines get CR LF, what follows a Ctrl-Z goes; a text of plain ASCII saved from a UTF-8
// file reads back as code page 437, the same bytes.)
// Input: the bytes of the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/engine.h"
#include "editor/text_file.h"
#include "fuzz_support.h"

namespace {

using namespace scv;

// The editor as a file sees it: opened into the engine, then saved unedited. The only place this target
// reaches the editor's file code.
struct Opened {
  std::string text;
  editor::TextForm form;
};

std::optional<Opened> Open(std::string_view bytes) {
  const editor::DecodedText decoded = editor::DecodeTextFile(bytes, "fuzz.txt");
  if (!decoded.ok) {
    if (decoded.message.empty()) fuzz::Broken("a file refused without a message");
    return std::nullopt;
  }
  editor::Editor engine(editor::EditorConfig{});
  engine.set_file_bytes(editor::FileBytes(decoded.form));
  if (!engine.SetText(decoded.text)) return std::nullopt;  // larger than the editor's buffer
  return Opened{engine.Text(), decoded.form};
}

std::string Save(const Opened& opened) {
  return editor::EncodeTextFile(opened.text, opened.form);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<Opened> first = Open({reinterpret_cast<const char*>(data), size});
  if (!first) return 0;
  const std::string saved = Save(*first);
  const std::optional<Opened> again = Open(saved);
  if (!again) fuzz::Broken("a saved file does not open again");
  if (again->text != first->text) fuzz::Broken("the text changed by a save");
  if (Save(*again) != saved) fuzz::Broken("opened and saved unedited, the file changed");
  return 0;
}
