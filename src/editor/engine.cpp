#include "editor/engine.h"

#include <algorithm>

#include "editor/engine_parts.h"
#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor {

namespace k = platform;
using namespace engine_parts;

bool IsWordChar(char c) {
  // Plain char may be signed, and then a test for 128 and above could not succeed. Those upper
  // bytes count as word characters, so an accented letter does not split a word.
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
        // Digits build one decimal number, even with letters between them: "UG12" sets two options
        // and a count of 12. The cap after each digit also keeps the multiplication from
        // overflowing.
        if (c >= '0' && c <= '9') o.count = std::min(o.count * 10 + (c - '0'), 65535);
        break;
    }
  }
  return o;
}

Editor::Editor(EditorConfig config, EditorHooks hooks)
    : config_(std::move(config)), hooks_(std::move(hooks)), text_(config_.capacity) {
  // Space is counted in bytes of the written file, not in characters held. Until set_file_bytes
  // supplies a table, a character other than the line end costs one.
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
  // The extra sixteenth is a guess at the number of line ends; with more of them the string simply
  // grows.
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
  // The ends are marked separately and may be missing or in reverse order; both cases give an
  // empty string. Whether the block is hidden is not looked at here, so commands test BlockShown
  // first.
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
        // Cursor and remembered position change places, so a second Ctrl-Q P returns to where the
        // first was given.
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
        // A repeat goes on from the cursor; with the whole-file option it would find the same
        // first match again. The change is made to a copy, so last_ keeps its options.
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

}  // namespace scv::editor
