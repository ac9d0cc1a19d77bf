// Input is seen as soon as it is made, however the waits sleep: a press made
// while the game was busy, a button held from one screen into the next, a
// click just after the clock's second turned.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/button_latch.h"
#include "menus/menus.h"
#include "tests/support/game_fixture.h"

namespace kobi::testing {
namespace {

// Actions 2 ms apart, so that they fall between the game's own moments.
HeadlessPlatform::Options QuickPlayer() {
  HeadlessPlatform::Options options;
  options.step = 0.002;
  return options;
}

class InputTimingTest : public GameTest {
 protected:
  InputTimingTest() : GameTest(QuickPlayer()) {}

  // Waits until the clock reads `at`, from where the script stands now
  // (`script_at`, which it then is).
  void WaitUntilClock(double& script_at, double at) {
    player.Wait(at - script_at - 0.002);
    script_at = at;
  }

  // With sound on, Space uncovers (1, 1), which plays the click; the button
  // goes down on (3, 2) while it sounds. Gives when Space was typed; `at`
  // is where the script then stands.
  double PressOnACellDuringTheClick(double& at) {
    session.settings.SoundOn = 1;
    StartWith(4, {".*...", ".....", "....."});
    const PixelPoint target = CellCentre(3, 2);
    player.SetClock(player.Clock());  // the script counts from here
    at = player.Clock();
    const double space_at = at + 0.1;
    WaitUntilClock(at, space_at);
    player.Space();
    WaitUntilClock(at, space_at + 0.02);
    player.MoveTo(target.x, target.y);
    WaitUntilClock(at, space_at + 0.04);
    player.Press(1);
    return space_at;
  }

