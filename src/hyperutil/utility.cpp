#include "hyperutil/utility.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include "core/hypertext_database.h"
#include "core/utf8_text.h"
#include "dialogs/dialogs.h"
#include "hyperutil/forms.h"
#include "hyperutil/hypertext_list.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/replacing_file.h"
#include "tui/draw.h"
#include "tui/pick_list.h"

namespace scv::hyperutil {

namespace {

enum MenuPick { kAdd = 1, kView, kModify, kDelete, kReturn };

class Utility {
 public:
  Utility(Console& con, std::string database)
      : con_(con), database_(std::move(database)), work_(core::WorkFileName(database_)), own_work_(OwnWorkFile()) {}

  void Run() {
    tui::PickListDef menu;
    for (const char* pick : {"Add an Entry", "View an Entry", "Modify an Entry", "Delete an Entry", "Return"})
      menu.items.push_back(tui::PadTo(pick, 20));
    tui::PickListState state;
    for (;;) {
      con_.ShowCursor(false);
      dialogs::ShadedTitleScreen(con_, kUtilityTitle, platform::kWhite, platform::kBlue);
      switch (tui::RunPickList(con_, menu, state)) {
        case kAdd: Add(); break;
        case kView: View(); break;
        case kModify: Modify(); break;
        case kDelete: Delete(); break;
        case kReturn:
          if (own_work_) platform::RemoveFile(platform::ResolveName(work_));
          return;
        default: return;  // Esc: the work file stays
      }
    }
  }

 private:
  core::Report Report() {
    return [this](const std::string& message) { dialogs::ErrorBox(con_, message); };
  }

  // Whether the work file is the utility's own, which it may write over and remove. With none there
  // yet, whatever the utility makes is. One that is there is the utility's when it holds exactly what
  // extracting the database beside it writes (then it is a copy that the database gives back at any
  // time); any other (one with no database beside it, or holding a line the database lacks) is the
  // author's, written by hand for scvc: it is never written over nor removed, only added to and taken
  // from as the author adds, changes and deletes entries.
  bool OwnWorkFile() const {
    const std::string work = platform::ResolveName(work_);
    if (!platform::FileExists(work)) return true;
    if (!platform::FileExists(database_)) return false;
    const std::optional<core::EntryIndex> index = core::ReadEntryIndex(database_, [](const std::string&) {});
    if (!index) return false;
    const std::vector<uint8_t> bytes = platform::ReadWholeFile(work);
    const std::string text(bytes.begin(), bytes.end());
    // Entries added to a work file of plain ASCII go in as UTF-8 (core::WorkFileEncoding).
    const std::string extracted = core::WorkFileText(database_, *index);
    return text == extracted || text == core::Cp437ToUtf8Text(extracted);
  }

  // The files a change writes: a refusal is told, and nothing is changed.
  bool Writable() {
    return dialogs::CheckOutputFile(con_, database_) && dialogs::CheckOutputFile(con_, platform::ResolveName(work_));
  }

  // The EntryForm until it is abandoned or holds only what an entry can keep.
  bool EntryFormAccepted() {
    for (;;) {
      if (EntryForm(con_, entry_, database_) == tui::FormEnd::kAbandoned) return false;
      const std::optional<std::string> problem = EntryProblem(entry_);
      if (!problem) return true;
      dialogs::ErrorBox(con_, *problem);
    }
  }

  // Adds entries through the EntryForm until the author stops, then rebuilds. `modified` is the entry
  // being modified (0 for none): it is written back at the end, and the form opens on it.
  void Add(int modified = 0, const core::WorkFileEntryText& old_entry = {}) {
    if (!Writable()) return;
    int counter = 0;
    if (!own_work_) {
      counter = core::WorkFileEntryCount(work_) - (modified ? 1 : 0);
    } else if (platform::EntryExists(database_)) {
      const std::optional<core::EntryIndex> index = core::ReadEntryIndex(database_, Report());
      if (!index || !core::ExtractWorkFile(database_, Report(), modified)) return;
      counter = static_cast<int>(index->records.size()) - (modified ? 1 : 0);
    } else {
      platform::ReplacingFile empty(platform::ResolveName(work_));
      empty.Commit();
    }
    const bool modify = modified != 0;
    // The author's work file still holds the entry being modified: it goes when the new form of it is
    // written, or when the author lets it go.
    const core::WorkFileEntryText* replaced = modify && !own_work_ ? &old_entry : nullptr;
    while (counter < core::kMaxHyperTextEntries) {
      if (!modify) entry_ = {};
      const bool abandoned = !EntryFormAccepted();
      bool write = !abandoned;
      if (abandoned && modify) write = !AskYesNo(con_, "Do you want to delete this entry (Y/N) ?");
      const std::optional<std::string> text = write ? WorkFileEntry(entry_) : std::nullopt;
      if (text) {
        core::AppendWorkFileEntry(work_, *text, replaced);
        ++counter;
      } else if (replaced) {
        core::RemoveWorkFileEntry(work_, *replaced);
      }
      if (abandoned || modify || counter >= core::kMaxHyperTextEntries) break;
      if (!AskYesNo(con_, "Do you want to add another (Y/N) ?")) break;
    }
    if (counter > 0) {
      const BoxColors colors = ColorsForm(con_);
      core::BuildDatabase(work_, colors.text, colors.background, Report());
    } else if (modify) {
      // The database's only entry was being modified and is not written back.
      platform::RemoveFile(platform::ResolveName(database_));
    }
  }

