/*
 * Drives the editor through Feed, as a keyboard would, and compares the text, cursor, status row
 * and drawn cells with what is expected. Most commands are rows in tables: a marked text is
 * parsed, set, the cursor is walked to its mark, the keys are fed, and the result is marked again
 * for comparison. Separate tests cover what the tables cannot show, such as errors, hooks, limits,
 * scrolling and drawing. Files and a printer are stood in for by FakeWorld, whose hooks must be
 * made before the editor they serve. A last long run feeds random keys and checks the editor's
 * invariants after each one.
 */
#include "editor/engine.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "testkit/scripted_printer.h"

namespace scv::editor {
namespace {

namespace k = platform;

// Works for capital letters only: 'A' gives 1 and 'K' gives 11.
constexpr int Ctrl(char letter) {
  return letter - 'A' + 1;
}
constexpr int kCtrlK = Ctrl('K'), kCtrlQ = Ctrl('Q');

void Append(std::vector<int>& keys, int key) {
  keys.push_back(key);
}
void Append(std::vector<int>& keys, const char* typed) {
  // The cast to unsigned char keeps a byte such as 0x82 at 130; where char is signed it would
  // otherwise become a negative key.
  for (const char* p = typed; *p; ++p) keys.push_back(k::HighCharKey(static_cast<unsigned char>(*p)));
}
// Keys and typed text in one list: Keys(kCtrlQ, "f", "word", k::kKeyEnter).
template <typename... Parts>
std::vector<int> Keys(Parts... parts) {
  // The fold over the comma appends the parts from left to right, so keys and typed text keep
  // their order. A char or an int is one key, and a string literal becomes one key for each byte.
  std::vector<int> keys;
  (Append(keys, parts), ...);
  return keys;
}

// Texts in the tables: '@' is the cursor, '_' a column past the end of its line the cursor stands on.
struct Parsed {
  std::string text;
  size_t cursor = 0;
  size_t past_end = 0;  // columns past the end of the line
};
// "ab__@" gives the text "ab", the cursor at 2 and two columns past the end. The marks are taken
// out of the text, so a real underscore cannot stand just before the cursor in a table. Each
// marked text needs an '@'.
Parsed ParseText(std::string_view marked) {
  Parsed p;
  const size_t at = marked.find('@');
  // Steps back over the underscores to the real end of the line.
  p.cursor = at;
  while (p.cursor > 0 && marked[p.cursor - 1] == '_') --p.cursor;
  p.past_end = at - p.cursor;
  p.text = std::string(marked.substr(0, p.cursor)) + std::string(marked.substr(at + 1));
  return p;
}

EditorConfig TestConfig(size_t capacity = kTextBufferSize) {
  EditorConfig config;
  // The order matters: Feed answers an exit key with its index in this list, so F1 gives 0 and F10
  // gives 9.
  config.exit_keys = {k::kKeyF1, k::kKeyF2, k::kKeyF3, k::kKeyF4, k::kKeyF5,
                      k::kKeyF6, k::kKeyF7, k::kKeyF8, k::kKeyF9, k::kKeyF10};
  // Tests of a full buffer pass a small capacity here; the others take the default.
  config.capacity = capacity;
  config.name = "TEST.TXT";
  return config;
}

// Puts the cursor where '@' stands by feeding movement keys, so that the tests go through the keys only.
void PlaceCursor(Editor& ed, const Parsed& p) {
  const std::string before = p.text.substr(0, p.cursor);
  const size_t lines = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  // The column counts from the last line end before the cursor, or from the start of the text when
  // there is none.
  const size_t col = p.cursor - (before.rfind('\n') == std::string::npos ? 0 : before.rfind('\n') + 1);
  // Starts from a known place, the beginning of the text, whatever the cursor did before.
  ed.Feed(k::kKeyCtrlPgUp);
  for (size_t i = 0; i < lines; ++i) ed.Feed(k::kKeyDown);
  // Right does not wrap to the next line but goes on past the end, so the same key reaches the
  // columns that '_' stands for.
  for (size_t i = 0; i < col + p.past_end; ++i) ed.Feed(k::kKeyRight);
}

// The reverse of ParseText, so that a result can be compared with a table's text. It joins two
// views of the cursor: position() is an offset within the text, while column() may lie past the
// end of the line.
std::string Marked(const Editor& ed) {
  std::string text = ed.Text();
  const size_t pos = ed.position();
  // The search starts one before the cursor, because a line end at the cursor closes the cursor's
  // own line and does not begin it. At position 0 the result is not used.
  const size_t line_start = text.rfind('\n', pos == 0 ? std::string::npos : pos - 1);
  const size_t start = (pos == 0 || line_start == std::string::npos) ? 0 : line_start + 1;
  const size_t real_col = pos - start;
  const size_t col = static_cast<size_t>(ed.column() - 1);
  // For "ab" with the cursor in column 5 the real column is 2 and the shown one 4, both from zero,
  // which gives "__@".
  std::string cursor = std::string(col > real_col ? col - real_col : 0, '_') + "@";
  return text.insert(pos, cursor);
}

// One row of a table. Both texts use the marks of ParseText, and the name becomes the part of the
// test's output that tells which row failed.
struct Case {
  const char* name;
  const char* before;
  std::vector<int> keys;
  const char* after;
};

// googletest prints a parameter with this operator; without it a failing row would show as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

// The tables share this one fixture and the single test body below, so a new command needs only a
// new row.
class EngineCommands : public ::testing::TestWithParam<Case> {};

TEST_P(EngineCommands, FromKeysToTextAndCursor) {
  const Case& c = GetParam();
  Editor ed(TestConfig());
  const Parsed p = ParseText(c.before);
  ASSERT_TRUE(ed.SetText(p.text));
  PlaceCursor(ed, p);
  // Checks the starting point first. If the movement keys are broken, the test stops here and the
  // command under test is not blamed.
  ASSERT_EQ(Marked(ed), c.before) << "placing the cursor";
  // No key in the tables may end the pass; commands that do so have tests of their own.
  for (int key : c.keys) EXPECT_FALSE(ed.Feed(key).has_value());
  EXPECT_EQ(Marked(ed), c.after);
  // A row also fails when its keys leave an error message standing, even if the text came out
  // right.
  EXPECT_FALSE(ed.waiting_for_escape()) << ed.error();
}

// Movement: every line of the movement page, with its edges.
INSTANTIATE_TEST_SUITE_P(
    Movement, EngineCommands,
    ::testing::Values(
        Case{"CharLeftCtrlS", "ab@c", Keys(Ctrl('S')), "a@bc"},
        Case{"CharLeftArrow", "ab@c", Keys(k::kKeyLeft), "a@bc"},
        Case{"CharLeftStopsAtColumnOne", "x\n@abc", Keys(k::kKeyLeft), "x\n@abc"},
        Case{"CharRightCtrlD", "a@bc", Keys(Ctrl('D')), "ab@c"},
        Case{"CharRightPastTheEnd", "ab@", Keys(k::kKeyRight, k::kKeyRight), "ab__@"},
        Case{"WordLeftCtrlA", "one two@", Keys(Ctrl('A')), "one @two"},
        Case{"WordLeftCtrlLeft", "one two th@ree", Keys(k::kKeyCtrlLeft, k::kKeyCtrlLeft), "one @two three"},
        Case{"WordLeftToPreviousLine", "one two\n@three", Keys(Ctrl('A')), "one @two\nthree"},
        Case{"WordLeftPunctuation", "end.  @x", Keys(Ctrl('A')), "end@.  x"},
        Case{"WordRightCtrlF", "@one two", Keys(Ctrl('F')), "one @two"},
        Case{"WordRightCtrlRight", "@one, two", Keys(k::kKeyCtrlRight, k::kKeyCtrlRight), "one, @two"},
        Case{"WordRightToLineEndThenNextLine", "one t@wo\n  three", Keys(Ctrl('F'), Ctrl('F')), "one two\n  @three"},
        Case{"WordRightAtTextEnd", "one@", Keys(Ctrl('F')), "one@"},
        Case{"LineUpCtrlE", "abc\nde@f", Keys(Ctrl('E')), "ab@c\ndef"},
        Case{"LineUpArrowKeepsTheColumn", "a\nabcd@", Keys(k::kKeyUp), "a___@\nabcd"},
        Case{"LineUpOnTheFirstLine", "ab@c", Keys(k::kKeyUp), "ab@c"},
        Case{"LineDownCtrlX", "a@bc\ndef", Keys(Ctrl('X')), "abc\nd@ef"},
        Case{"LineDownArrowOnTheLastLine", "abc\nd@ef", Keys(k::kKeyDown), "abc\nd@ef"},
        Case{"MouseMovesLikeTheArrows", "abc\nd@ef", Keys(k::kMouseUp, k::kMouseRight), "ab@c\ndef"},
        Case{"BeginningOfFileCtrlQR", "abc\nde@f", Keys(kCtrlQ, 'r'), "@abc\ndef"},
        Case{"BeginningOfFileCtrlPgUp", "abc\nde@f", Keys(k::kKeyCtrlPgUp), "@abc\ndef"},
        Case{"EndOfFileCtrlQC", "a@bc\ndef", Keys(kCtrlQ, 'C'), "abc\ndef@"},
        Case{"EndOfFileCtrlPgDn", "a@bc\ndef", Keys(k::kKeyCtrlPgDn), "abc\ndef@"},
        Case{"BeginningOfLineCtrlQS", "x\nab@c", Keys(kCtrlQ, Ctrl('S')), "x\n@abc"},
        Case{"BeginningOfLineHome", "x\nab@c", Keys(k::kKeyHome), "x\n@abc"},
        Case{"EndOfLineCtrlQD", "a@bc\nx", Keys(kCtrlQ, 'd'), "abc@\nx"},
        Case{"EndOfLineEnd", "abc__@\nx", Keys(k::kKeyEnd), "abc@\nx"},
        Case{"PreviousPositionCtrlQP", "a@bc\ndef", Keys(kCtrlQ, 'c', kCtrlQ, 'p'), "a@bc\ndef"},
        Case{"PreviousPositionTwiceGoesBack", "a@bc\ndef", Keys(kCtrlQ, 'c', kCtrlQ, 'p', kCtrlQ, 'p'), "abc\ndef@"},
        Case{"MarkerSetAndJump", "ab@c\ndef", Keys(kCtrlK, '2', k::kKeyCtrlPgDn, kCtrlQ, '2'), "ab@c\ndef"},
        Case{"MarkerMovesWithTheText", "ab@c", Keys(kCtrlK, '0', k::kKeyHome, "xy", kCtrlQ, '0'), "xyab@c"},
        Case{"UnsetMarkerDoesNothing", "ab@c", Keys(kCtrlQ, '3'), "ab@c"},
        Case{"PrefixTakesCtrlLetters", "ab@c\ndef", Keys(kCtrlQ, Ctrl('C')), "abc\ndef@"},
        Case{"UnknownSecondKeyCancels", "ab@c", Keys(kCtrlQ, 'z', 'x'), "abx@c"}));

// Editing: every line of the editing page.
INSTANTIATE_TEST_SUITE_P(
    Editing, EngineCommands,
    ::testing::Values(
        Case{"TypeInserts", "a@c", Keys("b"), "ab@c"},
        Case{"TypePastTheEndPads", "ab@", Keys(k::kKeyRight, k::kKeyRight, "x"), "ab  x@"},
        Case{"TypeCodePage437Byte", "a@", Keys(k::HighCharKey(130)), "a\x82@"},
        Case{"OverwriteCtrlV", "a@bc", Keys(Ctrl('V'), "XY"), "aXY@"},
        Case{"OverwriteIns", "a@bc", Keys(k::kKeyIns, "X", k::kKeyIns, "Y"), "aXY@c"},
        Case{"OverwritePastTheEndAppends", "ab@", Keys(Ctrl('V'), "cd"), "abcd@"},
        Case{"NewLineCtrlM", "ab@cd", Keys(Ctrl('M')), "ab\n@cd"},
        Case{"NewLineKeepsTheIndent", "  ab@cd", Keys(k::kKeyEnter), "  ab\n  @cd"},
        Case{"NewLineAtTheEndIndentsTheCursor", "    ab@", Keys(k::kKeyEnter, "x"), "    ab\n    x@"},
        Case{"NewLineWithoutIndent", "  ab@cd", Keys(kCtrlQ, 'i', k::kKeyEnter), "  ab\n@cd"},
        Case{"NewLineInsideTheIndent", "  @  ab", Keys(k::kKeyEnter), "  \n@  ab"},
        Case{"NewLinePastTheEndAddsNoSpaces", "ab@", Keys(k::kKeyRight, k::kKeyRight, kCtrlQ, 'I', k::kKeyEnter),
             "ab\n@"},
        Case{"InsertLineCtrlN", "ab@cd", Keys(Ctrl('N')), "ab@\ncd"},
        Case{"ControlCharacterCtrlP", "a@b", Keys(Ctrl('P'), Ctrl('A'), Ctrl('P'), k::kKeyEsc), "a\x01\x1b@b"},
        Case{"ControlCharacterLineEndRefused", "a@b", Keys(Ctrl('P'), Ctrl('J'), Ctrl('P'), Ctrl('Z')), "a@b"},
        Case{"ControlCharacterPrintable", "a@b", Keys(Ctrl('P'), "x"), "ax@b"},
        Case{"DeleteCharCtrlG", "a@bc", Keys(Ctrl('G')), "a@c"}, Case{"DeleteCharDel", "a@bc", Keys(k::kKeyDel), "a@c"},
        Case{"DeleteCharJoinsAtTheEnd", "ab@\ncd", Keys(k::kKeyDel), "ab@cd"},
        Case{"DeleteCharJoinsAtTheCursorColumn", "ab@\ncd", Keys(k::kKeyRight, k::kKeyRight, k::kKeyDel), "ab  @cd"},
        Case{"DeleteCharAtTheTextEnd", "ab@", Keys(k::kKeyDel), "ab@"},
        Case{"DeleteLeftCtrlH", "ab@c", Keys(Ctrl('H')), "a@c"},
        Case{"DeleteLeftBackspace127", "ab@c", Keys(k::kKeyDelChar), "a@c"},
        Case{"DeleteLeftJoinsLines", "ab\n@cd", Keys(k::kKeyBackspace), "ab@cd"},
        Case{"DeleteLeftAtTheTextStart", "@ab", Keys(k::kKeyBackspace), "@ab"},
        Case{"DeleteLeftPastTheEndOnlyMoves", "ab@", Keys(k::kKeyRight, k::kKeyRight, k::kKeyBackspace), "ab_@"},
        Case{"DeleteWordCtrlT", "one @two  three", Keys(Ctrl('T')), "one @three"},
        Case{"DeleteWordOnBlanks", "one@   two", Keys(Ctrl('T')), "one@two"},
        Case{"DeleteWordPunctuation", "a@, b", Keys(Ctrl('T')), "a@b"},
        Case{"DeleteWordAtTheLineEndJoins", "one@\ntwo", Keys(Ctrl('T')), "one@two"},
        Case{"DeleteToLineEndCtrlQY", "ab@cd\nef", Keys(kCtrlQ, 'y'), "ab@\nef"},
        Case{"DeleteLineCtrlY", "ab\nc@d\nef", Keys(Ctrl('Y')), "ab\n@ef"},
        Case{"DeleteTheLastLine", "ab\nc@d", Keys(Ctrl('Y')), "ab\n@"},
        Case{"DeleteTheOnlyLine", "c@d", Keys(Ctrl('Y')), "@"},
        Case{"TabInsertsBlanks", "ab@", Keys(k::kKeyTab, "x"), "ab      x@"},
        Case{"TabInOverwriteModeMoves", "@abcdefghij", Keys(k::kKeyIns, k::kKeyTab), "abcdefgh@ij"}));

// Blocks: every line of the block page that works inside the text.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EngineCommands,
    ::testing::Values(
        Case{"CopyBlock", "@one two\n", Keys(kCtrlK, 'b', Ctrl('F'), kCtrlK, 'k', k::kKeyCtrlPgDn, kCtrlK, 'c'),
             "one two\n@one "},
        Case{"MoveBlock", "@one two", Keys(kCtrlK, 'B', Ctrl('F'), kCtrlK, 'K', k::kKeyEnd, kCtrlK, 'v'), "two@one "},
        Case{"MoveBlockBackwards", "one @two", Keys(kCtrlK, 'B', k::kKeyEnd, kCtrlK, 'K', k::kKeyHome, kCtrlK, 'V'),
             "@twoone "},
        Case{"MoveBlockIntoItselfRefused", "@one two",
             Keys(kCtrlK, 'B', k::kKeyEnd, kCtrlK, 'K', k::kKeyLeft, kCtrlK, 'V'), "one tw@o"},
        Case{"DeleteBlock", "@one two", Keys(kCtrlK, 'B', Ctrl('F'), kCtrlK, 'K', kCtrlK, 'y'), "@two"},
        Case{"DeleteBlockBeforeTheCursor", "@one two",
             Keys(kCtrlK, 'B', Ctrl('F'), kCtrlK, 'K', k::kKeyEnd, kCtrlK, 'Y'), "two@"},
        Case{"HiddenBlockIsNotCopied", "@one", Keys(kCtrlK, 'B', k::kKeyEnd, kCtrlK, 'K', kCtrlK, 'h', kCtrlK, 'c'),
             "one@"},
        Case{"ShownAgainIsCopied", "@one",
             Keys(kCtrlK, 'B', k::kKeyEnd, kCtrlK, 'K', kCtrlK, 'H', kCtrlK, 'H', kCtrlK, 'C'), "one@one"},
        Case{"EmptyBlockDoesNothing", "on@e", Keys(kCtrlK, 'B', kCtrlK, 'K', kCtrlK, 'C', kCtrlK, 'Y'), "on@e"},
        Case{"EndBeforeBeginDoesNothing", "on@e", Keys(kCtrlK, 'K', k::kKeyRight, kCtrlK, 'B', kCtrlK, 'Y'), "one@"},
        Case{"TopOfBlockCtrlQB", "a@bcdef", Keys(kCtrlK, 'B', k::kKeyRight, kCtrlK, 'K', k::kKeyEnd, kCtrlQ, 'b'),
             "a@bcdef"},
        Case{"BottomOfBlockCtrlQK", "a@bcdef", Keys(kCtrlK, 'B', k::kKeyRight, kCtrlK, 'K', k::kKeyHome, kCtrlQ, 'k'),
             "ab@cdef"},
        Case{"MarkWordThenCopy", "one t@wo", Keys(kCtrlK, 't', k::kKeyHome, kCtrlK, 'c'), "@twoone two"},
        Case{"MarkWordJustAfterIt", "one two@ x", Keys(kCtrlK, 'T', k::kKeyHome, kCtrlK, 'C'), "@twoone two x"},
        Case{"MarkWordOnBlanksMarksNothing", "one @ two", Keys(kCtrlK, 'T', kCtrlK, 'C'), "one @ two"},
        Case{"CopyPastTheEndPads", "ab@", Keys(kCtrlK, 'T', k::kKeyRight, k::kKeyRight, kCtrlK, 'C'), "ab  @ab"},
        Case{
            "MoveFromPastTheEndOfALine", "ab@\ncd",
            Keys(kCtrlK, 'B', k::kKeyDown, k::kKeyEnd, kCtrlK, 'K', k::kKeyUp, k::kKeyRight, k::kKeyRight, kCtrlK, 'V'),
            "ab  @\ncd"}));

// Finding and replacing through the prompts.
INSTANTIATE_TEST_SUITE_P(
    Find, EngineCommands,
    ::testing::Values(
        Case{"Find", "@a cat, a cat", Keys(kCtrlQ, 'f', "cat", k::kKeyEnter, k::kKeyEnter), "a cat@, a cat"},
        Case{"FindNext", "@a cat, a cat", Keys(kCtrlQ, 'f', "cat", k::kKeyEnter, k::kKeyEnter, kCtrlQ, 'l'),
             "a cat, a cat@"},
        Case{"FindIgnoringCase", "@a Cat, a cat", Keys(kCtrlQ, 'F', "cAT", k::kKeyEnter, "u", k::kKeyEnter),
             "a Cat@, a cat"},
        Case{"FindWholeWords", "@concat cat", Keys(kCtrlQ, 'F', "cat", k::kKeyEnter, "w", k::kKeyEnter), "concat cat@"},
        Case{"FindBackwards", "cat cat @cat", Keys(kCtrlQ, 'F', "cat", k::kKeyEnter, "b", k::kKeyEnter),
             "cat @cat cat"},
        Case{"FindWholeFile", "cat @dog", Keys(kCtrlQ, 'F', "cat", k::kKeyEnter, "g", k::kKeyEnter), "cat@ dog"},
        Case{"FindCount", "@x x x x", Keys(kCtrlQ, 'F', "x", k::kKeyEnter, "3", k::kKeyEnter), "x x x@ x"},
        Case{"FindAcrossLines", "@ab\ncd\nxy", Keys(kCtrlQ, 'F', "xy", k::kKeyEnter, k::kKeyEnter), "ab\ncd\nxy@"},
        Case{"FindOffersTheLastText", "@cat cat",
             Keys(kCtrlQ, 'F', "cat", k::kKeyEnter, k::kKeyEnter, kCtrlQ, 'F', k::kKeyEnter, k::kKeyEnter), "cat cat@"},
        Case{"FindPromptEscCancels", "@cat", Keys(kCtrlQ, 'F', "cat", k::kKeyEsc), "@cat"},
        Case{"FindPromptEditing", "@abc",
             Keys(kCtrlQ, 'F', "xbx", k::kKeyBackspace, "c", k::kKeyHome, k::kKeyDel, "a", k::kKeyEnter, k::kKeyEnter),
             "abc@"},
        Case{"ReplaceAsking", "@cat cat cat",
             Keys(kCtrlQ, 'a', "cat", k::kKeyEnter, "dog", k::kKeyEnter, "g", k::kKeyEnter, 'y', 'n', 'Y'),
             "dog cat dog@"},
        Case{"ReplaceTakesOnlyYOrNOrEsc", "@cat cat",
             Keys(kCtrlQ, 'A', "cat", k::kKeyEnter, "dog", k::kKeyEnter, "g", k::kKeyEnter, 'x', k::kKeyEnter, 'y',
                  k::kKeyEsc),
             "dog @cat"},
        Case{"ReplaceWithoutAskingWholeFile", "cat @Cat cat",
             Keys(kCtrlQ, 'A', "cat", k::kKeyEnter, "dog", k::kKeyEnter, "gnu", k::kKeyEnter), "dog dog dog@"},
        Case{"ReplaceOnceFromTheCursor", "cat @cat cat",
             Keys(kCtrlQ, 'A', "cat", k::kKeyEnter, "x", k::kKeyEnter, "n", k::kKeyEnter), "cat x@ cat"},
        Case{"ReplaceCount", "@a a a a", Keys(kCtrlQ, 'A', "a", k::kKeyEnter, "bb", k::kKeyEnter, "2n", k::kKeyEnter),
             "bb bb@ a a"},
        Case{"ReplaceBackwards", "a a @a", Keys(kCtrlQ, 'A', "a", k::kKeyEnter, "b", k::kKeyEnter, "bn", k::kKeyEnter),
             "a @b a"},
        Case{"ReplaceWholeWords", "@cat concat cat",
             Keys(kCtrlQ, 'A', "cat", k::kKeyEnter, "x", k::kKeyEnter, "gnw", k::kKeyEnter), "x concat x@"},
        Case{"ReplaceWithNothing", "@a-b-c", Keys(kCtrlQ, 'A', "-", k::kKeyEnter, k::kKeyEnter, "gn", k::kKeyEnter),
             "ab@c"},
        Case{"FindNextRepeatsTheReplace", "@cat cat cat",
             Keys(kCtrlQ, 'A', "cat", k::kKeyEnter, "x", k::kKeyEnter, "n", k::kKeyEnter, kCtrlQ, 'L'), "x x@ cat"}));

// The keys that end a pass, and what does not.
TEST(EngineTest, ExitKeysAndCtrlKD) {
  Editor ed(TestConfig());
  const int fkeys[] = {k::kKeyF1, k::kKeyF2, k::kKeyF3, k::kKeyF4, k::kKeyF5,
                       k::kKeyF6, k::kKeyF7, k::kKeyF8, k::kKeyF9, k::kKeyF10};
  // Each exit key answers with its place in exit_keys, and the editor can be fed again afterwards.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ed.Feed(fkeys[i]), i);
  // The prefix alone gives no result; it is the second key that ends the pass, here with -1,
  // whether it comes as a plain letter or with Ctrl.
  EXPECT_FALSE(ed.Feed(kCtrlK).has_value());
  EXPECT_EQ(ed.Feed('d'), -1);
  EXPECT_FALSE(ed.Feed(kCtrlK).has_value());
  EXPECT_EQ(ed.Feed(Ctrl('D')), -1);
  // While a prompt is open an exit key is only a key.
  ed.Feed(kCtrlQ);
  ed.Feed('F');
  // F10 ended the pass above, but here the Find prompt takes it and ignores it.
  EXPECT_FALSE(ed.Feed(k::kKeyF10).has_value());
}

// Ctrl-U brings back the text last deleted by a line, word, end-of-line or block delete, at the cursor.
INSTANTIATE_TEST_SUITE_P(
    Restoring, EngineCommands,
    ::testing::Values(Case{"Line", "one\n@two\nthree", Keys(Ctrl('Y'), Ctrl('U')), "one\n@two\nthree"},
                      Case{"LineElsewhere", "@one\ntwo\n", Keys(Ctrl('Y'), k::kKeyDown, Ctrl('U')), "two\n@one\n"},
                      Case{"Word", "@one two", Keys(Ctrl('T'), Ctrl('U')), "@one two"},
                      Case{"ToLineEnd", "on@e two", Keys(kCtrlQ, 'Y', Ctrl('U')), "on@e two"},
                      Case{"Block", "a@bc", Keys(kCtrlK, 'B', k::kKeyRight, kCtrlK, 'K', kCtrlK, 'Y', Ctrl('U')),
                           "a@bc"},
                      Case{"TheLastDeletion", "@one two\nx", Keys(Ctrl('T'), Ctrl('Y'), Ctrl('U')), "@two\nx"},
                      Case{"NothingDeletedYet", "a@b", Keys(Ctrl('U')), "a@b"}));

// Pasted text goes in as it stands: no auto-indent, a tab as a tab, CR LF as one line end, even in
// overwrite mode.
INSTANTIATE_TEST_SUITE_P(
    Pasting, EngineCommands,
    ::testing::Values(Case{"KeepsItsIndentation", "  a@",
                           Keys(k::kKeyPasteBegin, k::kKeyEnter, "  b", k::kKeyEnter, '\n', "    c", k::kKeyTab, "d",
                                k::kKeyPasteEnd),
                           "  a\n  b\n    c\td@"},
                      Case{"InsertsInOverwriteMode", "@xy",
                           Keys(Ctrl('V'), k::kKeyPasteBegin, "ab", k::kKeyPasteEnd, Ctrl('V')), "ab@xy"},
                      Case{"TypingAfterwardsIndentsAgain", "  a@",
                           Keys(k::kKeyPasteBegin, "b", k::kKeyPasteEnd, k::kKeyEnter, "c"), "  ab\n  c@"},
                      Case{"ALostEndEndsThePaste", "  a@",
                           Keys(k::kKeyPasteBegin, "b", k::kKeyLeft, k::kKeyEnd, k::kKeyEnter, "c"), "  ab\n  c@"}));

// A long paste is broken at the longest line, said once when it ends; a burst of typing that grows a
// line too long loses nothing either: the keys after the message wait for Esc.
TEST(EngineTest, LongPastesAndBurstsLoseNothing) {
  // Three cases in one test: a paste longer than a line, typing that runs on after the message,
  // and a paste too big for the buffer.
  Editor ed(TestConfig());
  ASSERT_TRUE(ed.SetText(""));
  ed.Feed(k::kKeyPasteBegin);
  for (int i = 0; i < 400; ++i) ed.Feed('a' + i % 26);
  // The line is already over its limit, but the message waits for the end of the paste. An error
  // now would hold back the rest of the pasted keys.
  EXPECT_FALSE(ed.waiting_for_escape());
  ed.Feed(k::kKeyPasteEnd);
  EXPECT_EQ(ed.error(), "Line too long - CR inserted");
  std::string pasted;
  for (int i = 0; i < 400; ++i) pasted += static_cast<char>('a' + i % 26);
  // Only a line end was added after 255 characters; all 400 are still there in their order.
  EXPECT_EQ(ed.Text(), pasted.substr(0, 255) + "\n" + pasted.substr(255));
  ed.Feed(k::kKeyEsc);

  ASSERT_TRUE(ed.SetText(""));
  // The 256th x breaks the line and raises the message, so 44 keys are still waiting when the loop
  // ends.
  for (int i = 0; i < 300; ++i) ed.Feed('x');
  EXPECT_EQ(ed.error(), "Line too long - CR inserted");
  // Esc takes the message away and lets the waiting keys through. None of them ends the pass, so
  // there is no result.
  EXPECT_EQ(ed.Feed(k::kKeyEsc), std::nullopt);
  // The second line holds the x that caused the break and the 44 that waited, 45 in all, which
  // leaves the cursor in column 46.
  EXPECT_EQ(ed.Text(), std::string(255, 'x') + "\n" + std::string(45, 'x'));
  EXPECT_EQ(ed.column(), 46);

  // A paste that does not fit: what fits goes in, one message, and the keys after it wait for Esc.
  Editor small(TestConfig(10));
  ASSERT_TRUE(small.SetText(""));
  // Thirteen characters go to a buffer of ten. The Backspace comes after the message and must not
  // act yet.
  for (int key : Keys(k::kKeyPasteBegin, "0123456789abc", k::kKeyPasteEnd, k::kKeyBackspace)) small.Feed(key);
  EXPECT_EQ(small.error(), "ERROR: Out of space");
  EXPECT_EQ(small.Text(), "0123456789");
  small.Feed(k::kKeyEsc);
  // Esc lets the Backspace through, which takes the 9 away. The three characters that did not fit
  // do not come back.
  EXPECT_EQ(small.Text(), "012345678");
}

// The Ctrl-K ways out: Ctrl-K S saves and goes on, Ctrl-K X saves and leaves, Ctrl-K Q leaves, asking
// first when the text has changed since it was opened or saved.
TEST(EngineTest, SaveAndLeaveKeys) {
  Editor ed(TestConfig());
  ASSERT_TRUE(ed.SetText("one"));
  // The comma feeds both keys in order and keeps only the second result, the one that tells how
  // the pass ended.
  EXPECT_EQ((ed.Feed(kCtrlK), ed.Feed('s')), Editor::kEndSave);
  EXPECT_EQ((ed.Feed(kCtrlK), ed.Feed(Ctrl('X'))), Editor::kEndSaveAndLeave);
  EXPECT_EQ((ed.Feed(kCtrlK), ed.Feed('q')), Editor::kEndAbandon) << "nothing changed: no question";
  ed.Feed('x');
  // The text has changed, so the same keys now open a question and give no result until it is
  // answered.
  EXPECT_EQ((ed.Feed(kCtrlK), ed.Feed('Q')), std::nullopt);
  EXPECT_EQ(ed.StatusText().substr(0, 24), " Abandon changes (Y/N)? ");
  EXPECT_EQ(ed.Feed('z'), std::nullopt) << "only Y or N";
  EXPECT_EQ(ed.Feed('n'), std::nullopt);
  EXPECT_EQ(ed.Text(), "xone");
  // Y ends the pass but does not make the text count as saved. That takes the MarkSaved call
  // below, after which leaving asks nothing.
  EXPECT_EQ((ed.Feed(kCtrlK), ed.Feed('Q'), ed.Feed('Y')), Editor::kEndAbandon);
  ed.MarkSaved();
  EXPECT_EQ((ed.Feed(kCtrlK), ed.Feed('q')), Editor::kEndAbandon);
}

// A document line holds 80 characters: past them the status row's column shows in the warning colours.
TEST(EngineTest, TheColumnWarnsPastEighty) {
  Editor ed(TestConfig());
  ASSERT_TRUE(ed.SetText(std::string(90, 'a')));
  platform::CellBuffer cells;
  // 79 steps from column 1 reach column 80, the last one without a warning.
  for (int i = 0; i < 79; ++i) ed.Feed(k::kKeyRight);
  ed.Draw(cells);
  EXPECT_EQ(ed.StatusText().substr(14, 6), "Col 80");
  // The window starts at screen column 1, so the status row's offset 14, where "Col" begins, is
  // cell 15.
  EXPECT_EQ(cells.at(15, 2).attr, ed.config().colors.status);
  ed.Feed(k::kKeyRight);
  ed.Draw(cells);
  EXPECT_EQ(ed.StatusText().substr(14, 7), "Col 81 ");
  // "Col 81" is six characters, cells 15 to 20. The blank after it must keep the status colour.
  for (int col = 15; col <= 20; ++col) EXPECT_EQ(cells.at(col, 2).attr, ed.config().colors.error) << col;
  EXPECT_EQ(cells.at(21, 2).attr, ed.config().colors.status);
}

TEST(EngineTest, ModesAndTheStatusRow) {
  Editor ed(TestConfig());
  ASSERT_TRUE(ed.SetText("one\ntwo"));
  ed.Feed(k::kKeyDown);
  ed.Feed(k::kKeyEnd);
  // The row has fixed places: the line at 1, the column at 14, Insert at 24, Indent at 32, a
  // waiting prefix at 40 and the file name at 44.
  EXPECT_EQ(ed.StatusText().substr(0, 44), " Line 2       Col 4     Insert  Indent      ");
  EXPECT_EQ(ed.StatusText().substr(44, 8), "TEST.TXT");
  ed.Feed(Ctrl('V'));
  // The prefix is left open on purpose, to see its mark on the row. The 'I' fed below completes
  // it.
  ed.Feed(kCtrlQ);
  EXPECT_EQ(ed.StatusText().substr(0, 44), " Line 2       Col 4             Indent  ^Q  ");
  ed.Feed('I');
  EXPECT_FALSE(ed.indent_mode());
  EXPECT_FALSE(ed.insert_mode());
  // With both modes off and the prefix finished, everything between the column and the file name
  // is blank.
  EXPECT_EQ(ed.StatusText().substr(0, 40), " Line 2       Col 4" + std::string(21, ' '));
  // The cursor's shape shows the mode too: a block while typing overwrites, the normal one after
  // Ins brings inserting back.
  EXPECT_EQ(ed.Cursor().shape, platform::CursorShape::kBlock);
  ed.Feed(k::kKeyIns);
  EXPECT_EQ(ed.Cursor().shape, platform::CursorShape::kNormal);
  EXPECT_EQ(ed.StatusText().size(), 80u);
}

TEST(EngineTest, PromptsQuestionsAndErrorsOnTheStatusRow) {
  Editor ed(TestConfig());
  ASSERT_TRUE(ed.SetText("cat"));
  for (int key : Keys(kCtrlQ, 'A', "dog")) ed.Feed(key);
  EXPECT_EQ(ed.StatusText().substr(0, 10), " Find: dog");
  // The window's left column 1, the 7 places taken by " Find: " and the 3 letters typed give 11.
  // Row 2 is the status row.
  EXPECT_EQ(ed.Cursor().col, 11);
  EXPECT_EQ(ed.Cursor().row, 2);
  ed.Feed(k::kKeyEnter);
  EXPECT_EQ(ed.StatusText().substr(0, 15), " Replace with: ");
  // An empty replacement is an answer and leads on to the options, unlike an empty search text,
  // which would end the prompts.
  ed.Feed(k::kKeyEnter);
  EXPECT_EQ(ed.StatusText().substr(0, 10), " Options: ");
  // With no options the search runs from the cursor, and "cat" holds no "dog".
  ed.Feed(k::kKeyEnter);
  EXPECT_TRUE(ed.waiting_for_escape());
  EXPECT_EQ(ed.StatusText().substr(0, 38), " Search string not found. Press <ESC> ");
  // Only Esc (or the right button) takes the message away; keys that come meanwhile wait for it, an
  // exit key among them.
  for (int key : Keys("xy", k::kKeyEnter, k::kKeyF10)) EXPECT_FALSE(ed.Feed(key).has_value());
  EXPECT_TRUE(ed.waiting_for_escape());
  EXPECT_EQ(ed.Text(), "cat");
  // The right button does what Esc does. The waiting x, y and Enter are then carried out, and F10
  // last, so its result 9 comes back from this very call.
  EXPECT_EQ(ed.Feed(k::kMouseRightButton), 9);
  EXPECT_FALSE(ed.waiting_for_escape());
  // The cursor stood at the start, so the waiting keys went in before "cat".
  EXPECT_EQ(ed.Text(), "xy\ncat");

  for (int key : Keys(kCtrlQ, 'A', "a", k::kKeyEnter, "o", k::kKeyEnter, "g", k::kKeyEnter)) ed.Feed(key);
  EXPECT_EQ(ed.StatusText().substr(0, 17), " Replace (Y/N):  ");
  platform::CellBuffer cells;
  ed.Draw(cells);
  // Offsets 10 and 12 of the status row are cells 11 and 13. The slash between them keeps the
  // status colour.
  EXPECT_EQ(cells.at(11, 2).ch, 'Y');
  EXPECT_EQ(cells.at(11, 2).attr, ed.config().colors.key);
  EXPECT_EQ(cells.at(13, 2).ch, 'N');
  EXPECT_EQ(cells.at(13, 2).attr, ed.config().colors.key);
  EXPECT_EQ(cells.at(12, 2).attr, ed.config().colors.status);
  // The match the question is about is marked.
  EXPECT_EQ(cells.at(2, 4).attr, ed.config().colors.block);
  EXPECT_EQ(cells.at(1, 4).attr, ed.config().colors.text);
  ed.Feed('y');
  EXPECT_EQ(ed.Text(), "xy\ncot");
}

// The block files and the printer through the hooks.
struct FakeWorld {
  // Stands for the disk: a test puts files here to be read and looks here for what was written.
  std::map<std::string, std::string> files;
  testkit::ScriptedPrinter printer;
  // A test sets this to make the next writes fail in a chosen way.
  BlockWrite write_result = BlockWrite::kOk;
  bool read_error = false;
  // Counts the calls of show_now during which "Printing" was on the status row.
  int shown_printing = 0;

