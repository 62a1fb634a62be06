// Changes to the text: every insertion and erasure, what they count in bytes on disk, what they keep
// aside, and what Ctrl-U brings back.
#include <algorithm>

#include "editor/engine.h"
#include "editor/engine_parts.h"
#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor {

namespace k = platform;
using namespace engine_parts;

size_t Editor::Cost(std::string_view bytes) const {
  size_t cost = 0;
  for (char c : bytes) cost += costs_[static_cast<unsigned char>(c)];
  return cost;
}

size_t Editor::CostAt(size_t pos, size_t count) const {
  size_t cost = 0;
  for (size_t i = pos; i < pos + count; ++i) cost += costs_[static_cast<unsigned char>(text_[i])];
  return cost;
}

bool Editor::Room(size_t cost) {
  if (cost <= free_bytes()) return true;
  if (pasting_)
    paste_full_ = true;  // said once, when the paste ends
  else
    Error("ERROR: Out of space");
  return false;
}

namespace {

// What a kept stretch of `length` bytes, written as `bytes`, counts beyond their `plain` cost. A
// stretch of one byte or none goes only with its byte, so it counts what it writes; a longer one
// counts at least its plain cost, so that a change inside it, which leaves the rest plain, never finds
// the text grown by more than what the change itself adds.
ptrdiff_t KeptExtraOf(size_t length, size_t bytes, size_t plain) {
  const size_t counted = length <= 1 ? bytes : std::max(bytes, plain);
  return static_cast<ptrdiff_t>(counted) - static_cast<ptrdiff_t>(plain);
}

size_t Add(size_t n, ptrdiff_t d) {
  return static_cast<size_t>(static_cast<ptrdiff_t>(n) + d);
}

}  // namespace

ptrdiff_t Editor::KeptExtra(const KeptAside& kept) const {
  return KeptExtraOf(kept.length, kept.bytes.size(), CostAt(kept.pos, kept.length));
}

size_t Editor::Counted(std::string_view bytes, const KeptList& kept) const {
  size_t cost = Cost(bytes);
  for (const KeptAside& k : kept)
    if (k.pos + k.length <= bytes.size())
      cost = Add(cost, KeptExtraOf(k.length, k.bytes.size(), Cost(bytes.substr(k.pos, k.length))));
  return cost;
}

size_t Editor::CountedAt(size_t pos, size_t count) const {
  size_t cost = CostAt(pos, count);
  for (const KeptAside& k : kept_)
    if (k.length == 1 && k.pos >= pos && k.pos < pos + count) cost = Add(cost, KeptExtra(k));
  return cost;
}

KeptList Editor::KeptIn(size_t pos, size_t count) const {
  KeptList in;
  for (const KeptAside& k : kept_) {
    if (k.pos > pos + count) break;
    if (k.pos >= pos && k.pos + k.length <= pos + count && !(k.length == 0 && (k.pos == pos || k.pos == pos + count)))
      in.push_back({k.pos - pos, k.length, k.bytes});
  }
  return in;
}

void Editor::InsertAt(size_t pos, std::string_view bytes, const KeptList& carried) {
  if (bytes.empty() && carried.empty()) return;
  // A stretch kept aside that the new bytes fall inside is written as it looks from now on.
  std::erase_if(kept_, [&](const KeptAside& k) {
    if (!(k.pos < pos && pos < k.pos + k.length)) return false;
    used_ = Add(used_, -KeptExtra(k));
    return true;
  });
  text_.Insert(pos, bytes);
  used_ += Cost(bytes);
  ++changes_;
  const size_t n = bytes.size();
  // Kept stretches at or after the place move with the text after it; what the bytes carry goes in
  // before them.
  auto after =
      std::lower_bound(kept_.begin(), kept_.end(), pos, [](const KeptAside& k, size_t p) { return k.pos < p; });
  for (auto it = after; it != kept_.end(); ++it) it->pos += n;
  if (!carried.empty()) {
    KeptList placed;
    for (const KeptAside& k : carried)
      if (k.pos + k.length <= n) placed.push_back({pos + k.pos, k.length, k.bytes});
    after = kept_.insert(after, placed.begin(), placed.end());
    for (size_t i = 0; i < placed.size(); ++i) used_ = Add(used_, KeptExtra(after[static_cast<ptrdiff_t>(i)]));
  }
  // Text typed where the block begins lies before it, text typed where it ends after it; an empty
  // block moves along as a whole.
  const bool end_moves =
      block_end_ && (*block_end_ > pos || (*block_end_ == pos && block_begin_ && *block_begin_ >= pos));
  if (block_begin_ && *block_begin_ >= pos) *block_begin_ += n;
  if (end_moves) *block_end_ += n;
  for (auto& m : markers_)
    if (m && *m > pos) *m += n;
  if (previous_ && *previous_ > pos) *previous_ += n;
  if (top_ > pos) top_ += n;
  if (line_start_ > pos) line_start_ += n;
}

