/*
 * Runs an editing session over one file and turns each step's outcome into a small result number.
 * A successful SetUp has to come first, because Load, Edit, Save and FileImage use the editor
 * without checking for it. Load decodes the file and remembers its form, its identity and its
 * bytes. FileImage encodes the text back into that form, and both Save and Rescue write what it
 * returns.
 */
#include "editor/kit.h"

#include <new>

#include "platform/file_names.h"
#include "platform/io_error.h"
#include "platform/replacing_file.h"

namespace scv::editor {

int EditorKit::SetUp(size_t buffer_size, KitWindow window, std::vector<int> exit_keys, StatusCallback status) {
  const platform::Services& services = con_.services();
  // Without a largest_free_block service this check is skipped, and only a failed allocation below
  // reports 1.
  if (services.largest_free_block && services.largest_free_block() < buffer_size) return 1;
  EditorConfig config;
  config.left = window.left;
  config.top = window.top;
  config.right = window.right;
  config.bottom = window.bottom;
  config.exit_keys = std::move(exit_keys);
  config.capacity = buffer_size;
  try {
    editor_ = std::make_unique<Editor>(std::move(config));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  editor_->hooks().printer = services.printer;
  pass_.status = std::move(status);
  pass_.shift_state = services.lock_keys;
  return 0;
}

int EditorKit::Load(const std::string& name) {
  file_name_ = platform::ResolveName(name);
  opened_ = platform::IdentifyEntry(file_name_);  // the file a save must find under the name
  editor_->set_name(file_name_);
  load_message_.clear();
  kept_characters_ = 0;
  const TextFileRead read = ReadTextFile(file_name_, editor_->config().capacity, utf8_locale_);
  switch (read.status) {
    case TextFileRead::Status::kCannotOpen: {
      form_ = DecodeTextFile({}, utf8_locale_).form;
      editor_->set_file_bytes(FileBytes(form_), FixedBytes(form_));
      editor_->set_literal_kept(form_.utf8);
      editor_->SetText({});
      // An untouched new file encodes to no bytes as well, so Rescue finds no difference and
      // writes nothing.
      saved_bytes_.clear();
      SetFileHooks(editor_->hooks(), form_);
      return 1;
    }
    case TextFileRead::Status::kTooLarge: return 2;
    case TextFileRead::Status::kDenied:
      load_message_ = "Unable to read " + name + ": permission denied. Press <ESC>";
      return 3;
    case TextFileRead::Status::kError: return 3;
    case TextFileRead::Status::kOk: break;
  }
  form_ = read.decoded.form;
  // Goes before SetText, which counts size by these figures: 32,753 bare line ends take 32,753
  // bytes as LF but 65,506 as CR LF.
  editor_->set_file_bytes(FileBytes(form_), FixedBytes(form_));
  editor_->set_literal_kept(form_.utf8);
  SetFileHooks(editor_->hooks(), form_);
  // The size the text has in its own form counts, with what was kept aside and the byte-order mark.
  if (!editor_->SetText(read.decoded.text, read.decoded.kept)) return 2;
  kept_characters_ = read.decoded.no_form;
  saved_bytes_ = FileImage();
  return 0;
}

int EditorKit::Edit(std::span<const int> pending) {
  return EditPass(con_, *editor_, pending, pass_);
}

std::string EditorKit::FileImage() const {
  return EncodeTextFile(editor_->Text(), editor_->kept(), form_);
}

int EditorKit::Save() {
  std::string bytes = FileImage();
  try {
    // When this throws, opened_ keeps its old value, so a retry is checked against the same file.
    opened_ = WriteTextFile(file_name_, bytes, opened_);
  } catch (const platform::IoError&) {
    save_message_ = platform::ChangedSinceOpened(file_name_, opened_).value_or(std::string());
    return 1;
  }
  saved_bytes_ = std::move(bytes);
  editor_->MarkSaved();
  return 0;
}

std::optional<std::string> EditorKit::Rescue() noexcept {
  if (!editor_) return std::nullopt;
  try {
    std::string bytes = FileImage();
    // Compares whole images, so an edit that was undone by hand leaves no rescue file.
    if (bytes != saved_bytes_) return WriteRescueFile(file_name_, bytes);
  } catch (...) {
    // Out of memory for the text's copy: nothing written.
  }
  return std::nullopt;
}

}  // namespace scv::editor