  // The click sound of uncovering keeps the game busy for two of its three
  // tones; the third sounds while the game waits again.
  static constexpr double kClickBusy = 2 / 18.2;
};

// Uncovering (1, 1) plays the click; the button goes down on (3, 2) while it
// sounds and stays down. The game takes the cursor there as soon as it is
// free again, not when the clock's next second or the release wakes it;
// the release uncovers the cell.
TEST_F(InputTimingTest, APressMadeDuringTheClickSoundIsActedOnAtOnce) {
  double at = 0;
  const double space_at = PressOnACellDuringTheClick(at);
  // Less than a display frame after the game is free again.
  WaitUntilClock(at, space_at + kClickBusy + 0.005);
  player.Then([&] {
    EXPECT_EQ((CellPoint{session.board.CursorX, session.board.CursorY}), (CellPoint{3, 2})) << "not seen at once";
  });
  player.Wait(0.5).Release().Wait(0.5).Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
  EXPECT_EQ(session.board.CellState[3][2], Open);
}

// The same press let go a moment after the game threw away what was typed
// while it was busy: the button was still down then, so its press is kept.
TEST_F(InputTimingTest, APressHeldAcrossADiscardPointIsKeptWhenLetGoSoonAfter) {
  double at = 0;
  const double space_at = PressOnACellDuringTheClick(at);
  WaitUntilClock(at, space_at + kClickBusy + 0.004);
  player.Release();
  player.Wait(0.5).Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
  EXPECT_EQ(session.board.CellState[3][2], Open) << "the click was lost";
}

// The click that ends "Press any key" after a lost game is still held when
// the menu opens: the menu acts on it, on the item under the pointer.
TEST_F(InputTimingTest, AButtonHeldFromALostGameIntoTheMenuActsThere) {
  StartWith(4, {"*.."});
  player.Space();
  ASSERT_EQ(PlayLoop(session), GameOutcome::Lost);
  // Pressed a while after the loss shows, so that the menu's first picture
  // is shown at once.
  player.Wait(0.5).Press(1).Wait(0.5).Release().Esc();
  ASSERT_EQ(LoseGame(session), Next::Menu);
  session.MenuChoice = 2;
  EXPECT_EQ(MainMenu(session), Next::Game) << "the held button was not seen";
  EXPECT_EQ(session.MenuChoice, 2);
}

// The pointer moves just before the third second of play begins, which
// shows a frame; a click on a cat comes 4 ms into that second, within the
// frame. The lost board shows the time of the click: 3, and the window
// showed the new second as it began.
TEST_F(InputTimingTest, AClickJustAfterATickFindsTheNewSecondShown) {
  MouseSetShape(machine, PointerShape());  // as the menu leaves it
  StartWith(4, {"....", "...*"});
  const PixelPoint cat = CellCentre(4, 2);
  const PixelPoint elsewhere = CellCentre(2, 1);
  const double tick = static_cast<double>(session.board.StartTime) + 3;
  player.SetClock(player.Clock());  // the script counts from here
  double at = player.Clock();
  WaitUntilClock(at, tick - 0.005);
  player.MoveTo(elsewhere.x, elsewhere.y);
  WaitUntilClock(at, tick - 0.003);
  player.MoveTo(cat.x, cat.y);
  int presents_before_tick = 0;
  WaitUntilClock(at, tick - 0.001);
  player.Then([&] { presents_before_tick = player.presents(); });
  // The new second is shown as it begins, not a frame later.
  WaitUntilClock(at, tick + 0.002);
  player.Then([&] { EXPECT_EQ(player.presents(), presents_before_tick + 1); });
  WaitUntilClock(at, tick + 0.004);
  player.Press(1);
  player.Release();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Lost);
  EXPECT_NEAR(player.Clock(), tick + 0.004, 0.01) << player.Clock() - tick << " " << session.board.StartTime;
  EXPECT_EQ(Row(1).substr(52, 3), " 3 ");
}

// A key or a click just after the clock's second turned (whose new time was
// shown as it began) is answered on the screen at once, not when the next
// display frame is due: Tab on the cursor's cell and a right click on
// another each show their flag in the very next present.
TEST_F(InputTimingTest, AMarkJustAfterATickIsShownWithoutWaitingForTheNextFrame) {
  struct Case {
    const char* what;
    double after_tick;
    bool by_click;
  };
  for (const Case& c : {Case{"Tab 4 ms after", 0.004, false}, Case{"Tab 12 ms after", 0.012, false},
                        Case{"right click 4 ms after", 0.004, true}, Case{"right click 12 ms after", 0.012, true}}) {
    SCOPED_TRACE(c.what);
    MouseSetShape(machine, PointerShape());
    StartWith(4, {"....", "...*"});
    const int x = c.by_click ? 3 : session.board.CursorX, y = c.by_click ? 1 : session.board.CursorY;
    const PixelPoint cell = CellCentre(x, y);
    const double tick = static_cast<double>(session.board.StartTime) + 2;
    player.SetClock(player.Clock());  // the script counts from here
    double at = player.Clock();
    WaitUntilClock(at, tick - 0.1);
    player.MoveTo(cell.x, cell.y);
    WaitUntilClock(at, tick + c.after_tick);
    if (c.by_click)
      player.Press(2).Release();  // marks as it is let go
    else
      player.Tab();
    player.Then([&] {
      EXPECT_EQ(session.board.CellState[x][y], Flag);
      EXPECT_TRUE(player.last_frame().page_changed);
      EXPECT_GT(player.last_present_at(), tick + c.after_tick - 0.001) << "the mark waits for the next frame";
    });
    player.Wait(0.1).Esc();
    EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
    EXPECT_EQ(Row(1).substr(52, 3), " 2 ") << "not just after the tick";
  }
}

// The latch every windowed backend reads the buttons through.
TEST(ButtonLatchTest, APressIsReportedOnceAndAHeldOneOutlastsADiscard) {
  ButtonLatch latch;
  latch.Press(1);
  latch.Release(1);
  EXPECT_TRUE(latch.HasPress());
  EXPECT_FALSE(latch.Held());
  EXPECT_EQ(latch.Take(), 1);  // a click between two reads
  EXPECT_EQ(latch.Take(), 0);
  EXPECT_FALSE(latch.HasPress());

  latch.Press(1);
  latch.Release(1);
  latch.ForgetPresses();  // let go before the discard: thrown away
  EXPECT_EQ(latch.Take(), 0);

  latch.Press(2);
  latch.Press(1);
  latch.Release(1);
  latch.ForgetPresses();  // held at the discard: kept, let go or not
  EXPECT_TRUE(latch.Held());
  EXPECT_TRUE(latch.HasPress());
  latch.Release(2);
  EXPECT_EQ(latch.Take(), 2);
  EXPECT_EQ(latch.Take(), 0);
}

}  // namespace
}  // namespace kobi::testing
