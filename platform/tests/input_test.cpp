// What every backend keeps of the input between its arrival and the game
// looking: the mouse buttons' latch, the held direction's repeat and the
// pending keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/button_latch.h"
#include "platform/key_queue.h"
#include "platform/key_repeat.h"

namespace kobi {
namespace {

TEST(ButtonLatchTest, ShortClickIsReportedOnceAndHeldButtonStaysDown) {
  ButtonLatch latch;
  latch.Press(1);
  latch.Release(1);  // let go before anyone looked
  EXPECT_EQ(latch.Take(), 1);
  EXPECT_EQ(latch.Take(), 0);

  latch.Press(2);
  EXPECT_EQ(latch.Take(), 2);
  latch.Press(1);
  EXPECT_EQ(latch.Take(), 3);
  EXPECT_EQ(latch.Take(), 3);  // both still held
  latch.ReleaseAll();
  EXPECT_EQ(latch.Take(), 0);

  // Forgotten with the pending keys: a click already over, not a button held.
  latch.Press(1);
  latch.Release(1);
  latch.Press(2);
  latch.ForgetPresses();
  EXPECT_EQ(latch.Take(), 2);
}

TEST(KeyRepeatTest, HeldDirectionRepeatsLikeAKeyboardKey) {
  KeyRepeat repeat;
  EXPECT_EQ(repeat.next_at(), -1);
  repeat.Press("up", 10.0);
  EXPECT_EQ(repeat.Due(10.3), 0);  // not yet
  EXPECT_EQ(repeat.Due(10.4), 1);  // after the delay
  EXPECT_EQ(repeat.Due(10.45), 0);
  EXPECT_EQ(repeat.Due(10.71), 3);  // then at the interval
  EXPECT_NEAR(repeat.next_at(), 10.8, 1e-9);
  EXPECT_EQ(repeat.held(), "up");
  repeat.Release("down");  // another direction let go: still held
  EXPECT_EQ(repeat.Due(10.8), 1);
  repeat.Release("up");
  EXPECT_EQ(repeat.Due(20), 0);
  EXPECT_EQ(repeat.next_at(), -1);

  repeat.Press("left", 0);
  EXPECT_EQ(repeat.Due(100), 10);  // a long sleep gives a few, not a thousand
  EXPECT_NEAR(repeat.next_at(), 100.1, 1e-9);
}

// Keys come out in the order they came; once the buffer is full the new
// ones are lost and the ones waiting are kept.
TEST(KeyQueueTest, AFullBufferLosesTheNewKeys) {
  KeyQueue keys;
  for (int i = 0; i < 300; ++i) keys.Push(std::to_string(i));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(keys.Take(), std::to_string(i));
  EXPECT_EQ(keys.Take(), "");
  keys.Push("again");
  EXPECT_EQ(keys.Take(), "again");
}

}  // namespace
}  // namespace kobi