void Editor::EraseAt(size_t pos, size_t count) {
  if (count == 0) return;
  // Kept stretches the erased bytes touch go; one that was nothing goes when it stood inside them.
  std::erase_if(kept_, [&](const KeptAside& k) {
    const bool touched =
        k.length > 0 ? k.pos < pos + count && k.pos + k.length > pos : k.pos > pos && k.pos < pos + count;
    if (touched) used_ = Add(used_, -KeptExtra(k));
    return touched;
  });
  used_ -= CostAt(pos, count);
  text_.Erase(pos, count);
  ++changes_;
  for (KeptAside& k : kept_)
    if (k.pos >= pos + count) k.pos -= count;
  const auto pull = [&](size_t p) { return p >= pos + count ? p - count : std::min(p, pos); };
  for (auto* kept : {&block_begin_, &block_end_, &previous_, &markers_[0], &markers_[1], &markers_[2], &markers_[3]})
    if (*kept) **kept = pull(**kept);
  top_ = text_.LineStart(pull(top_));
  line_start_ = text_.LineStart(pull(line_start_));
}

void Editor::BreakLongLines(size_t from, size_t to, size_t& track) {
  bool broke = false;
  size_t ls = text_.LineStart(from);
  for (;;) {
    size_t le = text_.LineEnd(ls);
    while (le - ls > static_cast<size_t>(kLongestLine)) {
      if (!Room(costs_['\n'])) return;
      const size_t at = ls + kLongestLine;
      InsertAt(at, "\n");
      if (track >= at) ++track;
      if (to >= at) ++to;
      broke = true;
      ls = at + 1;
      le = text_.LineEnd(ls);
    }
    if (le >= to || le >= text_.size()) break;
    ls = le + 1;
  }
  if (broke && pasting_)
    paste_broke_ = true;  // said once, when the paste ends
  else if (broke)
    Error("Line too long - CR inserted");
}

bool Editor::PadToCursor() {
  const size_t len = LineLength();
  if (static_cast<size_t>(col_) <= len) return true;
  const size_t pad = static_cast<size_t>(col_) - len;
  if (!Room(pad * costs_[' '])) return false;
  InsertAt(line_start_ + len, std::string(pad, ' '));
  return true;
}

void Editor::TypeChar(char c, const KeptList& carried) {
  const size_t len = LineLength();
  const size_t cost = Counted(std::string_view(&c, 1), carried);
  if (!insert_ && static_cast<size_t>(col_) < len) {
    const size_t pos = line_start_ + static_cast<size_t>(col_);
    const size_t old_cost = CountedAt(pos, 1);
    if (cost > old_cost && !Room(cost - old_cost)) return;
    EraseAt(pos, 1);
    InsertAt(pos, std::string_view(&c, 1), carried);
    ++col_;
    return;
  }
  const size_t pad = static_cast<size_t>(col_) > len ? static_cast<size_t>(col_) - len : 0;
  if (!Room(pad * costs_[' '] + cost)) return;
  PadToCursor();
  InsertAt(line_start_ + static_cast<size_t>(col_), std::string_view(&c, 1), carried);
  ++col_;
  size_t track = CursorPos();
  if (LineLength() > static_cast<size_t>(kLongestLine)) {
    BreakLongLines(line_start_, line_start_, track);
    SetCursor(track);
  }
}

