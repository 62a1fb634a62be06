// The questions and inputs on the status row, and finding and replacing.
#include <algorithm>

#include "editor/engine.h"
#include "editor/engine_parts.h"
#include "platform/ascii.h"
#include "platform/keys.h"

namespace scv::editor {

namespace k = platform;
using namespace engine_parts;

void Editor::StartPrompt(PromptKind kind, std::string label, std::string initial, size_t max) {
  // The text is offered as fresh: the first character typed replaces it, while an editing key
  // keeps it for changing.
  prompt_ = Prompt{kind, std::move(label), std::move(initial), 0, true, max};
  prompt_.cursor = prompt_.text.size();
  state_ = State::kPrompt;
}

void Editor::PromptKey(int key) {
  Prompt& p = prompt_;
  if (key == k::kKeyEnter || key == k::kMouseLeftButton) {
    // The state goes back to editing before PromptDone, because PromptDone may open the next
    // prompt, a question or an error. Set afterwards, it would wipe that out.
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
    // At the limit a character is dropped without a message.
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
  // A copy is needed, since StartPrompt puts a new Prompt over this one while the text is still in
  // use.
  const std::string text = prompt_.text;
  switch (prompt_.kind) {
    case PromptKind::kFind:
    case PromptKind::kReplaceFind:
      if (text.empty()) return;
      last_find_ = text;
      // The search is put together over several prompts. A find asks for text and options; a
      // replace asks for the new text in between, and pending_ carries the parts from one answer
      // to the next.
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
      // Kept before the run starts, so the search can be repeated even when this one fails.
      last_ = pending_;
      if (pending_.replacing)
        StartReplace(pending_);
      else
        RunFind(pending_);
      break;
    case PromptKind::kWriteBlock:
      if (text.empty()) return;
      last_file_ = text;
      // Without the hook there is no question and the block is written at once.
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
  // Other keys leave the question open, since the state has not changed yet.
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
  // Here at counts from the start of the view, not of the text. The caller makes sure that n
  // characters follow it.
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
  // An empty text would match at every position, so it finds nothing.
  if (n == 0) return std::nullopt;
  if (o.backwards) {
    const std::string_view view = text_.Before(from);
    // Starts one above the last possible place, because the test lowers it before use: 8
    // characters and a needle of 3 try 5 down to 0. A match therefore ends at or before the
    // starting position.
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
    // The forward view begins at from, so the offset is added back for the text position.
    if (same(view, at) && whole(from + at)) return from + at;
    ++at;
  }
  return std::nullopt;
}

void Editor::RunFind(const Search& search) {
  const bool back = search.options.backwards;
  size_t from = search.options.whole_file ? (back ? text_.size() : 0) : CursorPos();
  // A count of 0, meaning none was given, finds once.
  const int times = std::max(1, search.options.count);
  std::optional<size_t> found;
  int hits = 0;
  for (; hits < times; ++hits) {
    const auto match = FindFrom(from, search);
    if (!match) break;
    found = match;
    // The next search starts beyond this match, so matches do not overlap: "aa" is found twice in
    // "aaaa".
    from = back ? *match : *match + search.find.size();
  }
  // When a count is not reached, the cursor still goes to the last match found before the error
  // shows.
  if (found) JumpTo(back ? *found : *found + search.find.size());
  if (hits < times) Error("Search string not found");
}

void Editor::StartReplace(const Search& search) {
  const SearchOptions& o = search.options;
  replace_ = ReplaceRun{};
  replace_.search = search;
  // A count wins; without one, the whole file means -1, no limit, and otherwise a single
  // replacement. Only positive values are counted down, so -1 never reaches the 0 that ends the
  // loop.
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
      // The run stops here with its state in replace_. ReplaceKey takes the answer and calls this
      // method again.
      return;
    }
    if (!ReplaceAt(*match)) return;
    // The keyboard is looked at after every 64 replacements, not after each one.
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
  // Room is checked before anything is erased, so a refused replacement leaves the text whole. The
  // sizes are those of the saved bytes, not of the characters.
  if (new_cost > old_cost && !Room(new_cost - old_cost)) return false;
  EraseAt(match, n);
  InsertAt(match, with);
  // The search goes on outside the new text, before it or after it. Replacing "a" with "aa"
  // therefore does not find its own result again.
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
    // A refused match is stepped over and still uses up one of the count.
    run.from = run.search.options.backwards ? run.match : run.match + run.search.find.size();
    if (run.remaining > 0) --run.remaining;
  }
  ContinueReplace();
}

void Editor::Error(std::string message) {
  error_ = std::move(message);
  state_ = State::kError;
}

}  // namespace scv::editor
