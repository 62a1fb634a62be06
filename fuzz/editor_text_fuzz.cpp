// The editor's files: whatever bytes a file holds, opened into the engine and saved unedited, come back
// byte for byte, in either locale; and what the buffer counts is never less than what is written.
// Input: the bytes of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/engine.h"
#include "editor/text_file.h"
#include "fuzz_support.h"

namespace {

using namespace scv;

// The editor as a file sees it: decoded, opened into the engine, then saved unedited. The only place
// this target reaches the editor's file code.
void OpenAndSave(std::string_view bytes, bool utf8_locale) {
  const editor::DecodedText decoded = editor::DecodeTextFile(bytes, utf8_locale);
  if (editor::EncodeTextFile(decoded.text, decoded.kept, decoded.form) != bytes)
    fuzz::Broken("decoded and encoded again, the bytes changed");
  editor::Editor engine(editor::EditorConfig{});
  engine.set_file_bytes(editor::FileBytes(decoded.form), editor::FixedBytes(decoded.form));
  if (!engine.SetText(decoded.text, decoded.kept)) return;  // larger than the editor's buffer
  const std::string saved = editor::EncodeTextFile(engine.Text(), engine.kept(), decoded.form);
  if (saved != bytes) fuzz::Broken("opened and saved unedited, the file changed");
  if (engine.used() < saved.size()) fuzz::Broken("the buffer counts less than the file holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  OpenAndSave(bytes, true);
  OpenAndSave(bytes, false);
  return 0;
}
