// The editing engine: a text of at most 65504 bytes in code page 437 and the state machine that edits it.
// It is fed key codes one at a time and gives out its text, cursor, block, markers, status row and the
// cells of its window; it never reads a key or touches the terminal itself, so that every command can be
// run from a list of keys. What a command needs of the world (files, the printer, whether a key waits)
// comes through EditorHooks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/gap_text.h"
#include "platform/cells.h"
#include "platform/printer.h"
#include "platform/terminal.h"

namespace scv::editor {

inline constexpr size_t kTextBufferSize = 65504;
// The longest line the engine keeps; a line that grows past it is broken with a line end.
inline constexpr int kLongestLine = 255;
// How many characters a document line holds: past them the status row's column warns.
inline constexpr int kDocumentColumns = 80;
// Below this many free bytes every change is followed by a warning.
inline constexpr size_t kLowSpace = 500;

// A stretch of the text that its file holds otherwise than its bytes would be written: a character the
// PC set lacks (shown by a near equivalent, by nothing or by kNoFormStandIn), a control byte of a UTF-8
// file, a line end unlike the file's others, a break the editor made in a line too long for it. While
// the `length` bytes at `pos` stand as they are, they are written as `bytes`; a change inside them
// drops it, and then they are written as they look.
struct KeptAside {
  size_t pos = 0;
  size_t length = 0;
  std::string bytes;
  friend bool operator==(const KeptAside&, const KeptAside&) = default;
};
using KeptList = std::vector<KeptAside>;  // in the order of the text

// What the editor shows for a character that has neither a PC form nor a near equivalent: the square.
inline constexpr char kNoFormStandIn = '\xFE';

struct BlockRead {
  // kNoPcForm: a UTF-8 file holds a character that code page 437 lacks, at `line` and `column`, and the
  // text it would go into cannot hold it.
  enum class Status { kOk, kNotFound, kTooLarge, kNoPcForm, kError };
  Status status = Status::kError;
  std::string text;          // code page 437, lines ending in '\n'
  int line = 0, column = 0;  // 1-based, counted as the document loader counts them
  KeptList kept;             // positions within `text`
};

enum class BlockWrite { kOk, kCannotCreate, kDiskFull };

// What a typed character that is not one of the set's above 127 becomes in the text: the bytes shown
// and, where the file writes them otherwise, the bytes it writes.
struct CharForm {
  std::string shown;
  std::optional<std::string> bytes;
};

// The engine's way to the world. A missing function makes its command fail gently: a file is not
// found or cannot be created, no key ever waits; without a printer, the printer is not ready.
struct EditorHooks {
  std::function<bool(const std::string& name)> file_exists;
  std::function<BlockRead(const std::string& name)> read_block;
  std::function<BlockWrite(const std::string& name, std::string_view text, const KeptList& kept)> write_block;
  // Nothing: the text cannot hold that character.
  std::function<std::optional<CharForm>(char32_t code_point)> char_form;
  platform::Printer* printer = nullptr;
  // True when a key is waiting: a long command stops ("*** INTERRUPTED").
  std::function<bool()> key_waiting;
  // Draw and present the window now, for a message shown while a command runs ("Printing").
  std::function<void()> show_now;
};

struct EditorColors {
  uint8_t text = platform::Attr(platform::kYellow, platform::kBlue);
  uint8_t block = platform::Attr(platform::kBlue, platform::kLightGray);
  uint8_t status = platform::Attr(platform::kBlack, platform::kCyan);
  uint8_t error = platform::Attr(platform::kYellow, platform::kRed);
  uint8_t key = platform::Attr(platform::kWhite, platform::kRed);  // Y and N in the replace question
};

struct EditorConfig {
  // The window on the screen, inclusive; its first row is the status row.
  int left = 1, top = 2, right = 80, bottom = 24;
  // The keys that end an editing pass; Feed reports the index of the one pressed.
  std::vector<int> exit_keys;
  size_t capacity = kTextBufferSize;
  std::string name;  // shown on the status row
  EditorColors colors{};
};

// The find options: U ignore case, W whole words, B backwards, G whole file, N replace without asking,
// a number: how many times.
struct SearchOptions {
  bool ignore_case = false;
  bool whole_words = false;
  bool backwards = false;
  bool whole_file = false;
  bool no_ask = false;
  int count = 0;  // 0: none given
};
SearchOptions ParseSearchOptions(std::string_view text);

// Letters, digits and the characters above 127 make words.
bool IsWordChar(char c);

class Editor {
 public:
  // Takes the buffer from the heap (bad_alloc when it is not there). The text starts empty.
  explicit Editor(EditorConfig config, EditorHooks hooks = {});

  // Replaces the whole text (lines end in '\n'; code page 437) and what its file holds otherwise (`kept`,
  // in order, within the text). Lines longer than kLongestLine are broken, the breaks kept aside so that
  // the file keeps its lines, and the message says so. False, with the text left empty, when it does not
  // fit.
  bool SetText(std::string_view text, KeptList kept = {});
  std::string Text() const { return text_.Str(); }
  const KeptList& kept() const { return kept_; }
  // The text as it goes to a file or the printer: lines end in CR LF.
  static std::string WithDosLineEnds(std::string_view text);

