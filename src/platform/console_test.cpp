/*
 * Drives the console with scripted keys and virtual time to check when it draws, how long it waits
 * and what becomes of a peeked key. Key codes and the byte layout of the cell buffer are checked
 * alongside.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "testkit/screen.h"

namespace scv::platform {
namespace {

TEST(ConsoleTest, PresentsBeforeEveryWaitAndRecordsTheScreen) {
  testkit::ScriptedScreen s;
  auto& [clock, services, term, con] = s;
  term.Keys({'a', kKeyF1});
  con.screen().at(3, 2) = {'X', Attr(kYellow, kBlue)};
  EXPECT_EQ(con.ReadKey(), 'a');
  EXPECT_EQ(term.shown().at(3, 2).ch, 'X');
  con.screen().at(3, 2).ch = 'Y';
  EXPECT_EQ(con.ReadKey(), kKeyF1);
  ASSERT_EQ(term.at_reads().size(), 2u);
  EXPECT_EQ(term.at_reads()[0].at(3, 2).ch, 'X');
  EXPECT_EQ(term.at_reads()[1].at(3, 2).ch, 'Y');
  // Both scripted keys are used up, so an unlimited read throws instead of hanging the test.
  EXPECT_THROW(con.ReadKey(), testkit::ScriptExhausted);
}

TEST(ConsoleTest, TimedReadsRunOnVirtualTime) {
  testkit::ScriptedScreen s;
  auto& [clock, services, term, con] = s;
  term.Pause(300);
  term.Keys({'k'});
  uint64_t start = clock.NowMs();
  // The key lies 300 ms away: this read uses up 100, the KeyPressed look takes no time, and the
  // next read returns after the remaining 200, well short of its 1000 limit.
  EXPECT_FALSE(con.ReadKeyFor(100).has_value());
  EXPECT_EQ(clock.NowMs() - start, 100u);
  EXPECT_FALSE(con.KeyPressed());  // still inside the pause
  EXPECT_EQ(con.ReadKeyFor(1000), std::optional<int>('k'));
  EXPECT_EQ(clock.NowMs() - start, 300u);
  // An empty script only runs the clock on.
  EXPECT_FALSE(con.ReadKeyFor(50).has_value());
  EXPECT_EQ(clock.NowMs() - start, 350u);
}

TEST(ConsoleTest, KeyPressedKeepsTheKeyAndFlushDropsIt) {
  testkit::ScriptedScreen s;
  auto& [clock, services, term, con] = s;
  term.Keys({'x', 'y'});
  EXPECT_TRUE(con.KeyPressed());
  EXPECT_EQ(con.ReadKey(), 'x');
  // This moves 'y' from the script into the console's own buffer, so flushing the terminal alone
  // would leave it behind.
  EXPECT_TRUE(con.KeyPressed());
  con.FlushKeys();
  EXPECT_EQ(term.flushes(), 1);
  EXPECT_FALSE(con.KeyPressed());  // the peeked 'y' went with the flush
}

TEST(KeysTest, CodesOfTheKeyTable) {
  EXPECT_EQ(AltKey('P'), 153);
  // Lower case gives the same code as the capital would.
  EXPECT_EQ(AltKey('d'), 160);
  EXPECT_EQ(AltKey('Q'), 144);
  EXPECT_EQ(AltKey('M'), 178);
  EXPECT_EQ(AltKey('1'), 0);
  EXPECT_TRUE(IsCharKey('a'));
  EXPECT_FALSE(IsCharKey(kKeyEnter));
  EXPECT_FALSE(IsCharKey(kMouseUp));  // 128 is a mouse move, not the character 128
  EXPECT_TRUE(IsCharKey(HighCharKey(128)));
  EXPECT_EQ(CharOf(HighCharKey(0x82)), 0x82);
}

TEST(CellBufferTest, DumpIsPcTextMemory) {
  CellBuffer cells;
  cells.at(1, 1) = {'A', 0x1E};
  cells.at(80, 25) = {'Z', 0x4F};
  auto bytes = cells.ToBytes();
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[1], 0x1E);
  // The last cell has index 24 * 80 + 79 = 1999, so its two bytes sit at 3998 and 3999.
  EXPECT_EQ(bytes[3998], 'Z');
  EXPECT_EQ(bytes[3999], 0x4F);
  CellBuffer back;
  back.FromBytes(bytes.data());
  EXPECT_EQ(back, cells);
}

}  // namespace
}  // namespace scv::platform