  void View() {
    if (dialogs::RequireFile(con_, database_)) HyperTextList(con_, database_, ListMode::kShow);
  }

  // Delete and Modify: the entry the author chooses, or 0.
  int ChooseEntry() {
    if (!dialogs::RequireFile(con_, database_)) return 0;
    if (!core::HasHyperTextSignature(database_)) {
      dialogs::ErrorBox(con_, database_ + " is not a Hypertext file.");
      return 0;
    }
    if (!Writable()) return 0;
    return HyperTextList(con_, database_, ListMode::kChoose);
  }

  // The entry goes from the database and from the work file, so that no later addition brings it back:
  // the utility's own copy of the database is dropped (an addition extracts it anew), the author's loses
  // that entry.
  void Delete() {
    const int entry = ChooseEntry();
    if (entry == 0) return;
    const std::optional<core::EntryIndex> index = core::ReadEntryIndex(database_, Report());
    if (!index) return;
    const core::WorkFileEntryText deleted = core::EntryAsStored(database_, *index, entry);
    if (!core::DeleteEntry(database_, *index, entry, Report())) return;
    if (own_work_)
      platform::RemoveFile(platform::ResolveName(work_));
    else
      core::RemoveWorkFileEntry(work_, deleted);
  }

  // The entry is taken out and written back at the end by one rebuild; until that is complete the
  // database holds it where it was.
  void Modify() {
    const int entry = ChooseEntry();
    if (entry == 0) return;
    const std::optional<core::EntryIndex> index = core::ReadEntryIndex(database_, Report());
    if (!index) return;
    const core::WorkFileEntryText old_entry = core::EntryAsStored(database_, *index, entry);
    entry_ = {};
    entry_.button = old_entry.button;
    for (size_t i = 0; i < old_entry.lines.size() && i < entry_.lines.size(); ++i) {
      const std::string_view line = old_entry.lines[i];
      entry_.lines[i] = std::string(line.substr(std::min<size_t>(1, line.size()), kEntryLineChars));
    }
    Add(entry, old_entry);
  }

  Console& con_;
  const std::string database_;
  const std::string work_;
  const bool own_work_;
  EditedEntry entry_;
};

}  // namespace

std::string DatabaseNameFor(const std::string& answer) {
  // Authors who knew the DOS program still type its drive letters and backslashes: C:\DOCS\NOTES is
  // NOTES.
  std::string base = answer;
  if (base.size() >= 2 && base[1] == ':' && std::isalpha(static_cast<unsigned char>(base[0]))) base.erase(0, 2);
  if (const size_t separator = base.find_last_of("/\\"); separator != std::string::npos) base.erase(0, separator + 1);
  base = dialogs::StripExtension(base);
  return base.empty() ? std::string() : base + ".HYP";
}

void HyperTextUtility(Console& con) {
  dialogs::ShadedTitleScreen(con, kUtilityTitle, platform::kWhite, platform::kBlue);
  const std::string answer = dialogs::AskFileName(con, "HYPERTEXT", "*.HYP", true, true);
  if (answer.empty()) return;
  const std::string name = DatabaseNameFor(answer);
  if (name.empty()) {
    dialogs::ErrorBox(con, "Illegal file name " + answer);
    return;
  }
  if (!dialogs::CheckFileName(con, name)) return;
  // A directory or a device under the name is no database, now or after an addition.
  if (!dialogs::FileOrNothing(con, name)) return;
  // An existing database is used under the name it has, whatever the case of its letters.
  Utility(con, platform::ResolveName(name)).Run();
}

}  // namespace scv::hyperutil
