#include "editor/engine.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor {

namespace k = platform;

namespace {

constexpr int Ctrl(char letter) {
  return letter - 'A' + 1;
}

// The letter or digit of a command's second key: the letter in either case or with Ctrl held.
int CommandLetter(int key) {
  if (key >= 1 && key <= 26) return 'A' + key - 1;
  if (key < 0 || key > 127) return 0;
  const char c = platform::AsciiUpper(static_cast<char>(key));
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
}

bool IsEscape(int key) {
  return key == k::kKeyEsc || key == k::kMouseRightButton;
}

bool IsBackspace(int key) {
  return key == k::kKeyBackspace || key == k::kKeyDelChar;
}

constexpr std::string_view kPressEsc = ". Press <ESC>";

}  // namespace

bool IsWordChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b >= 128;
}

SearchOptions ParseSearchOptions(std::string_view text) {
  SearchOptions o;
  for (char c : text) {
    switch (platform::AsciiUpper(c)) {
      case 'U': o.ignore_case = true; break;
      case 'W': o.whole_words = true; break;
      case 'B': o.backwards = true; break;
      case 'G': o.whole_file = true; break;
      case 'N': o.no_ask = true; break;
      default:
        if (c >= '0' && c <= '9') o.count = std::min(o.count * 10 + (c - '0'), 65535);
        break;
    }
  }
  return o;
}

Editor::Editor(EditorConfig config, EditorHooks hooks)
    : config_(std::move(config)), hooks_(std::move(hooks)), text_(config_.capacity) {
  costs_.fill(1);
  costs_['\n'] = 2;  // a line end is written as CR LF
}

void Editor::set_file_bytes(const std::array<uint8_t, 256>& bytes, size_t fixed) {
  costs_ = bytes;
  for (uint8_t& cost : costs_) cost = std::max<uint8_t>(cost, 1);  // the size never counts less than the text
  fixed_ = fixed;
}

std::string Editor::WithDosLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool Editor::SetText(std::string_view text, KeptList kept_aside) {
  // The breaks of lines too long to keep, as places in `text` that a line end goes before.
  std::vector<size_t> breaks;
  int run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      run = 0;
    } else if (run == kLongestLine) {
      breaks.push_back(i);
      run = 1;
    } else {
      ++run;
    }
  }
  std::string kept;
  kept.reserve(text.size() + breaks.size());
  for (size_t i = 0, b = 0; i < text.size(); ++i) {
    if (b < breaks.size() && breaks[b] == i) {
      kept += '\n';
      ++b;
    }
    kept += text[i];
  }
  // Each break is kept aside as nothing, so that the file keeps its long line; a stretch that a break
  // falls inside is written as it looks.
  KeptList moved;
  moved.reserve(kept_aside.size() + breaks.size());
  size_t b = 0;
  const auto add_breaks_up_to = [&](size_t pos) {
    for (; b < breaks.size() && breaks[b] <= pos; ++b) moved.push_back({breaks[b] + b, 1, {}});
  };
  for (KeptAside& k : kept_aside) {
    if (k.pos > text.size() || k.length > text.size() - k.pos) continue;
    const auto first = std::upper_bound(breaks.begin(), breaks.end(), k.pos);
    if (first != breaks.end() && *first < k.pos + k.length) continue;
    add_breaks_up_to(k.pos);
    k.pos += static_cast<size_t>(first - breaks.begin());
    moved.push_back(std::move(k));
  }
  add_breaks_up_to(text.size());
  const size_t cost = fixed_ + Counted(kept, moved);
  const bool fits = cost <= config_.capacity && kept.size() <= text_.capacity();
  text_.Assign(fits ? std::string_view(kept) : std::string_view());
  used_ = fits ? cost : fixed_;
  kept_ = fits ? std::move(moved) : KeptList{};
  changes_ = saved_changes_ = 0;
  held_.clear();
  pasting_ = paste_broke_ = false;
  const bool broke = !breaks.empty();
  line_start_ = top_ = 0;
  col_ = left_ = 0;
  block_begin_.reset();
  block_end_.reset();
  block_hidden_ = false;
  markers_ = {};
  previous_.reset();
  highlight_.reset();
  state_ = State::kEdit;
  error_.clear();
  notice_.clear();
  if (fits && broke) Error("Line too long - CR inserted");
  return fits;
}