  // One key. Nothing while editing goes on; when the pass ends, the index of the exit key, or one of the
  // ends below. Keys that come while a message waits for Esc are held and handled after it. Between
  // platform::kKeyPasteBegin and kKeyPasteEnd keys are pasted text: put in as they stand, without
  // auto-indent, a line too long broken with one message at the end.
  std::optional<int> Feed(int key);
  static constexpr int kEndSaveAndLeave = -1;  // Ctrl-K D, Ctrl-K X
  static constexpr int kEndSave = -2;          // Ctrl-K S: save and go on
  static constexpr int kEndAbandon = -3;       // Ctrl-K Q: leave without saving (asked first if changed)

  // The window's cells: the status row, then the text.
  void Draw(platform::CellBuffer& cells) const;
  platform::CursorState Cursor() const;

  // How many bytes each character takes in the file (one each and two for a line end, CR LF, unless set),
  // and how many the file holds besides its text (a byte-order mark, what follows a Ctrl-Z). The text's
  // size is its size on disk, so a text that fits the buffer can always be saved and opened again. Set
  // before SetText.
  void set_file_bytes(const std::array<uint8_t, 256>& bytes, size_t fixed = 0);
  // On for a UTF-8 text: a control character put in with Ctrl-P is written as that byte, not its glyph.
  void set_literal_kept(bool on) { literal_kept_ = on; }

  // Whether the text has changed since SetText or the last MarkSaved.
  bool modified() const { return changes_ != saved_changes_; }
  void MarkSaved() { saved_changes_ = changes_; }

  // The name the status row shows.
  void set_name(std::string name) { config_.name = std::move(name); }
  // A notice shown on the status row in the name's place until the next key.
  void Notice(std::string text) { notice_ = std::move(text); }

  EditorHooks& hooks() { return hooks_; }
  const EditorConfig& config() const { return config_; }

  // The state, for the front-end and the tests. Lines and columns count from 1.
  int line() const { return static_cast<int>(text_.CountLineEnds(line_start_)) + 1; }
  int column() const { return col_ + 1; }
  size_t position() const { return CursorPos(); }
  int top_line() const { return static_cast<int>(text_.CountLineEnds(top_)) + 1; }
  int left_column() const { return left_ + 1; }
  bool insert_mode() const { return insert_; }
  bool indent_mode() const { return indent_; }
  size_t used() const { return used_; }
  size_t free_bytes() const { return config_.capacity - used_; }
  std::optional<size_t> block_begin() const { return block_begin_; }
  std::optional<size_t> block_end() const { return block_end_; }
  bool block_hidden() const { return block_hidden_; }
  // A block is there to work on when both ends are marked, the beginning before the end, and it is not
  // hidden.
  bool BlockShown() const { return block_begin_ && block_end_ && *block_begin_ < *block_end_ && !block_hidden_; }
  std::string BlockText() const;
  std::optional<size_t> marker(int n) const { return markers_[static_cast<size_t>(n)]; }
  // The status row as drawn, 80 characters wide at most.
  std::string StatusText() const;
  // The message on the status row that waits for Esc, if any (without ". Press <ESC>").
  const std::string& error() const { return error_; }
  bool waiting_for_escape() const { return state_ == State::kError; }

 private:
  enum class State { kEdit, kPrefixK, kPrefixQ, kLiteral, kPrompt, kError, kOverwrite, kReplace, kAbandon };
  enum class PromptKind { kFind, kReplaceFind, kReplaceWith, kFindOptions, kReplaceOptions, kWriteBlock, kReadBlock };
  struct Prompt {
    PromptKind kind = PromptKind::kFind;
    std::string label;
    std::string text;
    size_t cursor = 0;
    bool fresh = true;  // still the offered default: a typed character replaces it
    size_t max = 0;
  };
  struct Search {
    std::string find, with;
    SearchOptions options;
    bool replacing = false;
  };
  struct ReplaceRun {
    Search search;
    long remaining = 1;  // -1: no limit
    size_t from = 0;     // where the next match is looked for
    size_t match = 0;    // the match the question is about
    bool found_any = false;
    int since_check = 0;
  };

  // Keys by state.
  std::optional<int> EditKey(int key);
  void PrefixKKey(int key);
  std::optional<int> PrefixKCommand(int key);
  void PrefixQKey(int key);
  void LiteralKey(int key);
  void PromptKey(int key);
  void OverwriteKey(int key);
  std::optional<int> AbandonKey(int key);
  std::optional<int> FeedOne(int key);
  void ReplaceKey(int key);

  // The cursor: the start of its line and its column, which may lie past the end of the line.
  size_t LineLength() const { return text_.LineEnd(line_start_) - line_start_; }
  size_t CursorPos() const { return line_start_ + std::min<size_t>(static_cast<size_t>(col_), LineLength()); }
  void SetCursor(size_t pos);
  void RememberPosition() { previous_ = CursorPos(); }
  void JumpTo(size_t pos) {
    RememberPosition();
    SetCursor(pos);
  }
  void KeepCursorVisible();
  // The cursor's row in the text area, 0 for the first; negative above it.
  long CursorRow() const;
  int TextRows() const { return config_.bottom - config_.top; }
  int TextCols() const { return config_.right - config_.left + 1; }

