// Presenting and sleeping: the picture is sent only when it changed, at most
// once a frame, and a waiting game wakes only when something is due.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "devices/keyboard.h"
#include "devices/mouse.h"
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
  EXPECT_EQ(PixelAt(platform.last_frame().pixels, 0, 0), 3);
}

// A window that takes a quarter of a frame to show each picture still shows
// sixty a second of a pointer that keeps moving: the frames are counted from
// the start of each present, not from its end.
TEST(MachineTest, FramesKeepTheirPaceWhenShowingOneTakesTime) {
  HeadlessPlatform::Options slow;
  slow.step = 0.005;
  slow.present_seconds = 0.004;
  HeadlessPlatform platform(slow);
  Display display;
  Machine machine(platform, display);
  DetectMouse(machine);
  MouseSetShape(machine, PointerShape());
  MouseShow(machine);
  for (int i = 0; i < 400; ++i) platform.MoveTo(100 + i % 300, 100);  // two seconds of moving
  machine.Idle();
  const double start = platform.Clock();
  const int before = platform.presents();
  while (!platform.ScriptDone()) {
    MouseRead(machine);
    machine.Idle();
  }
  const double seconds = platform.Clock() - start;
  ASSERT_GT(seconds, 1.5);
  EXPECT_NEAR((platform.presents() - before) / seconds, 60, 2);
}

TEST(MachineTest, ThePointerPresentedFollowsTheShowCountThePageAndTheShape) {
  HeadlessPlatform platform;
  Display display;
  Machine machine(platform, display);
  DetectMouse(machine);
  MouseSetShape(machine, PointerShape());
  MouseMoveTo(machine, 100, 50);
  auto shown = [&] {
    machine.PresentIfChanged();
    return platform.last_frame().pointer.shown;
  };
  EXPECT_FALSE(shown());  // hidden after the reset
  MouseShow(machine);
  ASSERT_TRUE(shown());
  const PointerPicture& p = platform.last_frame().pointer;
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
  EXPECT_EQ(p.hot_x, 7);
  EXPECT_EQ(p.hot_y, 0);
  // The arrow: screen mask and pointer mask, bit 15 the leftmost pixel.
  const std::array<uint16_t, 16> screen = {0xFEFF, 0xFC7F, 0xF83F, 0xF01F, 0xE00F, 0xE00F, 0xC007, 0x8003,
                                           0x0001, 0x0001, 0x0001, 0x8003, 0xA006, 0xFEFD, 0xFE73, 0xFF8F};
  const std::array<uint16_t, 16> pointer = {0x0100, 0x0380, 0x07C0, 0x0D60, 0x1390, 0x1D70, 0x2388, 0x7FFC,
                                            0xFFFE, 0xFFFE, 0xFFFE, 0x7FFC, 0x3FFA, 0x0102, 0x018C, 0x0070};
  EXPECT_EQ(p.screen_mask, screen);
  EXPECT_EQ(p.pointer_mask, pointer);
  const int presents = platform.presents();
  EXPECT_TRUE(shown());  // nothing changed: not presented again
  EXPECT_EQ(platform.presents(), presents);

  MouseMoveTo(machine, 700, -5);  // kept on the screen
  EXPECT_TRUE(shown());
  EXPECT_EQ(platform.last_frame().pointer.x, 639);
  EXPECT_EQ(platform.last_frame().pointer.y, 0);

  MouseShow(machine);  // a second show does not need a second hide
  MouseHide(machine);
  EXPECT_FALSE(shown());
  MouseShow(machine);
  EXPECT_TRUE(shown());
  MouseSetPage(machine, 1);  // drawn on the page not shown
  EXPECT_FALSE(shown());
  display.SetPages(1, 1);
  EXPECT_TRUE(shown());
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

TEST_F(SleepTest, TheTimeFieldTurnsAsEachSecondBegins) {
  StartWith(4, {"....", "...*"});
  const double start = session.board.StartTime;
  double at = player.Clock();
  for (int k = 1; k <= 6; ++k) {
    const double due = start + k + 0.02;  // a frame after second k of play begins
    player.Wait(due - at - 0.05).Then([&, k] {
      EXPECT_EQ(Row(1).substr(52, 3), " " + std::to_string(k) + " ") << "at " << player.Clock() - start;
    });
    at = due;
  }
  player.Esc();
  PlayLoop(session);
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

// The window skips its look at the page when only the pointer moved: the
// frame must say so, and only then.
TEST(MachineTest, AFrameSaysWhetherItsPageChangedSinceTheLastPresent) {
  HeadlessPlatform platform;
  Display display;
  Machine machine(platform, display);
  DetectMouse(machine);
  MouseSetShape(machine, PointerShape());
  MouseShow(machine);
  platform.Type("abcd");  // each wakes one sleep
  machine.Idle();
  ASSERT_EQ(platform.presents(), 1);
  EXPECT_TRUE(platform.last_frame().page_changed);

  MouseMoveTo(machine, 100, 100);
  machine.Idle();
  ASSERT_EQ(platform.presents(), 2);
  EXPECT_FALSE(platform.last_frame().page_changed);

  display.SetPaletteEntry(3, 40);
  machine.Idle();
  ASSERT_EQ(platform.presents(), 3);
  EXPECT_TRUE(platform.last_frame().page_changed);

  display.FillBox(0, 0, 5, 5, 2);
  MouseMoveTo(machine, 120, 100);
  machine.Idle();
  ASSERT_EQ(platform.presents(), 4);
  EXPECT_TRUE(platform.last_frame().page_changed);
}

}  // namespace
}  // namespace kobi::testing