std::string Editor::BlockText() const {
  if (!block_begin_ || !block_end_ || *block_begin_ >= *block_end_) return {};
  return text_.Substr(*block_begin_, *block_end_ - *block_begin_);
}

// ---------------------------------------------------------------------------------------------------
// Keys

std::optional<int> Editor::Feed(int key) {
  // Keys that come while a message waits are held, in order, and handled once Esc has taken it away.
  constexpr size_t kMostHeld = 8192;
  if (held_.empty() && state_ != State::kError) return FeedOne(key);
  if (state_ == State::kError && IsEscape(key)) {
    FeedOne(key);
  } else {
    if (held_.size() < kMostHeld) held_.push_back(key);
    if (state_ == State::kError) return std::nullopt;
  }
  while (state_ != State::kError && !held_.empty()) {
    const int next = held_.front();
    held_.pop_front();
    if (auto end = FeedOne(next)) return end;
  }
  return std::nullopt;
}

std::optional<int> Editor::FeedOne(int key) {
  notice_.clear();
  if (key == k::kKeyPasteBegin || key == k::kKeyPasteEnd) {
    pasting_ = key == k::kKeyPasteBegin;
    if (pasting_) {
      paste_broke_ = paste_full_ = false;
    } else if (paste_full_) {
      Error("ERROR: Out of space");
    } else if (paste_broke_) {
      Error("Line too long - CR inserted");
    }
    return std::nullopt;
  }
  const uint64_t changes_before = changes_;
  std::optional<int> result;
  switch (state_) {
    case State::kEdit: result = EditKey(key); break;
    case State::kPrefixK:
      state_ = State::kEdit;
      result = PrefixKCommand(key);
      break;
    case State::kPrefixQ:
      state_ = State::kEdit;
      PrefixQKey(key);
      break;
    case State::kLiteral:
      state_ = State::kEdit;
      LiteralKey(key);
      break;
    case State::kPrompt: PromptKey(key); break;
    case State::kError:
      if (IsEscape(key)) {
        state_ = State::kEdit;
        error_.clear();
      }
      break;
    case State::kOverwrite: OverwriteKey(key); break;
    case State::kReplace: ReplaceKey(key); break;
    case State::kAbandon: result = AbandonKey(key); break;
  }
  if (changes_ != changes_before && free_bytes() < kLowSpace && state_ != State::kError)
    notice_ = "WARNING: " + std::to_string(free_bytes()) + " byte(s) left";
  KeepCursorVisible();
  return result;
}