  // Movement.
  void WordLeft();
  void WordRight();
  void ScrollUp();
  void ScrollDown();
  void PageUp();
  void PageDown();
  void TopOfScreen();
  void BottomOfScreen();

  // Changes, all through InsertAt and EraseAt, which keep the block, the markers and the other kept
  // positions in place and count the bytes used.
  size_t Cost(std::string_view bytes) const;
  size_t CostAt(size_t pos, size_t count) const;
  bool Room(size_t cost);
  // `carried`: what the inserted bytes keep aside, positions within them.
  void InsertAt(size_t pos, std::string_view bytes, const KeptList& carried = {});
  void EraseAt(size_t pos, size_t count);
  // What [pos, pos + count) keeps aside wholly within it, positions from pos.
  KeptList KeptIn(size_t pos, size_t count) const;
  // What a kept stretch adds to the size beyond its bytes as they look (less, for a control byte of a
  // UTF-8 text, whose glyph would take more).
  ptrdiff_t KeptExtra(const KeptAside& kept) const;
  // The size of bytes that keep `kept` aside; the size that erasing [pos, pos + count) gives back at
  // least.
  size_t Counted(std::string_view bytes, const KeptList& kept) const;
  size_t CountedAt(size_t pos, size_t count) const;
  // Remembers deleted text for Ctrl-U.
  void Deleted(size_t pos, size_t count);
  void AfterChange();
  // Breaks every line from the one holding `from` to the one holding `to` that is longer than
  // kLongestLine; `track` (a position at or after from) moves with the text.
  void BreakLongLines(size_t from, size_t to, size_t& track);
  // Spaces from the end of the cursor's line to its column, so that the cursor stands on real text.
  bool PadToCursor();

  void TypeChar(char c, const KeptList& carried = {});
  void PasteKey(int key);
  void TypeUnicode(char32_t code_point);
  void NewLine();
  void InsertLine();
  void DeleteChar();
  void DeleteLeft();
  void DeleteWord();
  void DeleteToLineEnd();
  void DeleteLine();
  void JoinNextLine();

  // Blocks.
  void CopyBlock();
  void MoveBlock();
  void DeleteBlock();
  void MarkWord();
  void ReadBlock(const std::string& name);
  std::string NoPcFormMessage(const std::string& name, int line, int column) const;
  void WriteBlock(const std::string& name);
  void PrintBlock();
  // Puts text in at the cursor, the blanks up to it first: where it went, or nothing when it has no
  // room.
  std::optional<size_t> InsertAtCursor(std::string_view text, const KeptList& carried);
  void InsertAsBlock(std::string_view text, const KeptList& carried = {});
  void RestoreDeleted();

  // Finding.
  void StartPrompt(PromptKind kind, std::string label, std::string initial, size_t max);
  void PromptDone();
  std::optional<size_t> FindFrom(size_t from, const Search& search);
  void RunFind(const Search& search);
  void StartReplace(const Search& search);
  void ContinueReplace();
  bool ReplaceAt(size_t match);

  void Error(std::string message);
  // Where the prompt's input starts on the status row, and how much of it is scrolled off on the left.
  size_t PromptStart() const;
  size_t PromptScroll() const;

  EditorConfig config_;
  EditorHooks hooks_;
  GapText text_;
  std::array<uint8_t, 256> costs_{};
  size_t fixed_ = 0;
  size_t used_ = 0;
  uint64_t changes_ = 0, saved_changes_ = 0;
  KeptList kept_;
  bool literal_kept_ = false;
  // The text last deleted by a line, word, end-of-line or block delete, for Ctrl-U.
  std::string deleted_;
  KeptList deleted_kept_;

  size_t line_start_ = 0;
  int col_ = 0;
  size_t top_ = 0;  // the start of the first line shown
  int left_ = 0;    // the first column shown
  bool insert_ = true;
  bool indent_ = true;

  std::optional<size_t> block_begin_, block_end_;
  bool block_hidden_ = false;
  std::array<std::optional<size_t>, 4> markers_{};
  std::optional<size_t> previous_;
  std::optional<std::pair<size_t, size_t>> highlight_;  // the match a replace question is about

  State state_ = State::kEdit;
  Prompt prompt_;
  Search pending_;              // what the prompts have collected so far
  std::optional<Search> last_;  // what Ctrl-Q L repeats
  std::string last_find_, last_with_, last_options_, last_file_;
  ReplaceRun replace_;
  std::string write_name_;  // the block file an overwrite question is about
  std::string error_;       // waits for Esc
  std::deque<int> held_;    // keys that came while it waited
  bool pasting_ = false;
  bool paste_broke_ = false;  // a pasted line was too long and broken
  bool paste_full_ = false;   // the paste found the buffer full: the rest of it goes
  bool paste_cr_ = false;     // the last pasted key was a CR: an LF after it ends no other line
  std::string notice_;        // shown until the next key
};

}  // namespace scv::editor
