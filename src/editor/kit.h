// The editor as the front-end drives it, step by step: set up, load, edit until an exit key, save,
// release. The result numbers are the ones the front-end's messages go by.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/edit_pass.h"
#include "editor/engine.h"
#include "editor/text_file.h"
#include "platform/console.h"
#include "platform/replacing_file.h"

namespace scv::editor {

struct KitWindow {
  int left = 1, top = 2, right = 80, bottom = 24;
};

class EditorKit {
 public:
  explicit EditorKit(platform::Console& con) : con_(con) {}

  // 0 when ready; 1 when the memory left is smaller than the buffer; 2 for any other failure.
  int SetUp(size_t buffer_size, KitWindow window, std::vector<int> exit_keys, StatusCallback status);
  // 0 when the file is in the buffer; 1 when it cannot be opened (the buffer is then empty, for a new
  // file in the locale's form); 2 when it is larger than the buffer; 3 for any other failure
  // (load_message() may say what it was). The name is looked up as every name is (a-z in either case)
  // and saved under what was found.
  int Load(const std::string& name);
  // Whether a file without anything above 127, or a new one, is taken as UTF-8 (from the locale unless
  // set).
  void set_utf8_locale(bool on) { utf8_locale_ = on; }
  // One editing pass, the pending keys first: the index of the exit key, or -1 for Ctrl-K D.
  int Edit(std::span<const int> pending);
  // 0 when the whole text is in the file; non-zero otherwise, and then the file is as it was. No backup
  // copy is made. The file written is the one loaded (or a file the save made): where a link or another
  // file has been put under its name since, nothing is written and save_message() says why.
  int Save();
  // The file's bytes for the text as it stands: in the form it came in, with what was kept aside.
  std::string FileImage() const;
  // The file's form: UTF-8 or code page 437, its line ends.
  const TextForm& form() const { return form_; }
  // How many characters the PC set lacks the file holds, kept as they stood.
  int kept_characters() const { return kept_characters_; }
  // When the text is not what the file held when it was loaded or last saved, writes it as Save would
  // to a rescue file beside the file (never the file itself; see WriteRescueFile): the rescue file's
  // name, or nothing when nothing was written.
  std::optional<std::string> Rescue() noexcept;
  void Release() { editor_.reset(); }

  Editor* editor() { return editor_.get(); }
  const std::string& load_message() const { return load_message_; }
  const std::string& save_message() const { return save_message_; }
  const std::string& file_name() const { return file_name_; }

 private:
  platform::Console& con_;
  std::unique_ptr<Editor> editor_;
  PassSettings pass_;
  TextForm form_;
  std::string file_name_;
  platform::EntryIdentity opened_;  // what the name stood for when loaded or last saved
  std::string save_message_;        // why the last save failed, where it can say
  std::string load_message_;
  std::string saved_bytes_;  // what the file holds
  bool utf8_locale_ = LocaleIsUtf8();
  int kept_characters_ = 0;
};

}  // namespace scv::editor