std::optional<int> Editor::EditKey(int key) {
  if (pasting_) {
    // A paste holds text alone: any other key means its end was lost (the keys were flushed).
    const bool text = k::IsCharKey(key) || k::IsUnicodeKey(key) || (key >= 1 && key < 32 && key != k::kKeyEsc);
    if (text) {
      PasteKey(key);
      return std::nullopt;
    }
    FeedOne(k::kKeyPasteEnd);
    if (state_ != State::kEdit) return std::nullopt;
  }
  paste_cr_ = false;
  if (k::IsUnicodeKey(key)) {
    TypeUnicode(static_cast<char32_t>(key - k::kKeyUnicode));
    return std::nullopt;
  }
  for (size_t i = 0; i < config_.exit_keys.size(); ++i)
    if (config_.exit_keys[i] == key) return static_cast<int>(i);
  if (k::IsCharKey(key)) {
    TypeChar(static_cast<char>(k::CharOf(key)));
    return std::nullopt;
  }
  switch (key) {
    case Ctrl('S'):
    case k::kKeyLeft:
    case k::kMouseLeft:
      if (col_ > 0) --col_;
      break;
    case Ctrl('D'):
    case k::kKeyRight:
    case k::kMouseRight:
      if (col_ < kLongestLine) ++col_;
      break;
    case Ctrl('A'):
    case k::kKeyCtrlLeft: WordLeft(); break;
    case Ctrl('F'):
    case k::kKeyCtrlRight: WordRight(); break;
    case Ctrl('E'):
    case k::kKeyUp:
    case k::kMouseUp:
      if (line_start_ > 0) line_start_ = text_.LineStart(line_start_ - 1);
      break;
    case Ctrl('X'):
    case k::kKeyDown:
    case k::kMouseDown: line_start_ = text_.MoveLines(line_start_, 1); break;
    case Ctrl('W'): ScrollUp(); break;
    case Ctrl('Z'): ScrollDown(); break;
    case Ctrl('R'):
    case k::kKeyPgUp: PageUp(); break;
    case Ctrl('C'):
    case k::kKeyPgDn: PageDown(); break;
    case k::kKeyCtrlPgUp: JumpTo(0); break;
    case k::kKeyCtrlPgDn: JumpTo(text_.size()); break;
    case k::kKeyHome: col_ = 0; break;
    case k::kKeyEnd: col_ = static_cast<int>(LineLength()); break;
    case k::kKeyCtrlHome: TopOfScreen(); break;
    case k::kKeyCtrlEnd: BottomOfScreen(); break;
    case k::kKeyEnter:
    case Ctrl('J'): NewLine(); break;
    case Ctrl('N'): InsertLine(); break;
    case Ctrl('P'): state_ = State::kLiteral; break;
    case Ctrl('G'):
    case k::kKeyDel: DeleteChar(); break;
    case k::kKeyBackspace:
    case k::kKeyDelChar: DeleteLeft(); break;
    case Ctrl('T'): DeleteWord(); break;
    case Ctrl('Y'): DeleteLine(); break;
    case Ctrl('U'): RestoreDeleted(); break;
    case Ctrl('V'):
    case k::kKeyIns: insert_ = !insert_; break;
    case k::kKeyTab:
      // To the next multiple of 8: spaces in insert mode, a move in overwrite mode.
      for (int n = 8 - col_ % 8; n > 0 && state_ == State::kEdit; --n) {
        if (insert_)
          TypeChar(' ');
        else if (col_ < kLongestLine)
          ++col_;
      }
      break;
    case Ctrl('K'): state_ = State::kPrefixK; break;
    case Ctrl('Q'): state_ = State::kPrefixQ; break;
    default: break;
  }
  return std::nullopt;
}

std::optional<int> Editor::PrefixKCommand(int key) {
  const int letter = CommandLetter(key);
  if (letter >= '0' && letter <= '3') {
    markers_[static_cast<size_t>(letter - '0')] = CursorPos();
    return std::nullopt;
  }
  switch (letter) {
    case 'B':
      block_begin_ = CursorPos();
      block_hidden_ = false;
      break;
    case 'K':
      block_end_ = CursorPos();
      block_hidden_ = false;
      break;
    case 'C': CopyBlock(); break;
    case 'V': MoveBlock(); break;
    case 'Y': DeleteBlock(); break;
    case 'H': block_hidden_ = !block_hidden_; break;
    case 'T': MarkWord(); break;
    case 'R': StartPrompt(PromptKind::kReadBlock, "Read block from file", last_file_, 255); break;
    case 'W':
      if (BlockShown()) StartPrompt(PromptKind::kWriteBlock, "Write block to file", last_file_, 255);
      break;
    case 'P': PrintBlock(); break;
    case 'D':
    case 'X': return kEndSaveAndLeave;
    case 'S': return kEndSave;
    case 'Q':
      if (!modified()) return kEndAbandon;
      state_ = State::kAbandon;
      break;
    default: break;
  }
  return std::nullopt;
}

void Editor::PrefixQKey(int key) {
  const int letter = CommandLetter(key);
  if (letter >= '0' && letter <= '3') {
    if (auto m = markers_[static_cast<size_t>(letter - '0')]) JumpTo(*m);
    return;
  }
  switch (letter) {
    case 'R': JumpTo(0); break;
    case 'C': JumpTo(text_.size()); break;
    case 'S': col_ = 0; break;
    case 'D': col_ = static_cast<int>(LineLength()); break;
    case 'E': TopOfScreen(); break;
    case 'X': BottomOfScreen(); break;
    case 'P':
      if (previous_) {
        const size_t back = *previous_;
        previous_ = CursorPos();
        SetCursor(back);
      }
      break;
    case 'B':
      if (block_begin_) JumpTo(*block_begin_);
      break;
    case 'K':
      if (block_end_) JumpTo(*block_end_);
      break;
    case 'Y': DeleteToLineEnd(); break;
    case 'I': indent_ = !indent_; break;
    case 'F': StartPrompt(PromptKind::kFind, "Find", last_find_, 80); break;
    case 'A': StartPrompt(PromptKind::kReplaceFind, "Find", last_find_, 80); break;
    case 'L':
      if (last_) {
        Search again = *last_;
        again.options.whole_file = false;
        if (again.replacing)
          StartReplace(again);
        else
          RunFind(again);
      }
      break;
    default: break;
  }
}

