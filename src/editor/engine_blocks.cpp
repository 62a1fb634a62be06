// The editor's blocks: marking, hiding, copying, moving and deleting them, and reading and writing
// them as files.
#include <algorithm>

#include "editor/engine.h"
#include "editor/engine_parts.h"
#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor {

namespace k = platform;
using namespace engine_parts;

// The text and the blanks are priced together before anything changes, so a refusal leaves the
// text as it was and no stray blanks behind. The position is read after the padding, which
// lengthens the line.
std::optional<size_t> Editor::InsertAtCursor(std::string_view text, const KeptList& carried) {
  const size_t len = LineLength();
  const size_t pad = static_cast<size_t>(col_) > len ? static_cast<size_t>(col_) - len : 0;
  if (!Room(Counted(text, carried) + pad * costs_[' '])) return std::nullopt;
  PadToCursor();
  const size_t pos = CursorPos();
  InsertAt(pos, text, carried);
  return pos;
}

void Editor::InsertAsBlock(std::string_view text, const KeptList& carried) {
  const std::optional<size_t> at = InsertAtCursor(text, carried);
  if (!at) return;
  const size_t pos = *at;
  // Both ends are set before the lines are broken: each line end BreakLongLines puts in goes
  // through InsertAt, which then moves the marks along. An empty text leaves the ends equal, which
  // BlockShown does not count as a block.
  block_begin_ = pos;
  block_end_ = pos + text.size();
  block_hidden_ = false;
  size_t track = pos;
  BreakLongLines(pos, pos + text.size(), track);
  SetCursor(track);
}

// The bytes and what they keep aside are taken out as copies before the insertion moves anything.
// The marks then pass from the source to the copy.
void Editor::CopyBlock() {
  if (BlockShown()) InsertAsBlock(BlockText(), KeptIn(*block_begin_, *block_end_ - *block_begin_));
}

void Editor::MoveBlock() {
  if (!BlockShown()) return;
  if (CursorPos() > *block_begin_ && CursorPos() < *block_end_) return;  // not into itself
  // The blanks up to the cursor come first: the block's ends move with them when it starts there.
  if (!PadToCursor()) return;
  const size_t b = *block_begin_, e = *block_end_;
  const std::string text = BlockText();
  const KeptList carried = KeptIn(b, e - b);
  size_t pos = CursorPos();
  // Erasing the block pulls later text back by its length: with a block from 10 to 15 and the
  // cursor at 20, the text goes in at 15. With the cursor at 15 it goes back in at 10, where it
  // was.
  if (pos >= e) pos -= e - b;
  EraseAt(b, e - b);
  InsertAt(pos, text, carried);
  // The erasure has collapsed both ends onto one place, so they are set anew around the moved
  // text.
  block_begin_ = pos;
  block_end_ = pos + text.size();
  size_t track = pos;
  BreakLongLines(pos, pos + text.size(), track);
  SetCursor(track);
}

void Editor::DeleteBlock() {
  if (!BlockShown()) return;
  const size_t b = *block_begin_, e = *block_end_;
  const size_t pos = CursorPos();
  // This has to come before the erasure, since it copies the bytes and their kept stretches out of
  // the text for Ctrl-U.
  Deleted(b, e - b);
  EraseAt(b, e - b);
  // With a block from 10 to 15, a cursor at 20 goes to 15 and one at 12 goes to 10. One at or
  // before the beginning keeps its column.
  if (pos > b) SetCursor(pos >= e ? pos - (e - b) : b);
  block_begin_.reset();
  block_end_.reset();
}

// Takes the word under the cursor or, failing that, the one ending just before it: in "ab cd" with
// the cursor on the blank, "ab" is marked from 0 to 2. With neither, the old marks stay.
void Editor::MarkWord() {
  const size_t ls = line_start_, le = ls + LineLength();
  size_t p = CursorPos();
  if (!(p < le && IsWordChar(text_[p]))) {
    if (p > ls && IsWordChar(text_[p - 1]))
      --p;
    else
      return;
  }
  size_t b = p, e = p;
  while (b > ls && IsWordChar(text_[b - 1])) --b;
  while (e < le && IsWordChar(text_[e])) ++e;
  block_begin_ = b;
  block_end_ = e;
  block_hidden_ = false;
}

void Editor::ReadBlock(const std::string& name) {
  const BlockRead read =
      hooks_.read_block ? hooks_.read_block(name) : BlockRead{BlockRead::Status::kNotFound, {}, 0, 0, {}};
  switch (read.status) {
    case BlockRead::Status::kNotFound: Error("File " + name + " not found"); break;
    case BlockRead::Status::kError: Error("Error reading file " + name); break;
    case BlockRead::Status::kTooLarge: Error("ERROR: Out of space"); break;
    case BlockRead::Status::kNoPcForm: Error(NoPcFormMessage(name, read.line, read.column)); break;
    case BlockRead::Status::kOk: InsertAsBlock(read.text, read.kept); break;
  }
}

// "File NAME, line L, col C: a character the PC set lacks", the document loader's fact in the
// status row's words; a name too long for the row keeps its end, as the row's file name does.
std::string Editor::NoPcFormMessage(const std::string& name, int line, int column) const {
  const std::string where =
      ", line " + std::to_string(line) + ", col " + std::to_string(column) + ": a character the PC set lacks";
  const std::string_view file = "File ", cut = "...";
  // The row begins with a blank, and every error ends in ". Press <ESC>".
  const size_t cols = static_cast<size_t>(TextCols()), fixed = 1 + file.size() + where.size() + kPressEsc.size();
  const size_t room = cols > fixed ? cols - fixed : 0;
  std::string shown = name;
  // With room for 10 characters, a name of 14 shows as "..." and its last 7. With room for 3 or
  // fewer, a name that does not fit is left out.
  if (shown.size() > room)
    shown = room > cut.size() ? std::string(cut) + name.substr(name.size() - (room - cut.size())) : "";
  return std::string(file) + shown + where;
}

void Editor::WriteBlock(const std::string& name) {
  const std::string text = BlockText();
  // The beginning may be unset when there is no text, so it is read only when there is some.
  const KeptList kept = text.empty() ? KeptList{} : KeptIn(*block_begin_, text.size());
  const BlockWrite result = hooks_.write_block ? hooks_.write_block(name, text, kept) : BlockWrite::kCannotCreate;
  if (result == BlockWrite::kCannotCreate) Error("Unable to create " + name);
  if (result == BlockWrite::kDiskFull) Error("Disk full");
}

void Editor::PrintBlock() {
  if (!BlockShown()) return;
  std::vector<std::string> lines;
  const std::string block = BlockText();
  for (size_t start = 0; start < block.size();) {
    // The last line may lack a line end, and then the block's size ends it. "a\n\nb" gives three
    // lines, the middle one empty, while "a\n" gives just one.
    const size_t end = std::min(block.find('\n', start), block.size());
    lines.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  notice_ = "Printing";
  // The command holds control until printing is over, so the notice has to be drawn now to be seen
  // at all.
  if (hooks_.show_now) hooks_.show_now();
  const platform::PrintOutcome outcome =
      platform::PrintTextLines(hooks_.printer ? *hooks_.printer : platform::NoPrinter(), lines);
  notice_.clear();
  if (outcome != platform::PrintOutcome::kPrinted) Error(platform::PrintFailureText(outcome));
}

}  // namespace scv::editor
