/*
 * Checks with GoogleTest that bytes fed to a KeyDecoder come out as the expected key codes. The
 * table cases run through Decode, which takes a fresh decoder, feeds the whole string at once and
 * forces the timeout if something still waits. The separate tests keep one decoder over several
 * Feed calls, because they examine what carries over between them: a partial sequence, the pointer
 * position, the screen origin. Drain empties the queue, so a later expectation sees only keys
 * decoded since the previous one, and the order of steps within such a test matters.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace scv::platform {
namespace {

std::vector<int> Drain(KeyDecoder& d) {
  // The loop tests whether Next holds a value, not the value itself, so a key code of 0 would not
  // end it early.
  std::vector<int> keys;
  while (auto k = d.Next()) keys.push_back(*k);
  return keys;
}

// Feeds the bytes, then lets the escape wait run out, as a terminal would after the last byte.
std::vector<int> Decode(const std::string& bytes) {
  KeyDecoder d;
  d.Feed(bytes);
  if (d.Waiting()) d.Timeout();
  return Drain(d);
}

// The bytes are built from a plain string literal, which ends at its first zero byte, so a case
// that needs a NUL must construct its string with an explicit length.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

class DecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeTable, GivesTheKeyCodes) {
  const Case& c = GetParam();
  EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

// A hex escape takes in every hex digit after it, so a letter from a to f that follows one needs a
// literal of its own: "\xac" "b" is two bytes, while "\xacb" would be a single escape out of
// range.
const Case kCases[] = {
    {"plain text", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
    {"control keys", "\t\x01\x0b", {kKeyTab, 1, 11}},
    {"backspace as DEL and as BS", "\x7f\x08", {kKeyBackspace, kKeyBackspace}},
    {"enter as CR and LF", "\r\n", {kKeyEnter, kKeyEnter}},
    {"F1-F4 SS3", "\eOP\eOQ\eOR\eOS", {kKeyF1, kKeyF2, kKeyF3, kKeyF4}},
    {"F1-F5 CSI ~", "\e[11~\e[12~\e[13~\e[14~\e[15~", {kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyF5}},
    {"F6-F10 CSI ~", "\e[17~\e[18~\e[19~\e[20~\e[21~", {kKeyF6, kKeyF7, kKeyF8, kKeyF9, kKeyF10}},
    {"F11 and F12 have no code", "\e[23~\e[24~x", {'x'}},
    {"Linux console F1 F5", "\e[[A\e[[E", {kKeyF1, kKeyF5}},
    {"arrows CSI", "\e[A\e[B\e[C\e[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"arrows SS3", "\eOA\eOB\eOC\eOD", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"home end CSI letters", "\e[H\e[F\eOH\eOF", {kKeyHome, kKeyEnd, kKeyHome, kKeyEnd}},
    {"editing block CSI ~",
     "\e[1~\e[2~\e[3~\e[4~\e[5~\e[6~\e[7~\e[8~",
     {kKeyHome, kKeyIns, kKeyDel, kKeyEnd, kKeyPgUp, kKeyPgDn, kKeyHome, kKeyEnd}},
    {"shift tab", "\e[Z", {kKeyShiftTab}},
    {"ctrl arrows", "\e[1;5A\e[1;5B\e[1;5C\e[1;5D", {kKeyCtrlUp, kKeyCtrlDown, kKeyCtrlRight, kKeyCtrlLeft}},
    {"ctrl home end pgup pgdn",
     "\e[1;5H\e[1;5F\e[5;5~\e[6;5~",
     {kKeyCtrlHome, kKeyCtrlEnd, kKeyCtrlPgUp, kKeyCtrlPgDn}},
    {"shift arrow is the arrow", "\e[1;2A", {kKeyUp}},
    {"alt arrow has no code", "\e[1;3Ax", {'x'}},
    {"modified F key has no code", "\e[1;2P\e[15;5~x", {'x'}},
    {"alt letters", "\ep\eD\eq", {AltKey('P'), AltKey('D'), AltKey('Q')}},
    {"esc then digit", "\e1", {kKeyEsc, '1'}},
    {"double esc", "\e\e", {kKeyEsc, kKeyEsc}},
    {"lone esc after the wait", "\e", {kKeyEsc}},
    {"esc O waits, then is Alt-O", "\eO", {AltKey('O')}},
    {"esc [ waits, then esc and [", "\e[", {kKeyEsc, '['}},
    {"unfinished sequence dropped", "\e[1;5", {}},
    {"unknown CSI dropped", "\e[99~\e[?1;2cx", {'x'}},
    {"broken CSI keeps what follows", "\e[1\x01", {1}},
    {"keypad application mode", "\eOp\eOy\eOM\eOk", {'0', '9', kKeyEnter, '+'}},
    {"utf8 to cp437", "\xc3\xa9\xe2\x96\x91\xc3\x87", {HighCharKey(130), HighCharKey(176), HighCharKey(128)}},
    {"utf8 without a cp437 form as its code point",
     "a\xe2\x82\xac"
     "b",
     {'a', kKeyUnicode + 0x20AC, 'b'}},
    {"glyph of a control code as its code point, never the control key",
     "\xe2\x86\x90\xe2\x98\xba"
     "c",
     {kKeyUnicode + 0x2190, kKeyUnicode + 0x263A, 'c'}},
    {"bracketed paste, its LF told from CR",
     "\e[200~a\r\nb\e[201~\n",
     {kKeyPasteBegin, 'a', kKeyEnter, '\n', 'b', kKeyPasteEnd, kKeyEnter}},
    {"invalid utf8 dropped",
     "\xff\x80\xc3"
     "d",
     {'d'}},
    {"truncated utf8 at the end dropped", "e\xe2\x96", {'e'}},
    {"sgr left and right press", "\e[<0;10;5M\e[<0;10;5m\e[<2;10;5M", {kMouseLeftButton, kMouseRightButton}},
    {"sgr middle and release ignored", "\e[<1;3;3M\e[<2;3;3m", {}},
    {"sgr wheel as movement", "\e[<64;3;3M\e[<65;3;3M", {kMouseUp, kMouseDown}},
    {"sgr buttons 8 to 11 are no click", "\e[<128;3;3M\e[<129;3;3M\e[<130;3;3M\e[<131;3;3M\e[<130;3;3m", {}},
    {"x10 buttons 8 to 11 are no click", "\e[M\xa0!!\e[M\xa2!!", {}},
    {"x10 press and release", "\e[M !!\e[M#!!\e[M\"!!", {kMouseLeftButton, kMouseRightButton}},
};

// Test logs name a case by its name, not by the bytes of the record.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(KeyDecoder, DecodeTable, ::testing::ValuesIn(kCases), [](const auto& info) {
  // GoogleTest wants parameter names unique and without spaces or punctuation, so "F1-F4 SS3"
  // becomes F1_F4_SS3. Two case names that differ only in punctuation would collide.
  std::string n;
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeWhole) {
  const std::string streams[] = {"\e[1;5A", "\eOP", "\e[<0;12;7M", "\e[M !!", "\xe2\x96\x91", "\e[15~"};
  // Paired with streams by index; a stream added above needs its key at the same place here.
  const int expected[] = {kKeyCtrlUp, kKeyF1, kMouseLeftButton, kMouseLeftButton, HighCharKey(176), kKeyF5};
  for (size_t s = 0; s < std::size(streams); ++s) {
    // The cut runs from 1 to size - 1, so neither part is empty and the first part is always an
    // unfinished sequence.
    for (size_t cut = 1; cut < streams[s].size(); ++cut) {
      KeyDecoder d;
      d.Feed(streams[s].substr(0, cut));
      EXPECT_TRUE(d.Waiting()) << s << " cut " << cut;
      EXPECT_FALSE(d.HasKey());
      d.Feed(streams[s].substr(cut));
      EXPECT_FALSE(d.Waiting());
      EXPECT_EQ(Drain(d), std::vector<int>{expected[s]}) << s << " cut " << cut;
    }
  }
}

TEST(KeyDecoder, EscWaitsOnlyUntilTheTimeout) {
  KeyDecoder d;
  d.Feed("\e");
  EXPECT_TRUE(d.Waiting());
  EXPECT_FALSE(d.Next());
  d.Timeout();
  EXPECT_FALSE(d.Waiting());
  EXPECT_EQ(Drain(d), std::vector<int>{kKeyEsc});
  // A timeout with nothing waiting changes nothing.
  d.Timeout();
  EXPECT_FALSE(d.HasKey());
  // The next sequence is decoded afresh.
  d.Feed("\e[B");
  EXPECT_EQ(Drain(d), std::vector<int>{kKeyDown});
}

TEST(KeyDecoder, EndlessSequenceIsDroppedAndDecodingGoesOn) {
  KeyDecoder d;
  // These 202 bytes exceed the decoder's limit of 64 for an unfinished sequence, so the whole
  // buffer goes, Esc included.
  d.Feed("\e[" + std::string(200, '1'));
  EXPECT_FALSE(d.Waiting());
  d.Feed("~x");
  // With the start of the sequence gone, the tilde is an ordinary character; had it still been
  // pending, the tilde would have ended it and given no key.
  EXPECT_EQ(Drain(d), (std::vector<int>{'~', 'x'}));
}

TEST(KeyDecoder, ClearDropsKeysAndPartialSequence) {
  KeyDecoder d;
  // The two letters are already queued while the rest stays pending, so Clear has both kinds of
  // state to drop. If the prefix survived, the "5A" fed later would complete it to Ctrl-Up.
  d.Feed("ab\e[1;");
  d.Clear();
  EXPECT_FALSE(d.Waiting());
  EXPECT_FALSE(d.HasKey());
  d.Feed("5A");
  EXPECT_EQ(Drain(d), (std::vector<int>{'5', 'A'}));
}

TEST(KeyDecoder, MotionGivesOneMovePerCellVerticalFirst) {
  KeyDecoder d;
  // Button 35 is the motion bit 32 plus 3, no button held.
  d.Feed("\e[<35;10;10M");  // the first report only sets the position
  EXPECT_FALSE(d.HasKey());
  d.Feed("\e[<35;12;9M");
  // From column 10, row 10 to column 12, row 9 is one row up and two columns right; the row's
  // moves come out first.
  EXPECT_EQ(Drain(d), (std::vector<int>{kMouseUp, kMouseRight, kMouseRight}));
  d.Feed("\e[<35;11;11M");
  EXPECT_EQ(Drain(d), (std::vector<int>{kMouseDown, kMouseDown, kMouseLeft}));
  // Dragging with a button held is motion too.
  d.Feed("\e[<32;11;12M");
  // Button 32 is the motion bit with button 0, so no click is emitted, only the step from row 11
  // to 12.
  EXPECT_EQ(Drain(d), (std::vector<int>{kMouseDown}));
}

TEST(KeyDecoder, MotionIsBoundedAndFollowsClicks) {
  KeyDecoder d;
  d.Feed("\e[<35;1;1M\e[<35;80;1M");
  // The pointer jumps 79 columns but gives only 8 codes. The parentheses matter: they mean a count
  // and a value, where braces would make a list of two keys.
  EXPECT_EQ(Drain(d), std::vector<int>(KeyDecoder::kMaxMovesPerAxis, kMouseRight));
  // A click moves the known position without movement codes of its own.
  d.Feed("\e[<0;5;5M");
  EXPECT_EQ(Drain(d), std::vector<int>{kMouseLeftButton});
  d.Feed("\e[<35;5;4M");
  // One step up from the click at row 5. Measured from the earlier position at column 80, row 1,
  // this report would give three moves down and eight left.
  EXPECT_EQ(Drain(d), std::vector<int>{kMouseUp});
  // X10 motion: button 3 + 32 (no button), the coordinates + 32.
  d.Feed(std::string("\e[M") + char(32 + 35) + char(32 + 6) + char(32 + 4));
  EXPECT_EQ(Drain(d), std::vector<int>{kMouseRight});
  d.ForgetPointer();
  d.Feed("\e[<35;40;20M");
  // The jump from column 6, row 4 is silent because a forgotten position leaves nothing to measure
  // from.
  EXPECT_FALSE(d.HasKey());
}

// The screen in the middle of a larger terminal: reports count from its corner, and a pointer beside it
// stands on its nearest edge.
TEST(KeyDecoder, ReportsAreTakenRelativeToTheScreen) {
  KeyDecoder d;
  d.SetScreenOrigin(10, 3);
  d.Feed("\e[<35;15;8M\e[<35;16;7M");
  // Less the origin, the reports are column 5, row 5 and then column 6, row 4.
  EXPECT_EQ(Drain(d), (std::vector<int>{kMouseUp, kMouseRight}));
  d.Feed("\e[<35;3;7M");  // left of the screen: column 1 of it
  // Column 3 - 10 is -7, held at 1, so the pointer goes from column 6 to 1 in five steps.
  EXPECT_EQ(Drain(d), std::vector<int>(5, kMouseLeft));
  d.Feed("\e[<35;1;7M\e[<35;1;40M");  // further left, then below the screen: its last row
  // The first report stays at column 1 and adds nothing. The second has row 40 - 3 = 37, held at
  // 25, which is 21 rows below row 4 and so capped at 8 codes.
  EXPECT_EQ(Drain(d), std::vector<int>(KeyDecoder::kMaxMovesPerAxis, kMouseDown));
}

}  // namespace
}  // namespace scv::platform