void Editor::LiteralKey(int key) {
  // A line end or Ctrl-Z inside a line could not be told apart from the end of the line or of the file
  // when the text is read again, so those two are not taken.
  if (key >= 1 && key < 32 && key != '\n' && key != 26) {
    const char c = static_cast<char>(key);
    TypeChar(c, literal_kept_ ? KeptList{{0, 1, std::string(1, c)}} : KeptList{});
  } else if (k::IsCharKey(key)) {
    TypeChar(static_cast<char>(k::CharOf(key)));
  }
}

// Pasted text goes in as it stands: each character inserted, a line end without indent (CR LF and LF
// as one), a tab as itself, a control character as itself.
void Editor::PasteKey(int key) {
  if (paste_full_) return;
  const bool cr = paste_cr_;
  paste_cr_ = false;
  char c = 0;
  if (k::IsUnicodeKey(key)) {
    TypeUnicode(static_cast<char32_t>(key - k::kKeyUnicode));
    return;
  } else if (k::IsCharKey(key)) {
    c = static_cast<char>(k::CharOf(key));
  } else if (key == k::kKeyEnter || key == '\n') {
    paste_cr_ = key == k::kKeyEnter;
    if (key == '\n' && cr) return;
    const size_t pos = CursorPos();
    if (!Room(costs_['\n'])) return;
    InsertAt(pos, "\n");
    SetCursor(pos + 1);
    return;
  } else if (key >= 1 && key < 32 && key != 27 && key != 26) {
    c = static_cast<char>(key);
  } else {
    return;
  }
  const bool insert = insert_;
  insert_ = true;
  TypeChar(c, literal_kept_ && static_cast<unsigned char>(c) < 32 ? KeptList{{0, 1, std::string(1, c)}} : KeptList{});
  insert_ = insert;
}

// ---------------------------------------------------------------------------------------------------
// The cursor and the view

void Editor::SetCursor(size_t pos) {
  pos = std::min(pos, text_.size());
  line_start_ = text_.LineStart(pos);
  col_ = static_cast<int>(pos - line_start_);
}

long Editor::CursorRow() const {
  if (line_start_ >= top_) return static_cast<long>(text_.CountLineEnds(top_, line_start_));
  return -static_cast<long>(text_.CountLineEnds(line_start_, top_));
}

void Editor::KeepCursorVisible() {
  const long row = CursorRow();
  if (row < 0)
    top_ = line_start_;
  else if (row >= TextRows())
    top_ = text_.MoveLines(line_start_, -(TextRows() - 1));
  if (col_ < left_)
    left_ = col_;
  else if (col_ >= left_ + TextCols())
    left_ = col_ - TextCols() + 1;
}

void Editor::WordLeft() {
  if (col_ == 0) {
    if (line_start_ == 0) return;
    line_start_ = text_.LineStart(line_start_ - 1);
  }
  const size_t ls = line_start_;
  size_t p = std::min<size_t>(ls + static_cast<size_t>(col_), ls + LineLength());
  if (col_ == 0) p = ls + LineLength();
  while (p > ls && text_[p - 1] == ' ') --p;
  if (p > ls && IsWordChar(text_[p - 1])) {
    while (p > ls && IsWordChar(text_[p - 1])) --p;
  } else if (p > ls) {
    --p;
  }
  col_ = static_cast<int>(p - ls);
}

void Editor::WordRight() {
  const size_t len = LineLength();
  if (static_cast<size_t>(col_) >= len) {
    const size_t end = line_start_ + len;
    if (end >= text_.size()) return;
    line_start_ = end + 1;
    const size_t next_len = LineLength();
    col_ = 0;
    while (static_cast<size_t>(col_) < next_len && text_[line_start_ + static_cast<size_t>(col_)] == ' ') ++col_;
    return;
  }
  const size_t end = line_start_ + len;
  size_t p = line_start_ + static_cast<size_t>(col_);
  if (IsWordChar(text_[p])) {
    while (p < end && IsWordChar(text_[p])) ++p;
  } else if (text_[p] != ' ') {
    ++p;  // a mark of punctuation is a word of its own
  }
  while (p < end && text_[p] == ' ') ++p;
  col_ = static_cast<int>(p - line_start_);
}

