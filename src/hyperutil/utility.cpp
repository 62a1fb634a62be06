#include "hyperutil/utility.h"

#include <memory>
#include <optional>

#include "core/hypertext_database.h"
#include "dialogs/dialogs.h"
#include "hyperutil/forms.h"
#include "hyperutil/hypertext_list.h"
#include "platform/files.h"
#include "tui/draw.h"
#include "tui/pick_list.h"

namespace scv::hyperutil {

namespace {

enum MenuPick { kAdd = 1, kView, kModify, kDelete, kReturn };

class Utility {
 public:
  Utility(Console& con, std::string database)
      : con_(con),
        database_(std::move(database)),
        work_(core::WorkFileName(database_)),
        authors_work_file_(platform::FileExists(work_)),
        start_from_work_file_(authors_work_file_ && !platform::EntryExists(database_)) {}

  void Run() {
    tui::PickListDef menu;
    for (const char* pick : {"Add an Entry", "View an Entry", "Modify an Entry", "Delete an Entry", "Return"})
      menu.items.push_back(tui::PadTo(pick, 20));
    tui::PickListState state;
    for (;;) {
      con_.ShowCursor(false);
      dialogs::ShadedTitleScreen(con_, kUtilityTitle, platform::kWhite, platform::kBlue);
      switch (tui::RunPickList(con_, menu, state)) {
        case kAdd: Add(0); break;
        case kView: View(); break;
        case kModify: Modify(); break;
        case kDelete: Delete(); break;
        case kReturn:
          if (!authors_work_file_) platform::RemoveFile(platform::ResolveName(work_));
          return;
        default: return;  // Esc: the work file stays
      }
    }
  }

 private:
  core::Report Report() {
    return [this](const std::string& message) { dialogs::ErrorBox(con_, message); };
  }

  // Adds entries through the EntryForm until the author stops, then rebuilds. `modified` is the entry
  // being modified: the work file is written without it, and the form opens on it.
  void Add(int modified) {
    int counter = 0;
    if (platform::EntryExists(database_)) {
      const std::optional<core::EntryIndex> index = core::ReadEntryIndex(database_, Report());
      if (!index || !core::ExtractWorkFile(database_, Report(), modified)) return;
      counter = static_cast<int>(index->records.size()) - (modified ? 1 : 0);
    } else if (!start_from_work_file_) {
      platform::ReplacingFile empty(platform::ResolveName(work_));
      empty.Commit();
    }
    start_from_work_file_ = false;
    const bool modify = modified != 0;
    while (counter < core::kMaxHyperTextEntries) {
      if (!modify) entry_ = {};
      const bool abandoned = EntryForm(con_, entry_, database_) == tui::FormEnd::kAbandoned;
      bool write = !abandoned;
      if (abandoned && modify) write = !AskYesNo(con_, "Do you want to delete this entry (Y/N) ?");
      if (write) {
        if (const std::optional<std::string> text = WorkFileEntry(entry_)) {
          AppendToWorkFile(*text);
          ++counter;
        }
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

  // The work file with `text` at its end, put in place only once written whole: a full disk leaves the
  // entries that were there.
  void AppendToWorkFile(const std::string& text) {
    const std::string path = platform::ResolveName(work_);
    std::vector<uint8_t> bytes = platform::ReadWholeFile(path);
    bytes.insert(bytes.end(), text.begin(), text.end());
    platform::ReplacingFile out(path);
    out.file().Write(bytes);
    out.Commit();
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
    return HyperTextList(con_, database_, ListMode::kChoose);
  }

  void Delete() {
    const int entry = ChooseEntry();
    if (entry == 0) return;
    if (const std::optional<core::EntryIndex> index = core::ReadEntryIndex(database_, Report()))
      core::DeleteEntry(database_, *index, entry, Report());
  }

  // The entry is taken out and written back at the end by one rebuild; until that is complete the
  // database holds it where it was.
  void Modify() {
    const int entry = ChooseEntry();
    if (entry == 0) return;
    const std::optional<core::EntryIndex> index = core::ReadEntryIndex(database_, Report());
    if (!index) return;
    auto lines = std::make_unique<core::EntryLines>();
    {
      platform::File db(database_, platform::File::Mode::kRead);
      core::ReadEntryText(db, *index, entry, *lines);
    }
    entry_.button = index->records[static_cast<size_t>(entry - 1)].button;
    for (int i = 0; i < kEntryTextLines; ++i) {
      const std::string_view line = lines->Line(i + 1);
      entry_.lines[static_cast<size_t>(i)] =
          std::string(line.substr(std::min<size_t>(1, line.size()), kEntryLineChars));
    }
    Add(entry);
  }

  Console& con_;
  const std::string database_;
  const std::string work_;
  // A work file that was there when the utility opened is the author's own (scvc builds databases from
  // such files): Return leaves it. Without a database beside it, it is what the author's entries are, and
  // the first addition builds on it instead of emptying it; after that the work file is the utility's.
  const bool authors_work_file_;
  bool start_from_work_file_;
  EditedEntry entry_;
};

}  // namespace

std::string DatabaseNameFor(const std::string& answer) {
  const size_t slash = answer.rfind('/');
  const std::string base = dialogs::StripExtension(slash == std::string::npos ? answer : answer.substr(slash + 1));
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