  // The hooks are needed to construct the editor, so the editor cannot be known yet. It is reached
  // through a reference to a pointer that the test fills in afterwards. The hooks also keep the
  // address of this object, so it has to outlive the editor and stay where it is.
  EditorHooks Hooks(Editor*& editor) {
    EditorHooks h;
    h.file_exists = [this](const std::string& name) { return files.contains(name); };
    h.read_block = [this](const std::string& name) {
      if (read_error) return BlockRead{BlockRead::Status::kError, {}, 0, 0, {}};
      auto it = files.find(name);
      // A missing file and a failed read are different answers, as the editor has a message for
      // each.
      if (it == files.end()) return BlockRead{BlockRead::Status::kNotFound, {}, 0, 0, {}};
      return BlockRead{BlockRead::Status::kOk, it->second, 0, 0, {}};
    };
    h.write_block = [this](const std::string& name, std::string_view text, const KeptList&) {
      // The file changes only on success, so a test can tell a refused write from one that went
      // through. The text is copied, because the view need not last beyond the call.
      if (write_result == BlockWrite::kOk) files[name] = std::string(text);
      return write_result;
    };
    h.printer = &printer;
    h.show_now = [this, &editor] {
      // The pointer may still be null, since not every test sets it.
      if (editor && editor->StatusText().find("Printing") != std::string::npos) ++shown_printing;
    };
    return h;
  }
};

// Drops the results of Feed; a test that cares whether the pass ended calls Feed itself.
void FeedAll(Editor& ed, const std::vector<int>& keys) {
  for (int key : keys) ed.Feed(key);
}

TEST(EngineTest, WriteBlockToFile) {
  FakeWorld world;
  // Filled in once the editor exists; the hooks read it only when they are called.
  Editor* self = nullptr;
  Editor ed(TestConfig(), world.Hooks(self));
  self = &ed;
  ASSERT_TRUE(ed.SetText("one\ntwo\nthree"));
  FeedAll(ed, Keys(kCtrlK, 'W'));
  EXPECT_EQ(ed.StatusText().substr(0, 5), " Line") << "no block: no prompt";
  FeedAll(ed, Keys(k::kKeyDown, kCtrlK, 'B', k::kKeyDown, kCtrlK, 'K', kCtrlK, 'W', "out.txt", k::kKeyEnter));
  EXPECT_EQ(world.files["out.txt"], "two\n");

  FeedAll(ed, Keys(kCtrlK, 'W', k::kKeyEnter));  // the name is offered again
  EXPECT_EQ(ed.StatusText().substr(0, 32), " Overwrite old out.txt (Y/N)?   ");
  // None of these keys answers the question, not even Esc, so it is still on the row.
  FeedAll(ed, Keys(k::kKeyEsc, k::kKeyEnter, 'q'));
  EXPECT_EQ(ed.StatusText().substr(0, 32), " Overwrite old out.txt (Y/N)?   ") << "only Y or N";
  // The stored content is changed by hand; otherwise the file would read the same whether or not
  // the answer N had stopped the write.
  world.files["out.txt"] = "old";
  ed.Feed('n');
  EXPECT_EQ(world.files["out.txt"], "old");
  // Enter accepts the name offered, and Y must now put the block over the changed content.
  FeedAll(ed, Keys(kCtrlK, 'W', k::kKeyEnter, 'Y'));
  EXPECT_EQ(world.files["out.txt"], "two\n");

  world.write_result = BlockWrite::kCannotCreate;
  // This name is not in the map, so no question comes between the prompt and the failing write.
  // Typing replaces the offered name.
  FeedAll(ed, Keys(kCtrlK, 'W', "/no/such/dir/x", k::kKeyEnter));
  EXPECT_EQ(ed.error(), "Unable to create /no/such/dir/x");
  ed.Feed(k::kKeyEsc);
  world.write_result = BlockWrite::kDiskFull;
  FeedAll(ed, Keys(kCtrlK, 'W', "full.txt", k::kKeyEnter));
  EXPECT_EQ(ed.error(), "Disk full");
  // Neither failed write has touched the text.
  EXPECT_EQ(ed.Text(), "one\ntwo\nthree");
}

TEST(EngineTest, ReadBlockFromFile) {
  FakeWorld world;
  Editor* self = nullptr;
  Editor ed(TestConfig(), world.Hooks(self));
  world.files["part.txt"] = "X\nY";
  ASSERT_TRUE(ed.SetText("ab"));
  // The cursor stands after the "a", so the file's two lines go in between the two letters.
  FeedAll(ed, Keys(k::kKeyRight, kCtrlK, 'R', "part.txt", k::kKeyEnter));
  EXPECT_EQ(ed.Text(), "aX\nYb");
  // What was read becomes the shown block, and the cursor stays in front of it at position 1.
  EXPECT_TRUE(ed.BlockShown());
  EXPECT_EQ(ed.BlockText(), "X\nY");
  EXPECT_EQ(ed.position(), 1u);
  // Both failures below must leave the text as the first read made it.
  FeedAll(ed, Keys(kCtrlK, 'R', "none.txt", k::kKeyEnter));
  EXPECT_EQ(ed.error(), "File none.txt not found");
  ed.Feed(k::kKeyEsc);
  world.read_error = true;
  FeedAll(ed, Keys(kCtrlK, 'R', "part.txt", k::kKeyEnter));
  EXPECT_EQ(ed.error(), "Error reading file part.txt");
  EXPECT_EQ(ed.Text(), "aX\nYb");
}

TEST(EngineTest, PrintBlock) {
  FakeWorld world;
  Editor* self = nullptr;
  Editor ed(TestConfig(), world.Hooks(self));
  self = &ed;
  ASSERT_TRUE(ed.SetText("one\ntwo\n"));
  FeedAll(ed, Keys(kCtrlK, 'P'));
  EXPECT_TRUE(world.printer.jobs().empty()) << "no block, nothing printed";
  // The block runs to the end of the text, so its last line has its line end.
  FeedAll(ed, Keys(kCtrlK, 'B', k::kKeyCtrlPgDn, kCtrlK, 'K', kCtrlK, 'P'));
  ASSERT_EQ(world.printer.jobs().size(), 1u);
  // On paper each line end becomes CR LF, and a form feed with its own CR LF closes the job.
  EXPECT_EQ(world.printer.jobs()[0], "one\r\ntwo\r\n\f\r\n");
  EXPECT_EQ(world.shown_printing, 1) << "\"Printing\" is on the status row while the block prints";
  // The note on the status row is gone once printing is over.
  EXPECT_EQ(ed.StatusText().find("Printing"), std::string::npos);
  // Moves the end of the block to before the "e" of "two". The unfinished line is still closed
  // with CR LF, so the form feed starts on a line of its own.
  FeedAll(ed, Keys(k::kKeyUp, k::kKeyEnd, k::kKeyLeft, kCtrlK, 'K', kCtrlK, 'P'));
  EXPECT_EQ(world.printer.jobs().back(), "one\r\ntw\r\n\f\r\n") << "a last line without its end";
  // The printer now gives up part of the way through, which must be told apart from one that is
  // not ready at the start.
  world.printer.fail_after = 3;
  FeedAll(ed, Keys(kCtrlK, 'P'));
  EXPECT_EQ(ed.error(), "Printer error - the printout is not complete");
  ed.Feed(k::kKeyEsc);
  world.printer.ready = false;
  FeedAll(ed, Keys(kCtrlK, 'P'));
  EXPECT_EQ(ed.error(), "Printer not ready");
  // The printer is still not ready, so the absence of a message shows that a hidden block never
  // gets as far as the printer.
  FeedAll(ed, Keys(k::kKeyEsc, kCtrlK, 'H', kCtrlK, 'P'));
  EXPECT_FALSE(ed.waiting_for_escape()) << "a hidden block is not printed";
}

TEST(EngineTest, LongReplaceStopsForAKey) {
  Editor ed(TestConfig());
  bool key = false;
  // Hooks can also be set on an editor that already exists. This one reads the local variable at
  // each call.
  ed.hooks().key_waiting = [&key] { return key; };
  std::string text;
  // 200 matches are far more than the 64 after which the editor first looks at the keyboard.
  for (int i = 0; i < 200; ++i) text += "a\n";
  ASSERT_TRUE(ed.SetText(text));
  // A key is waiting from the very beginning, yet the run goes on until its first look.
  key = true;
  FeedAll(ed, Keys(kCtrlQ, 'A', "a", k::kKeyEnter, "b", k::kKeyEnter, "gn", k::kKeyEnter));
  EXPECT_EQ(ed.error(), "*** INTERRUPTED");
  const std::string after = ed.Text();
  // Exactly 64 were replaced. The work done before the stop is kept and the rest of the text is
  // untouched.
  EXPECT_EQ(std::count(after.begin(), after.end(), 'b'), 64);
}

// The limits of the buffer: a full buffer, the warning below 500 free bytes, nothing lost.
TEST(EngineTest, FullBufferLosesNothing) {
  Editor ed(TestConfig(12));
  ASSERT_TRUE(ed.SetText("abcd\nefgh"));  // 4 + 2 + 4 bytes as saved
  EXPECT_EQ(ed.used(), 10u);
  // Two bytes were free and both are used. The z that follows is the first that does not fit.
  FeedAll(ed, Keys("xy"));
  EXPECT_EQ(ed.used(), 12u);
  ed.Feed('z');
  EXPECT_EQ(ed.error(), "ERROR: Out of space");
  EXPECT_EQ(ed.StatusText().substr(0, 34), " ERROR: Out of space. Press <ESC> ");
  // The refused z is missing and everything else is where it was.
  EXPECT_EQ(ed.Text(), "xyabcd\nefgh");
  ed.Feed(k::kKeyEsc);
  // Other ways to grow the text meet the same limit: a line end takes two bytes, and a tab puts in
  // blanks. The Esc after each clears the message for the next.
  for (int key : {k::kKeyEnter, Ctrl('N'), k::kKeyTab}) {
    ed.Feed(key);
    EXPECT_EQ(ed.error(), "ERROR: Out of space");
    ed.Feed(k::kKeyEsc);
  }
  // A copy that does not fit is refused whole.
  FeedAll(ed, Keys(kCtrlK, 'B', k::kKeyEnd, kCtrlK, 'K', kCtrlK, 'C'));
  // The block is the four characters after the cursor, and no part of the copy goes in.
  EXPECT_EQ(ed.error(), "ERROR: Out of space");
  EXPECT_EQ(ed.Text(), "xyabcd\nefgh");
  ed.Feed(k::kKeyEsc);
  // Room made by deleting is room again.
  FeedAll(ed, Keys(k::kKeyBackspace, "z"));
  EXPECT_FALSE(ed.waiting_for_escape());
  EXPECT_EQ(ed.Text(), "xyabcz\nefgh");
  // Too big to hold at all.
  EXPECT_FALSE(ed.SetText("abcdefghijklm"));
  EXPECT_EQ(ed.Text(), "");
}

TEST(EngineTest, WarningBelowFiveHundredBytes) {
  Editor ed(TestConfig(600));
  ASSERT_TRUE(ed.SetText(std::string(100, 'a')));
  // 100 of 600 bytes are used. Exactly 500 free is not yet below the limit, so there is no
  // warning.
  EXPECT_EQ(ed.StatusText().find("WARNING"), std::string::npos);
  ed.Feed('b');
  EXPECT_EQ(ed.StatusText().substr(44, 26), "WARNING: 499 byte(s) left ");
  // The warning is only a note in the file name's place; it does not stop typing as an error does.
  EXPECT_FALSE(ed.waiting_for_escape());
  ed.Feed(k::kKeyLeft);  // not a change: the file name comes back
  EXPECT_EQ(ed.StatusText().substr(44, 8), "TEST.TXT");
  // A line end counts as two bytes, so the number falls from 499 to 497.
  ed.Feed(k::kKeyEnter);
  EXPECT_EQ(ed.StatusText().substr(44, 25), "WARNING: 497 byte(s) left");
}

// Lines longer than the engine keeps are broken, whichever way they grow.
TEST(EngineTest, LineTooLongInsertsALineEnd) {
  Editor ed(TestConfig());
  // The line is exactly as long as a line may be, which is still accepted; the next character is
  // one too many.
  ASSERT_TRUE(ed.SetText(std::string(kLongestLine, 'a')));
  ed.Feed(k::kKeyEnd);
  ed.Feed('b');
  EXPECT_EQ(ed.Text(), std::string(kLongestLine, 'a') + "\nb");
  EXPECT_EQ(ed.error(), "Line too long - CR inserted");
  // The cursor goes with the character just typed to the new line and stands after it.
  EXPECT_EQ(ed.line(), 2);
  EXPECT_EQ(ed.column(), 2);
  ed.Feed(k::kKeyEsc);
  // Joining two lines.
  ASSERT_TRUE(ed.SetText(std::string(200, 'a') + "\n" + std::string(100, 'b')));
  ed.Feed(k::kKeyEnd);
  ed.Feed(k::kKeyDel);
  // The joined line would have 300 characters. It is cut after 255, so 55 of the second line stay
  // and 45 move down again.
  EXPECT_EQ(ed.Text(), std::string(200, 'a') + std::string(55, 'b') + "\n" + std::string(45, 'b'));
  EXPECT_EQ(ed.error(), "Line too long - CR inserted");
  // The cursor stays where the two lines met and does not follow the break.
  EXPECT_EQ(ed.column(), 201);
  // A text that holds one already.
  ASSERT_TRUE(ed.SetText(std::string(600, 'c')));
  EXPECT_EQ(ed.error(), "Line too long - CR inserted");
  // A text that arrives with a line of 600 is cut as often as needed: 255, 255 and 90.
  EXPECT_EQ(ed.Text(), std::string(255, 'c') + "\n" + std::string(255, 'c') + "\n" + std::string(90, 'c'));
  // The cursor never goes past the longest line.
  ASSERT_TRUE(ed.SetText(""));
  for (int i = 0; i < 300; ++i) ed.Feed(k::kKeyRight);
  // The cursor may stand one place after the longest line, so the highest column is kLongestLine +
  // 1.
  EXPECT_EQ(ed.column(), kLongestLine + 1);
}

TEST(EngineTest, EveryKeyOnAnEmptyText) {
  FakeWorld world;
  Editor* self = nullptr;
  Editor ed(TestConfig(), world.Hooks(self));
  ASSERT_TRUE(ed.SetText(""));
  std::vector<int> keys;
  // The control keys from Ctrl-A up, with Esc among them; the special keys are added below.
  for (int key = 1; key < 32; ++key) keys.push_back(key);
  for (int key : {k::kKeyLeft, k::kKeyRight, k::kKeyUp, k::kKeyDown, k::kKeyHome, k::kKeyEnd, k::kKeyPgUp, k::kKeyPgDn,
                  k::kKeyCtrlHome, k::kKeyCtrlEnd, k::kKeyCtrlPgUp, k::kKeyCtrlPgDn, k::kKeyCtrlLeft, k::kKeyCtrlRight,
                  k::kKeyDel, k::kKeyDelChar})
    keys.push_back(key);
  for (int prefix : {kCtrlK, kCtrlQ}) {
    for (int key : keys) {
      // Each pair of keys starts from an empty text, so nothing an earlier pair left can hide a
      // change.
      ASSERT_TRUE(ed.SetText(""));
      ed.Feed(prefix);
      ed.Feed(key);
      // A command may have opened a prompt or raised a message. The two Esc close it before the
      // next pair.
      ed.Feed(k::kKeyEsc);
      ed.Feed(k::kKeyEsc);
      EXPECT_EQ(ed.Text(), "") << prefix << " " << key;
    }
  }
  for (int key : keys) {
    ASSERT_TRUE(ed.SetText(""));
    // Left out are the keys that put something into the text and those that wait for a second key.
    if (key == kCtrlK || key == kCtrlQ || key == Ctrl('M') || key == Ctrl('J') || key == Ctrl('N') ||
        key == Ctrl('P') || key == k::kKeyTab)
      continue;
    ed.Feed(key);
    EXPECT_EQ(ed.Text(), "") << key;
    EXPECT_EQ(ed.line(), 1);
  }
}

// Scrolling and pages on a text longer than the window (22 text rows).
TEST(EngineTest, ScrollAndPages) {
  Editor ed(TestConfig());
  std::string text;
  // The last line has no line end, which makes exactly 60 lines and no empty one after them.
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + (i < 60 ? "\n" : "");
  ASSERT_TRUE(ed.SetText(text));
  ed.Feed(Ctrl('Z'));
  EXPECT_EQ(ed.top_line(), 2);
  EXPECT_EQ(ed.line(), 2) << "the cursor stays in the window";
  ed.Feed(Ctrl('W'));
  EXPECT_EQ(ed.top_line(), 1);
  EXPECT_EQ(ed.line(), 2);
  ed.Feed(Ctrl('W'));
  EXPECT_EQ(ed.top_line(), 1);
  ed.Feed(k::kKeyPgDn);
  // A page is one line less than the 22 rows: 2 + 21 is 23, and the top goes from 1 to 22.
  EXPECT_EQ(ed.line(), 23);
  EXPECT_EQ(ed.top_line(), 22);
  ed.Feed(Ctrl('C'));
  EXPECT_EQ(ed.line(), 44);
  EXPECT_EQ(ed.top_line(), 39) << "the last page is full";
  ed.Feed(Ctrl('C'));
  EXPECT_EQ(ed.line(), 60);
  ed.Feed(Ctrl('R'));
  // Up again by 21 lines, with the view moving as far as the cursor: 60 to 39 and 39 to 18.
  EXPECT_EQ(ed.line(), 39);
  EXPECT_EQ(ed.top_line(), 18);
  ed.Feed(k::kKeyPgUp);
  ed.Feed(k::kKeyPgUp);
  // The second page has only 17 lines to go and ends at the first line.
  EXPECT_EQ(ed.line(), 1);
  EXPECT_EQ(ed.top_line(), 1);
  // Top and bottom of the screen.
  ed.Feed(Ctrl('Z'));
  ed.Feed(Ctrl('Z'));
  ed.Feed(kCtrlQ);
  ed.Feed('x');
  EXPECT_EQ(ed.line(), 24);
  ed.Feed(kCtrlQ);
  ed.Feed('e');
  EXPECT_EQ(ed.line(), 3);
  ed.Feed(k::kKeyCtrlEnd);
  EXPECT_EQ(ed.line(), 24);
  ed.Feed(k::kKeyCtrlHome);
  EXPECT_EQ(ed.line(), 3);
  ed.Feed(Ctrl('E'));
  EXPECT_EQ(ed.top_line(), 2) << "the view follows the cursor up";
  // Scrolling down past the cursor takes it along.
  for (int i = 0; i < 100; ++i) ed.Feed(Ctrl('Z'));
  // There are more steps than lines. Scrolling ends when the last line stands at the top, with the
  // cursor on it.
  EXPECT_EQ(ed.top_line(), 60);
  EXPECT_EQ(ed.line(), 60);
}

// The window's cells: the status row, the text with its block, and columns scrolled in from the right.
TEST(EngineTest, DrawsTheWindow) {
  Editor ed(TestConfig());
  // The last line has 103 characters, more than the 80 columns, so its end is seen only after
  // scrolling to the right.
  ASSERT_TRUE(ed.SetText("first line\nsecond\n" + std::string(100, 'x') + "END"));
  FeedAll(ed, Keys(k::kKeyRight, kCtrlK, 'B', k::kKeyDown, kCtrlK, 'K'));
  platform::CellBuffer cells;
  ed.Draw(cells);
  const EditorColors& c = ed.config().colors;
  EXPECT_EQ(cells.RowText(2).substr(0, 20), " Line 2       Col 2 ");
  EXPECT_EQ(cells.at(1, 2).attr, c.status);
  EXPECT_EQ(cells.RowText(3), "first line" + std::string(70, ' '));
  EXPECT_EQ(cells.at(1, 3).attr, c.text);
  EXPECT_EQ(cells.at(2, 3).attr, c.block);
  // "first line" has ten characters, so column 10 is its last and still in the block. Column 11 is
  // beyond the text.
  EXPECT_EQ(cells.at(10, 3).attr, c.block);
  EXPECT_EQ(cells.at(11, 3).attr, c.text) << "the line end is not drawn";
  EXPECT_EQ(cells.at(1, 4).attr, c.block);
  EXPECT_EQ(cells.at(2, 4).attr, c.text);
  EXPECT_EQ(cells.RowText(5), std::string(80, 'x'));
  // The rows after the last line are blank and, as row 24 shows, in the text colour down to the
  // bottom.
  EXPECT_EQ(cells.RowText(6), std::string(80, ' '));
  EXPECT_EQ(cells.at(1, 24).attr, c.text);
  // The cursor is after the "s" of "second": column 2, in the second text row.
  EXPECT_EQ(ed.Cursor().col, 2);
  EXPECT_EQ(ed.Cursor().row, 4);
  ed.Feed(kCtrlK);
  ed.Feed('h');
  ed.Draw(cells);
  EXPECT_EQ(cells.at(2, 3).attr, c.text) << "a hidden block is drawn as text";
  // The end of the long line: the view scrolls to the right.
  FeedAll(ed, Keys(k::kKeyDown, k::kKeyEnd));
  ed.Draw(cells);
  // End puts the cursor at offset 103. To show it in the last of 80 columns the view starts at
  // offset 24, which is column 25 counted from 1.
  EXPECT_EQ(ed.left_column(), 25);
  // 24 of the 100 x are hidden, which leaves 76, then END and a blank for the cursor.
  EXPECT_EQ(cells.RowText(5), std::string(76, 'x') + "END ");
  EXPECT_EQ(cells.RowText(3), std::string(80, ' '));
  EXPECT_EQ(ed.Cursor().col, 80);
  // Going back to the first column brings the view back to the left edge.
  ed.Feed(k::kKeyHome);
  ed.Draw(cells);
  EXPECT_EQ(cells.RowText(3).substr(0, 10), "first line");
}

// A UTF-8 text counts its bytes as they will be written.
TEST(EngineTest, SizeCountsBytesAsWritten) {
  Editor ed(TestConfig(10));
  std::array<uint8_t, 256> bytes;
  // One byte for each character, apart from the two set below.
  bytes.fill(1);
  bytes[130] = 2;   // é
  bytes['\n'] = 2;  // CR LF
  // Set before the text, so that SetText already counts with these sizes.
  ed.set_file_bytes(bytes);
  ASSERT_TRUE(ed.SetText("\x82\x82\x82\n"));
  // Three characters of two bytes and a line end of two: 8, although the text in memory has only
  // four characters.
  EXPECT_EQ(ed.used(), 8u);
  ed.Feed(k::HighCharKey(130));
  EXPECT_EQ(ed.used(), 10u);
  ed.Feed('a');
  // All 10 bytes are used, so even a character of one byte is refused.
  EXPECT_EQ(ed.error(), "ERROR: Out of space");
  // Six characters would fit by their number, but they take 12 bytes when written.
  EXPECT_FALSE(ed.SetText("\x82\x82\x82\x82\x82\x82"));
}

// Keys at random on a text with every kind of line: whatever happens, the count of bytes, the block,
// the markers and the cursor stay within the text, and no line grows past the longest.
TEST(EngineTest, RandomKeysKeepTheStateSound) {
  FakeWorld world;
  // A short name, so that the random letters can type it at the prompt for reading a block.
  world.files["f"] = "pasted\ntext";
  Editor* self = nullptr;
  Editor ed(TestConfig(4000), world.Hooks(self));
  // The fixed seed gives the same keys on each run, so the step number in a failure can be reached
  // again.
  std::mt19937 rng(12345);
  std::string text;
  // A line takes at most 89 + 2 characters and 2 bytes for its end. Forty of them need no more
  // than 3720 bytes, so the text fits the 4000 whatever the lengths.
  for (int i = 0; i < 40; ++i)
    text += std::string(static_cast<size_t>(rng() % 90), static_cast<char>('a' + i % 26)) + " x\n";
  ASSERT_TRUE(ed.SetText(text));
  // The letters serve twice, as typed text and as second keys after Ctrl-K or Ctrl-Q. Esc is in
  // the list so that messages and prompts do not swallow the rest of the run.
  const std::vector<int> pool = {k::kKeyLeft,
                                 k::kKeyRight,
                                 k::kKeyUp,
                                 k::kKeyDown,
                                 k::kKeyPgDn,
                                 k::kKeyPgUp,
                                 k::kKeyHome,
                                 k::kKeyEnd,
                                 k::kKeyEnter,
                                 k::kKeyDel,
                                 k::kKeyBackspace,
                                 k::kKeyEsc,
                                 kCtrlK,
                                 kCtrlQ,
                                 Ctrl('T'),
                                 Ctrl('Y'),
                                 Ctrl('N'),
                                 Ctrl('V'),
                                 Ctrl('W'),
                                 Ctrl('Z'),
                                 Ctrl('A'),
                                 Ctrl('F'),
                                 'a',
                                 ' ',
                                 'b',
                                 'c',
                                 'k',
                                 'v',
                                 'y',
                                 'h',
                                 'r',
                                 'f',
                                 'A',
                                 'l',
                                 '0',
                                 '1',
                                 'B',
                                 'K',
                                 'C',
                                 'V',
                                 'Y',
                                 'T',
                                 'P',
                                 'g',
                                 'n',
                                 k::kKeyTab,
                                 Ctrl('P')};
  for (int step = 0; step < 20000; ++step) {
    ed.Feed(pool[rng() % pool.size()]);
    const std::string now = ed.Text();
    // Counts the bytes and the longest line afresh from the text, to compare with the total that
    // the editor keeps for itself.
    size_t bytes = 0, run = 0, longest = 0;
    for (char c : now) {
      // A line end counts as two, as it does in used().
      bytes += c == '\n' ? 2 : 1;
      run = c == '\n' ? 0 : run + 1;
      longest = std::max(longest, run);
    }
    // A command that changes the text but not its count would show here at once, and not only when
    // the buffer is full.
    ASSERT_EQ(ed.used(), bytes) << "step " << step;
    ASSERT_LE(ed.used(), 4000u);
    ASSERT_LE(longest, static_cast<size_t>(kLongestLine)) << "step " << step;
    // The cursor may stand at the very end, so the size itself is allowed; the same goes for the
    // marks below.
    ASSERT_LE(ed.position(), now.size());
    for (auto end : {ed.block_begin(), ed.block_end(), ed.marker(0), ed.marker(1)}) {
      // A mark that was never set, or that is gone, has no position to check.
      if (end) {
        ASSERT_LE(*end, now.size());
      }
    }
    // In each state, with a prompt or message open or not, the cursor must be inside the window:
    // columns 1 to 80, rows 2 to 24, where row 2 is the status row.
    const auto cursor = ed.Cursor();
    ASSERT_GE(cursor.col, 1);
    ASSERT_LE(cursor.col, 80);
    ASSERT_GE(cursor.row, 2);
    ASSERT_LE(cursor.row, 24);
  }
}

TEST(SearchOptionsTest, LettersAndACount) {
  // Letters count in either case and blanks between them do not matter. The digits together make
  // one number.
  const SearchOptions o = ParseSearchOptions("u w B g N 12");
  EXPECT_TRUE(o.ignore_case && o.whole_words && o.backwards && o.whole_file && o.no_ask);
  EXPECT_EQ(o.count, 12);
  // Letters without a meaning are passed over without an error.
  const SearchOptions none = ParseSearchOptions("xyz");
  EXPECT_FALSE(none.ignore_case || none.whole_words || none.backwards || none.whole_file || none.no_ask);
  // 0 stands for no count given. RunFind then looks once, and StartReplace decides by the
  // whole-file option.
  EXPECT_EQ(none.count, 0);
}

}  // namespace
}  // namespace scv::editor