void Editor::ScrollUp() {
  if (top_ == 0) return;
  top_ = text_.LineStart(top_ - 1);
  if (CursorRow() >= TextRows()) line_start_ = text_.LineStart(line_start_ - 1);
}

void Editor::ScrollDown() {
  const size_t end = text_.LineEnd(top_);
  if (end >= text_.size()) return;
  top_ = end + 1;
  if (CursorRow() < 0) line_start_ = top_;
}

void Editor::PageUp() {
  RememberPosition();
  const long page = TextRows() - 1;
  const size_t before = line_start_;
  line_start_ = text_.MoveLines(line_start_, -page);
  const long moved = static_cast<long>(text_.CountLineEnds(line_start_, before));
  top_ = text_.MoveLines(top_, -moved);
}

void Editor::PageDown() {
  RememberPosition();
  const long page = TextRows() - 1;
  const size_t before = line_start_;
  line_start_ = text_.MoveLines(line_start_, page);
  const long moved = static_cast<long>(text_.CountLineEnds(before, line_start_));
  // The view follows, but does not leave rows empty below the last line that it did not leave before.
  const long top_line = static_cast<long>(text_.CountLineEnds(top_));
  const long last_line = static_cast<long>(text_.CountLineEnds(text_.size()));
  const long limit = std::max(top_line, last_line - TextRows() + 1);
  top_ = text_.MoveLines(top_, std::min(moved, limit - top_line));
}

void Editor::TopOfScreen() {
  RememberPosition();
  line_start_ = top_;
}

void Editor::BottomOfScreen() {
  RememberPosition();
  line_start_ = text_.MoveLines(top_, TextRows() - 1);
}

// ---------------------------------------------------------------------------------------------------
// Changes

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

// ---------------------------------------------------------------------------------------------------
// Blocks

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
  block_begin_ = pos;
  block_end_ = pos + text.size();
  block_hidden_ = false;
  size_t track = pos;
  BreakLongLines(pos, pos + text.size(), track);
  SetCursor(track);
}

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
  if (pos >= e) pos -= e - b;
  EraseAt(b, e - b);
  InsertAt(pos, text, carried);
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
  Deleted(b, e - b);
  EraseAt(b, e - b);
  if (pos > b) SetCursor(pos >= e ? pos - (e - b) : b);
  block_begin_.reset();
  block_end_.reset();
}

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
  if (shown.size() > room)
    shown = room > cut.size() ? std::string(cut) + name.substr(name.size() - (room - cut.size())) : "";
  return std::string(file) + shown + where;
}

void Editor::WriteBlock(const std::string& name) {
  const std::string text = BlockText();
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
    const size_t end = std::min(block.find('\n', start), block.size());
    lines.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  notice_ = "Printing";
  if (hooks_.show_now) hooks_.show_now();
  const platform::PrintOutcome outcome =
      platform::PrintTextLines(hooks_.printer ? *hooks_.printer : platform::NoPrinter(), lines);
  notice_.clear();
  if (outcome != platform::PrintOutcome::kPrinted) Error(platform::PrintFailureText(outcome));
}

// ---------------------------------------------------------------------------------------------------
// Prompts

void Editor::StartPrompt(PromptKind kind, std::string label, std::string initial, size_t max) {
  prompt_ = Prompt{kind, std::move(label), std::move(initial), 0, true, max};
  prompt_.cursor = prompt_.text.size();
  state_ = State::kPrompt;
}

