/*
 * Checks the slot search on small in-memory images, with valid, doubled, missing and truncated
 * slots.
 */
#include "platform/sealed_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scv::platform {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(FindSealedSlot, FindsTheValueBehindAMarkerThatOccursOnce) {
  // The marker arrays have no closing NUL, so the size must be passed.
  const std::string start(kSealPlainStart, kSealMarkerSize), length(kSealPlainLength, kSealMarkerSize);
  EXPECT_EQ(FindSealedSlot(Bytes("head" + start + "1234" + length + "5678"), kSealPlainStart), 4u + kSealMarkerSize);
  // Head 4, the whole first slot 16, this marker 12: offset 32.
  EXPECT_EQ(FindSealedSlot(Bytes("head" + start + "1234" + length + "5678"), kSealPlainLength),
            4u + 2 * kSealMarkerSize + 4);
  EXPECT_FALSE(FindSealedSlot(Bytes(start + "1234" + start + "1234"), kSealPlainStart)) << "twice";
  EXPECT_FALSE(FindSealedSlot(Bytes(length + "1234"), kSealPlainStart)) << "missing";
  // 15 bytes, one short of marker plus value, so the search loop never runs.
  EXPECT_FALSE(FindSealedSlot(Bytes(start + "123"), kSealPlainStart)) << "its value cut off";
}

}  // namespace
}  // namespace scv::platform
