// The thread queue's ring: first in first out through wrap-around and growth.
#include "platform/kernel/message_ring.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using platform::kernel::MessageRing;

MSG Numbered(UINT n) {
  MSG message{};
  message.message = n;
  return message;
}

// Pushes and pops in bursts against a std::deque: the head wraps many times,
// and the ring grows with the head in the middle of its slots.
TEST(MessageRing, KeepsOrderThroughWrapAroundAndGrowth) {
  struct Burst {
    int pushes;
    int pops;
  };
  const Burst bursts[] = {{3, 2}, {4, 4}, {1, 0}, {6, 5}, {9, 3}, {2, 9}, {20, 7}, {0, 5}, {5, 11}};
  MessageRing ring(4);
  std::deque<UINT> expected;
  UINT next = 1;
  for (int round = 0; round < 3; ++round) {
    for (const Burst& burst : bursts) {
      for (int i = 0; i < burst.pushes; ++i) {
        ring.push_back(Numbered(next));
        expected.push_back(next++);
        EXPECT_EQ(ring.back().message, expected.back());
      }
      for (int i = 0; i < burst.pops && !expected.empty(); ++i) {
        ASSERT_FALSE(ring.empty());
        EXPECT_EQ(ring.front().message, expected.front());
        ring.pop_front();
        expected.pop_front();
      }
      ASSERT_EQ(ring.size(), expected.size());
      EXPECT_EQ(ring.empty(), expected.empty());
    }
  }
  while (!expected.empty()) {
    EXPECT_EQ(ring.front().message, expected.front());
    ring.pop_front();
    expected.pop_front();
  }
  EXPECT_TRUE(ring.empty());
}

}  // namespace