void Editor::PromptKey(int key) {
  Prompt& p = prompt_;
  if (key == k::kKeyEnter || key == k::kMouseLeftButton) {
    state_ = State::kEdit;
    PromptDone();
    return;
  }
  if (IsEscape(key)) {
    state_ = State::kEdit;
    return;
  }
  if (k::IsCharKey(key)) {
    if (p.fresh) {
      p.text.clear();
      p.cursor = 0;
    }
    if (p.text.size() < p.max) p.text.insert(p.cursor++, 1, static_cast<char>(k::CharOf(key)));
  } else if (IsBackspace(key)) {
    if (p.cursor > 0) p.text.erase(--p.cursor, 1);
  } else if (key == k::kKeyDel || key == Ctrl('G')) {
    if (p.cursor < p.text.size()) p.text.erase(p.cursor, 1);
  } else if (key == k::kKeyLeft || key == Ctrl('S')) {
    if (p.cursor > 0) --p.cursor;
  } else if (key == k::kKeyRight || key == Ctrl('D')) {
    if (p.cursor < p.text.size()) ++p.cursor;
  } else if (key == k::kKeyHome) {
    p.cursor = 0;
  } else if (key == k::kKeyEnd) {
    p.cursor = p.text.size();
  } else {
    return;  // the offered text stays offered
  }
  p.fresh = false;
}

void Editor::PromptDone() {
  const std::string text = prompt_.text;
  switch (prompt_.kind) {
    case PromptKind::kFind:
    case PromptKind::kReplaceFind:
      if (text.empty()) return;
      last_find_ = text;
      pending_ = Search{text, {}, {}, prompt_.kind == PromptKind::kReplaceFind};
      if (pending_.replacing)
        StartPrompt(PromptKind::kReplaceWith, "Replace with", last_with_, 80);
      else
        StartPrompt(PromptKind::kFindOptions, "Options", last_options_, 20);
      break;
    case PromptKind::kReplaceWith:
      last_with_ = text;
      pending_.with = text;
      StartPrompt(PromptKind::kReplaceOptions, "Options", last_options_, 20);
      break;
    case PromptKind::kFindOptions:
    case PromptKind::kReplaceOptions:
      last_options_ = text;
      pending_.options = ParseSearchOptions(text);
      last_ = pending_;
      if (pending_.replacing)
        StartReplace(pending_);
      else
        RunFind(pending_);
      break;
    case PromptKind::kWriteBlock:
      if (text.empty()) return;
      last_file_ = text;
      if (hooks_.file_exists && hooks_.file_exists(text)) {
        write_name_ = text;
        state_ = State::kOverwrite;
      } else {
        WriteBlock(text);
      }
      break;
    case PromptKind::kReadBlock:
      if (text.empty()) return;
      last_file_ = text;
      ReadBlock(text);
      break;
  }
}

std::optional<int> Editor::AbandonKey(int key) {
  const int letter = CommandLetter(key);
  if (letter != 'Y' && letter != 'N') return std::nullopt;
  state_ = State::kEdit;
  if (letter == 'Y') return kEndAbandon;
  return std::nullopt;
}

void Editor::OverwriteKey(int key) {
  const int letter = CommandLetter(key);
  if (letter != 'Y' && letter != 'N') return;  // a yes/no question takes only Y or N
  state_ = State::kEdit;
  if (letter == 'Y') WriteBlock(write_name_);
}

// ---------------------------------------------------------------------------------------------------
// Finding and replacing

std::optional<size_t> Editor::FindFrom(size_t from, const Search& search) {
  const std::string& needle = search.find;
  const size_t n = needle.size();
  const SearchOptions& o = search.options;
  const auto same = [&](std::string_view view, size_t at) {
    if (!o.ignore_case) return view.compare(at, n, needle) == 0;
    for (size_t i = 0; i < n; ++i)
      if (platform::AsciiUpper(view[at + i]) != platform::AsciiUpper(needle[i])) return false;
    return true;
  };
  const auto whole = [&](size_t at) {  // at: a position in the text
    if (!o.whole_words) return true;
    return (at == 0 || !IsWordChar(text_[at - 1])) && (at + n >= text_.size() || !IsWordChar(text_[at + n]));
  };
  if (n == 0) return std::nullopt;
  if (o.backwards) {
    const std::string_view view = text_.Before(from);
    for (size_t at = view.size() >= n ? view.size() - n + 1 : 0; at-- > 0;)
      if (same(view, at) && whole(at)) return at;
    return std::nullopt;
  }
  const std::string_view view = text_.After(from);
  const char first = platform::AsciiUpper(needle[0]);
  for (size_t at = 0; at + n <= view.size();) {
    if (o.ignore_case) {
      while (at + n <= view.size() && platform::AsciiUpper(view[at]) != first) ++at;
    } else {
      at = view.find(needle, at);
      if (at == std::string_view::npos) break;
    }
    if (at + n > view.size()) break;
    if (same(view, at) && whole(from + at)) return from + at;
    ++at;
  }
  return std::nullopt;
}