// A character that is not one of the set's above 127: what the text's form makes of it (a glyph, a near
// equivalent, the stand-in), kept aside where the file writes it otherwise; nothing where the form
// has no way to hold it.
void Editor::TypeUnicode(char32_t code_point) {
  if (!hooks_.char_form) return;
  const std::optional<CharForm> form = hooks_.char_form(code_point);
  if (!form) return;
  const KeptList carried = form->bytes ? KeptList{{0, form->shown.size(), *form->bytes}} : KeptList{};
  if (form->shown.size() == 1) {
    TypeChar(form->shown[0], carried);
    return;
  }
  if (!InsertAtCursor(form->shown, carried)) return;
  col_ += static_cast<int>(form->shown.size());
  size_t track = CursorPos();
  if (LineLength() > static_cast<size_t>(kLongestLine)) {
    BreakLongLines(line_start_, line_start_, track);
    SetCursor(track);
  }
}

void Editor::NewLine() {
  const size_t len = LineLength();
  const size_t pos = CursorPos();
  const size_t offset = pos - line_start_;
  std::string inserted = "\n";
  int new_col = 0;
  if (indent_) {
    size_t lead = 0;
    while (lead < len && text_[line_start_ + lead] == ' ') ++lead;
    if (offset >= len) {
      new_col = static_cast<int>(lead);  // an empty new line: the cursor stands at the indent
    } else if (offset >= lead) {
      inserted.append(lead, ' ');
      new_col = static_cast<int>(lead);
    }
  }
  if (!Room(Cost(inserted))) return;
  InsertAt(pos, inserted);
  line_start_ = pos + 1;
  col_ = new_col;
}

void Editor::InsertLine() {
  if (!Room(costs_['\n'])) return;
  InsertAt(CursorPos(), "\n");
}

void Editor::JoinNextLine() {
  const size_t end = line_start_ + LineLength();
  if (end >= text_.size()) return;
  if (!PadToCursor()) return;
  const size_t join = line_start_ + LineLength();
  EraseAt(join, 1);
  size_t track = CursorPos();
  BreakLongLines(line_start_, line_start_, track);
  SetCursor(track);
}

void Editor::DeleteChar() {
  if (static_cast<size_t>(col_) < LineLength())
    EraseAt(line_start_ + static_cast<size_t>(col_), 1);
  else
    JoinNextLine();
}

void Editor::DeleteLeft() {
  if (static_cast<size_t>(col_) > LineLength()) {
    --col_;  // past the end of the line there is nothing to delete
  } else if (col_ > 0) {
    EraseAt(line_start_ + static_cast<size_t>(col_) - 1, 1);
    --col_;
  } else if (line_start_ > 0) {
    const size_t join = line_start_ - 1;
    EraseAt(join, 1);
    size_t track = join;
    BreakLongLines(join, join, track);
    SetCursor(track);
  }
}

void Editor::DeleteWord() {
  const size_t len = LineLength();
  if (static_cast<size_t>(col_) >= len) {
    JoinNextLine();
    return;
  }
  const size_t end = line_start_ + len;
  const size_t pos = line_start_ + static_cast<size_t>(col_);
  size_t p = pos;
  if (IsWordChar(text_[p])) {
    while (p < end && IsWordChar(text_[p])) ++p;
  } else if (text_[p] != ' ') {
    ++p;
  }
  while (p < end && text_[p] == ' ') ++p;
  Deleted(pos, p - pos);
  EraseAt(pos, p - pos);
}

void Editor::DeleteToLineEnd() {
  const size_t len = LineLength();
  if (static_cast<size_t>(col_) < len) {
    Deleted(line_start_ + static_cast<size_t>(col_), len - static_cast<size_t>(col_));
    EraseAt(line_start_ + static_cast<size_t>(col_), len - static_cast<size_t>(col_));
  }
}

void Editor::DeleteLine() {
  const size_t end = text_.LineEnd(line_start_);
  const size_t count = end - line_start_ + (end < text_.size() ? 1 : 0);
  if (count > 0) Deleted(line_start_, count);
  EraseAt(line_start_, count);
  col_ = 0;
}

void Editor::Deleted(size_t pos, size_t count) {
  deleted_ = text_.Substr(pos, count);
  deleted_kept_ = KeptIn(pos, count);
}

// Ctrl-U: the text last deleted goes back in at the cursor, which stays where it is.
void Editor::RestoreDeleted() {
  if (deleted_.empty()) return;
  const std::optional<size_t> at = InsertAtCursor(deleted_, deleted_kept_);
  if (!at) return;
  const size_t pos = *at;
  size_t track = pos;
  BreakLongLines(pos, pos + deleted_.size(), track);
  SetCursor(track);
}

}  // namespace scv::editor
