// Presenting and sleeping: the picture is sent only when it changed, at most
// once a frame, and a waiting game wakes only when something is due.
#include <gtest/gtest.h>

#include "devices/keyboard.h"
#include "game/game.h"
#include "tests/support/game_fixture.h"

namespace kobi::testing {
namespace {

class CountingPlatform : public HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  void WaitForInput(double deadline) override {
    ++waits;
    HeadlessPlatform::WaitForInput(deadline);
  }
  int waits = 0;
};

TEST(MachineTest, PresentsOnlyChangesAndAtMostOnceAFrame) {
  HeadlessPlatform::Options quick;
  quick.step = 0.002;  // keys that wake the machine well within a frame
  CountingPlatform platform(quick);
  Display display;
  Machine machine(platform, display);
  platform.Type("uvwxyz");  // each wakes one sleep; nothing changes on the screen
  machine.Idle();
  const int first = platform.presents();
  EXPECT_EQ(first, 1);

  for (int i = 0; i < 5; ++i) machine.Idle();
  EXPECT_EQ(platform.presents(), first);

  platform.Wait(0.1).Key('t');  // a frame has passed since the last present
  machine.Idle();

  // Changes in quick succession: the first shows at once, the others
  // together when the next frame is due.
  platform.Type("abc");
  platform.Wait(0.1).Key('e');  // ends the last sleep
  for (int i = 0; i < 3; ++i) {
    display.FillBox(0, 0, 9, 9, i + 1);
    machine.Idle();
  }
  EXPECT_EQ(platform.presents(), first + 1);
  machine.Idle();  // sleeps until the frame is due
  machine.Idle();
  EXPECT_EQ(platform.presents(), first + 2);
  EXPECT_EQ(platform.last_frame().pixels[0], 3);
}

class SleepTest : public GameTest {};

TEST_F(SleepTest, AWaitingGameWakesOncePerSecondOfItsClock) {
  StartWith(4, {"....", "...*"});
  const int presents_before = player.presents();
  player.Wait(10.0).Esc();
  PlayLoop(session);
  // Ten seconds of the time field ticking: one present a second, not one a frame.
  EXPECT_GE(player.presents() - presents_before, 10);
  EXPECT_LE(player.presents() - presents_before, 14);
}

TEST(MachineTest, AMenuWithNothingDueSleepsLong) {
  CountingPlatform platform;
  Display display;
  Machine machine(platform, display);
  const double start = platform.Clock();
  platform.Wait(10.0).Esc();
  while (!PollKey(machine)) {
  }
  EXPECT_GE(platform.Clock() - start, 10.0);
  EXPECT_LE(platform.waits, 2) << "the menu woke with nothing to do";
}

}  // namespace
}  // namespace kobi::testing