void Editor::RunFind(const Search& search) {
  const bool back = search.options.backwards;
  size_t from = search.options.whole_file ? (back ? text_.size() : 0) : CursorPos();
  const int times = std::max(1, search.options.count);
  std::optional<size_t> found;
  int hits = 0;
  for (; hits < times; ++hits) {
    const auto match = FindFrom(from, search);
    if (!match) break;
    found = match;
    from = back ? *match : *match + search.find.size();
  }
  if (found) JumpTo(back ? *found : *found + search.find.size());
  if (hits < times) Error("Search string not found");
}

void Editor::StartReplace(const Search& search) {
  const SearchOptions& o = search.options;
  replace_ = ReplaceRun{};
  replace_.search = search;
  replace_.remaining = o.count > 0 ? o.count : (o.whole_file ? -1 : 1);
  replace_.from = o.whole_file ? (o.backwards ? text_.size() : 0) : CursorPos();
  RememberPosition();
  ContinueReplace();
}

void Editor::ContinueReplace() {
  ReplaceRun& run = replace_;
  while (run.remaining != 0) {
    const auto match = FindFrom(run.from, run.search);
    if (!match) break;
    run.found_any = true;
    if (!run.search.options.no_ask) {
      run.match = *match;
      highlight_ = std::make_pair(*match, *match + run.search.find.size());
      SetCursor(*match);
      state_ = State::kReplace;
      return;
    }
    if (!ReplaceAt(*match)) return;
    if (++run.since_check >= 64) {
      run.since_check = 0;
      if (hooks_.key_waiting && hooks_.key_waiting()) {
        Error("*** INTERRUPTED");
        return;
      }
    }
  }
  if (!run.found_any) Error("Search string not found");
}

bool Editor::ReplaceAt(size_t match) {
  ReplaceRun& run = replace_;
  const std::string& with = run.search.with;
  const size_t n = run.search.find.size();
  const size_t old_cost = CountedAt(match, n), new_cost = Cost(with);
  if (new_cost > old_cost && !Room(new_cost - old_cost)) return false;
  EraseAt(match, n);
  InsertAt(match, with);
  size_t next = run.search.options.backwards ? match : match + with.size();
  if (with.size() > n) BreakLongLines(match, match + with.size(), next);
  run.from = next;
  if (run.remaining > 0) --run.remaining;
  SetCursor(next);
  return true;
}

void Editor::ReplaceKey(int key) {
  ReplaceRun& run = replace_;
  const int letter = CommandLetter(key);
  if (letter != 'Y' && letter != 'N' && !IsEscape(key)) return;
  highlight_.reset();
  state_ = State::kEdit;
  if (IsEscape(key)) return;
  if (letter == 'Y') {
    if (!ReplaceAt(run.match)) return;
  } else {
    run.from = run.search.options.backwards ? run.match : run.match + run.search.find.size();
    if (run.remaining > 0) --run.remaining;
  }
  ContinueReplace();
}

void Editor::Error(std::string message) {
  error_ = std::move(message);
  state_ = State::kError;
}

// ---------------------------------------------------------------------------------------------------
// Drawing

namespace {

void Put(std::string& row, size_t at, std::string_view text) {
  if (at >= row.size()) return;
  row.replace(at, std::min(text.size(), row.size() - at), text.substr(0, row.size() - at));
}

}  // namespace

size_t Editor::PromptStart() const {
  return prompt_.label.size() + 3;  // a blank, the label, a colon and a blank
}

size_t Editor::PromptScroll() const {
  const size_t width = static_cast<size_t>(TextCols()) - PromptStart() - 1;
  return prompt_.cursor > width ? prompt_.cursor - width : 0;
}

std::string Editor::StatusText() const {
  std::string row(static_cast<size_t>(TextCols()), ' ');
  switch (state_) {
    case State::kPrompt: {
      Put(row, 1, prompt_.label + ": ");
      Put(row, PromptStart(), std::string_view(prompt_.text).substr(PromptScroll()));
      return row;
    }
    case State::kError: Put(row, 1, error_ + std::string(kPressEsc)); return row;
    case State::kOverwrite: Put(row, 1, "Overwrite old " + write_name_ + " (Y/N)? "); return row;
    case State::kReplace: Put(row, 1, "Replace (Y/N): "); return row;
    case State::kAbandon: Put(row, 1, "Abandon changes (Y/N)? "); return row;
    default: break;
  }
  Put(row, 1, "Line " + std::to_string(line()));
  Put(row, 14, "Col " + std::to_string(column()));
  if (insert_) Put(row, 24, "Insert");
  if (indent_) Put(row, 32, "Indent");
  if (state_ == State::kPrefixK) Put(row, 40, "^K");
  if (state_ == State::kPrefixQ) Put(row, 40, "^Q");
  if (state_ == State::kLiteral) Put(row, 40, "^P");
  std::string_view right = notice_.empty() ? std::string_view(config_.name) : std::string_view(notice_);
  const size_t room = row.size() > 45 ? row.size() - 45 : 0;
  if (right.size() > room) right = right.substr(right.size() - room);  // the end of a long name
  Put(row, 44, right);
  return row;
}

void Editor::Draw(platform::CellBuffer& cells) const {
  const EditorColors& c = config_.colors;
  const std::string status = StatusText();
  const uint8_t status_attr = state_ == State::kError ? c.error : c.status;
  for (int i = 0; i < TextCols(); ++i)
    cells.at(config_.left + i, config_.top) = {static_cast<uint8_t>(status[static_cast<size_t>(i)]), status_attr};
  if (state_ == State::kReplace) {  // "Replace (Y/N): " from the second column
    cells.at(config_.left + 10, config_.top).attr = c.key;
    cells.at(config_.left + 12, config_.top).attr = c.key;
  }
  // A document line holds 80 characters: past them the column shows in the warning colours.
  if (column() > kDocumentColumns &&
      (state_ == State::kEdit || state_ == State::kPrefixK || state_ == State::kPrefixQ || state_ == State::kLiteral)) {
    const int width = 4 + static_cast<int>(std::to_string(column()).size());
    for (int i = 0; i < width && 14 + i < TextCols(); ++i) cells.at(config_.left + 14 + i, config_.top).attr = c.error;
  }

  size_t mark_begin = 0, mark_end = 0;
  if (highlight_) {
    mark_begin = highlight_->first;
    mark_end = highlight_->second;
  } else if (BlockShown()) {
    mark_begin = *block_begin_;
    mark_end = *block_end_;
  }
  size_t ls = top_;
  bool more = true;
  for (int r = 1; r <= TextRows(); ++r) {
    const int row = config_.top + r;
    const size_t le = more ? text_.LineEnd(ls) : ls;
    for (int i = 0; i < TextCols(); ++i) {
      const size_t p = ls + static_cast<size_t>(left_ + i);
      platform::Cell& cell = cells.at(config_.left + i, row);
      if (more && p < le)
        cell = {static_cast<uint8_t>(text_[p]), (p >= mark_begin && p < mark_end) ? c.block : c.text};
      else
        cell = {' ', c.text};
    }
    if (!more || le >= text_.size())
      more = false;
    else
      ls = le + 1;
  }
}

platform::CursorState Editor::Cursor() const {
  platform::CursorState cursor;
  cursor.visible = true;
  cursor.row = config_.top;
  switch (state_) {
    case State::kPrompt:
      cursor.col = config_.left + static_cast<int>(PromptStart() + prompt_.cursor - PromptScroll());
      return cursor;
    case State::kError:
    case State::kOverwrite:
    case State::kReplace:
    case State::kAbandon: {
      const std::string status = StatusText();
      const size_t end = status.find_last_not_of(' ');
      cursor.col =
          config_.left + static_cast<int>(end == std::string::npos ? 0 : end + 1) + (state_ == State::kError ? 0 : 1);
      cursor.col = std::min(cursor.col, config_.right);
      return cursor;
    }
    default: break;
  }
  cursor.col = config_.left + col_ - left_;
  cursor.row = config_.top + 1 + static_cast<int>(CursorRow());
  cursor.shape = insert_ ? platform::CursorShape::kNormal : platform::CursorShape::kBlock;
  return cursor;
}

}  // namespace scv::editor
