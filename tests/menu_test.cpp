// The main menu and the three screens it leads to, driven by the scripted player.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "menus/menus.h"
#include "tests/support/game_fixture.h"

namespace kobi::testing {
namespace {

// The tests queue the player's script first and then call the screen's function, which plays it.
// Checks given to Then() therefore run while the screen is still open, at that point of the
// script. The frame is looked for on items 1 to 8.
class MenuTest : public GameTest {
 protected:
  // The item whose label the cursor frame is on.
  int FramedItem() { return FramedRow(1, 8); }
};

// With item 3 chosen the frame lies over columns 29 and 30 of text row 8, so that row is read from
// column 31. The sound line carries no frame and can be read from column 29.
TEST_F(MenuTest, DrawsTheMenuWithItsFrameAndBox) {
  session.MenuChoice = 3;
  session.settings.PaletteTable = {0, 9, 18, 27, 36, 45, 54, 63, 1, 2, 3, 0, 14, 4, 8, 63};
  player.Then([&] {
    EXPECT_EQ(Row(2), "                            Let's Play KOBI!!");
    // The frame covers the first letter; the box's edges cross columns 28 and 58.
    EXPECT_EQ(ReadText(display, 0, 8, 31, 19), "rd Game ( 32 x 16 )");
    EXPECT_EQ(ReadText(display, 0, 12, 29, 12), "SOUND is OFF");
    EXPECT_EQ(TextAttributeAt(display, 0, 12, 38), 12);
    EXPECT_EQ(TextAttributeAt(display, 0, 13, 30), 5);
    EXPECT_EQ(Row(15), "                      Press any other key when you are ready.");
    // The box's left edge is x 219 and its right edge x 460, so the two pixels checked as
    // background below lie one step outside its right and bottom edges.
    EXPECT_EQ(display.Attribute(0, 219, 70), 6);
    EXPECT_EQ(display.Attribute(0, 460, 182), 6);
    EXPECT_EQ(display.Attribute(0, 461, 120), 0);  // just right of the box
    EXPECT_EQ(display.Attribute(0, 300, 183), 0);  // just below it
    EXPECT_EQ(FramedItem(), 3);
    EXPECT_EQ(display.VisiblePage(), 0);
    for (int a = 0; a < 16; ++a)
      EXPECT_EQ(player.last_frame().palette[a], session.settings.PaletteTable[a]) << a;
  });
  player.Esc();
  // Nothing queued above has run before this call. Esc must come last in the script, as it is what
  // makes the menu return.
  EXPECT_EQ(MainMenu(session), Next::Exit);
}

// One visit to the menu: the item it opens on, the keys played, the item that must be chosen and
// framed at the end, and the screen it must lead to.
struct KeyCase {
  int start;
  std::function<void(HeadlessPlatform&)> keys;
  int framed;
  Next next;
};

TEST_F(MenuTest, KeysMoveTheFrameWithWrapsAndActivate) {
  // Item 1 going up wraps to 8, and 8 going down wraps to 1. The characters 'P' and 'H' move like
  // Down and Up: three 'P's take 1 to 4. Other keys such as 'x' or extended code 59 activate the
  // framed item just as Enter and Space do. Item 7 is absent because it switches the sound without
  // leaving the menu.
  const std::vector<KeyCase> cases = {
      {1, [](HeadlessPlatform& p) { p.Up().Enter(); }, 8, Next::Exit},
      {8, [](HeadlessPlatform& p) { p.Down().Space(); }, 1, Next::Game},
      {2, [](HeadlessPlatform& p) { p.Left().Right().Key('x'); }, 2, Next::Game},
      {1, [](HeadlessPlatform& p) { p.Key('P').Key('P').Key('P').Extended(59); }, 4, Next::CustomGame},
      {6, [](HeadlessPlatform& p) { p.Key('H').Enter(); }, 5, Next::LowScores},
      {5, [](HeadlessPlatform& p) { p.Down().Key(13); }, 6, Next::Colours},
      {4, [](HeadlessPlatform& p) { p.Esc(); }, 4, Next::Exit},
  };
  for (const auto& c : cases) {
    session.MenuChoice = static_cast<int16_t>(c.start);
    c.keys(player);
    EXPECT_EQ(MainMenu(session), c.next) << "from item " << c.start;
    EXPECT_EQ(session.MenuChoice, c.framed);
    // The display is read after the menu has returned, so the menu must leave its picture and
    // frame standing.
    EXPECT_EQ(FramedItem(), c.framed);
  }
}

// A click at pixel x, y and the item it must hit.
struct ClickCase {
  int x, y;
  int item;  // 0: no item
};

TEST_F(MenuTest, ClicksSelectAndActivateTheItemUnderThePointer) {
  // Items are 14 pixel lines high from y 69: item n covers 69 + 14(n - 1) to 82 + 14(n - 1), so
  // item 1 ends at 82, item 2 starts at 83 and item 8 ends at 180. Across, x 220 to 460 counts.
  // The four misses lie one pixel beyond each side.
  const std::vector<ClickCase> cases = {
      {300, 69, 1},  {300, 82, 1},  {300, 83, 2}, {220, 180, 8}, {460, 110, 3},
      {219, 100, 0}, {461, 100, 0}, {300, 68, 0}, {300, 181, 0},
  };
  for (const auto& c : cases) {
    // Starting on 3 lets a miss be seen as an unchanged choice. The click that hits item 3 itself
    // is told from a miss by the result, Game and not the Exit that Esc gives.
    session.MenuChoice = 3;
    player.Click(c.x, c.y, 4);
    if (c.item == 0) player.Esc();  // the click did nothing
    const Next next = MainMenu(session);
    EXPECT_EQ(session.MenuChoice, c.item ? c.item : 3) << c.x << "," << c.y;
    EXPECT_EQ(next, c.item ? (c.item == 8 ? Next::Exit : Next::Game) : Next::Exit);
    // A button still down would act on the next case's menu as soon as it opened, as the test of a
    // held button below shows.
    WaitForButtonRelease(machine);
  }
}

// Item 7 is switched once by key and once by mouse within a single visit, so the menu has to stay
// open after each.
TEST_F(MenuTest, SoundSwitchFlipsOnceInPlacePerClick) {
  session.settings.SoundOn = 1;
  session.MenuChoice = 7;
  player.Enter();
  player.Then([&] {
    EXPECT_EQ(session.settings.SoundOn, 0);
    EXPECT_EQ(ReadText(display, 0, 12, 31, 12), "UND is OFF  ");  // the frame covers "SO"
  });
  player.MoveTo(300, 14 * 7 + 60).Press(1);  // held down: one flip, when let go
  // The setting is looked at ten times over 1.7 seconds of holding. Looking only at the end would
  // miss an even number of flips, which cancel out.
  for (int i = 0; i < 10; ++i) player.Wait(0.17).Then([&] { EXPECT_EQ(session.settings.SoundOn, 0); });
  player.Release();
  player.Then([&] {
    EXPECT_EQ(session.settings.SoundOn, 1);
    EXPECT_EQ(ReadText(display, 0, 12, 31, 12), "UND is ON   ");  // no letter of OFF left over
    EXPECT_EQ(FramedItem(), 7);
  });
  player.Esc();
  EXPECT_EQ(MainMenu(session), Next::Exit);
}

// The script holds no Release(), so the menu must return with the button still down. The low score
// and custom game screens do the opposite and ignore a button held when they open.
TEST_F(MenuTest, AButtonStillHeldFromAGameActsOnTheItemAtOnce) {
  session.MenuChoice = 2;
  player.Press(1);  // still down when the menu polls; the pointer sits on item 2
  EXPECT_EQ(MainMenu(session), Next::Game);
  EXPECT_EQ(session.MenuChoice, 2);
}

// Had the two Ups counted, the frame would have gone from 1 to 8 to 7, and Enter would have
// switched the sound instead of starting a game. TypeAhead() divides the early keys from the Enter
// that must count.
TEST_F(MenuTest, KeysTypedWhileTheMenuIsDrawnAreDiscarded) {
  session.MenuChoice = 1;
  player.Up().Up();
  TypeAhead();
  player.Enter();
  EXPECT_EQ(MainMenu(session), Next::Game);
  EXPECT_EQ(session.MenuChoice, 1);
}

TEST_F(MenuTest, KeysTypedBeforeAScreenOpensAreThrownAway) {
  // A screen, called directly through its function, with early keys that would change its settings
  // if they were read.
  struct Case {
    const char* screen;
    Next (*run)(Session&);
    std::function<void(HeadlessPlatform&)> early;
  };
  const std::vector<Case> cases = {
      {"custom game", EditCustomGame, [](HeadlessPlatform& p) { p.Right().Down().Right(); }},
      {"colours", EditColours, [](HeadlessPlatform& p) { p.Right().Right(); }},
      {"low scores", ShowLowScores, [](HeadlessPlatform& p) { p.Type("r"); }},
  };
  // The scores must differ from 9999, the value a reset writes, or an early "r" that got through
  // would not show. The copy below is taken after this line so that it holds these scores.
  session.settings.LowScore = {57, 58, 59};
  const SettingsRecord before = session.settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    session.MenuChoice = 2;
    c.early(player);
    TypeAhead();  // while the menu was busy
    player.Esc();
    // Exit proves that Esc was the key that closed the screen: an "r" that was read would have
    // closed the low scores with Menu.
    EXPECT_EQ(c.run(session), Next::Exit);
  }
  EXPECT_EQ(session.settings.Custom.width, before.Custom.width);
  EXPECT_EQ(session.settings.Custom.height, before.Custom.height);
  EXPECT_EQ(session.settings.PaletteTable, before.PaletteTable);
  EXPECT_EQ(session.settings.LowScore, before.LowScore);
}

class LowScoresTest : public GameTest {
 protected:
  void SetUp() override {
    // The three scores try the number's layout: column 29 is kept for the sign, blank before 57
    // and 9999 and a minus before 3. Names start in column 43 whatever the number's length.
    session.settings.LowScore = {57, -3, 9999};
    session.settings.LowName = {"Ann", "Bo", ""};
  }
};

TEST_F(LowScoresTest, ShowsTheScoresInTheirZones) {
  player.Then([&] {
    EXPECT_EQ(Row(4), "               LOW SCORES");
    EXPECT_EQ(ReadText(display, 0, 6, 1, 26), "             EASY  GAME = ");
    EXPECT_EQ(ReadText(display, 0, 6, 29, 17), " 57           Ann");
    EXPECT_EQ(ReadText(display, 0, 8, 29, 16), "-3            Bo");
    EXPECT_EQ(Row(10), "              HARD GAME =    9999");
    // The row is read in two parts because the frames around the R, x 168 to 192, cross columns 22
    // to 25, where the cells are not plain text.
    EXPECT_EQ(ReadText(display, 0, 13, 1, 21), "          Press the  ");
    EXPECT_EQ(ReadText(display, 0, 13, 26, 17), " to reset scores.");
    // The two frames around the R, and nothing just outside them.
    for (auto [x, y, attribute] : {std::tuple{170, 165, 12},
                                   {190, 185, 12},
                                   {168, 163, 12},
                                   {192, 187, 12},
                                   {171, 166, 0},
                                   {167, 175, 0},
                                   {193, 175, 0},
                                   {180, 162, 0},
                                   {180, 188, 0}})
      EXPECT_EQ(display.Attribute(0, x, y), attribute) << x << "," << y;
    EXPECT_EQ(TextAttributeAt(display, 0, 17, 11), 5);
  });
  player.Key('R');  // capital R is any other key
  EXPECT_EQ(ShowLowScores(session), Next::Menu);
  EXPECT_EQ(session.settings.LowScore[0], 57);
}

struct ResetCase {
  int x, y;
  bool reset;
};

// A reset writes 9999 to all three scores and a single space, not an empty string, to all three
// names.
TEST_F(LowScoresTest, ResetByRAndByAClickInsideTheInnerFrame) {
  player.Type("r");
  EXPECT_EQ(ShowLowScores(session), Next::Menu);
  EXPECT_EQ(session.settings.LowScore, (std::array<int16_t, 3>{9999, 9999, 9999}));
  EXPECT_EQ(session.settings.LowName, (std::array<std::string, 3>{" ", " ", " "}));

  // The inner frame's own pixels count, x 170 to 190 and y 165 to 185. The misses are one pixel
  // outside it; x 169 and 191 still lie within the outer frame, which does not count.
  const std::vector<ResetCase> cases = {{170, 165, true},  {190, 185, true},  {180, 175, true},
                                        {169, 175, false}, {191, 175, false}, {180, 164, false},
                                        {180, 186, false}};
  for (const auto& c : cases) {
    // The score is set again for each case, since a hit leaves 9999 behind and the next miss could
    // not be told from it.
    session.settings.LowScore[0] = 12;
    player.Click(c.x, c.y);
    // Hit or miss, a click closes the screen with Menu, so only the score tells the two apart.
    EXPECT_EQ(ShowLowScores(session), Next::Menu);
    EXPECT_EQ(session.settings.LowScore[0], c.reset ? 9999 : 12) << c.x << "," << c.y;
  }
}

// A held button taken for a click would end the screen with Menu, so Exit shows that it stayed
// open until Esc.
TEST_F(LowScoresTest, AButtonHeldWhenItOpensIsNoClickAndEscEnds) {
  player.Press(1);
  TypeAhead();
  player.Wait(1.0).Release().Esc();
  EXPECT_EQ(ShowLowScores(session), Next::Exit);
  EXPECT_EQ(session.settings.LowScore[0], 57);
}

class ColoursTest : public GameTest {
 protected:
  void SetUp() override {
    session.settings.PaletteTable = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 0, 14, 4, 8, 63};
    // These tests open the screen without passing through the menu, so the display is given the
    // settings' palette here.
    display.ApplyPalette(session.settings.PaletteTable);
    session.MenuChoice = 6;
  }
  // The frame can stand on roles 0 to 14. The palette has 16 entries, so the last one is not
  // reached by the arrows.
  int FramedRole() { return FramedRow(0, 14); }
};

TEST_F(ColoursTest, LayoutAndSampleBlock) {
  player.Then([&] {
    // The sample block covers the left of rows 2 to 10.
    EXPECT_EQ(ReadText(display, 0, 2, 20, 31), "  Use UP/DOWN to select palette");
    EXPECT_EQ(TextAttributeAt(display, 0, 2, 26), 12);
    EXPECT_EQ(ReadText(display, 0, 7, 29, 44), "2  BUTTON BORDER      Mouse is not available");
    EXPECT_EQ(TextAttributeAt(display, 0, 7, 51), 12);
    EXPECT_EQ(ReadText(display, 0, 8, 29, 40), "3  SYMBOL 1,4,7            for this menu");
    EXPECT_EQ(Row(15), "                            A  HILITE BUTTON BORDER");
    EXPECT_EQ(Row(21), "                 Press any other key to quit this screen");
    EXPECT_EQ(Row(23), "                                  ESCape to Quit");
    EXPECT_EQ(FramedRole(), 6);
    // The sample block, plain on the left and framed on the right.
    struct Sample {
      // The sample's cell across and down, in steps of 16 pixels from the screen's top left
      // corner.
      int i, j;
      const SpriteBuffer* sprite;
      bool framed;
    };
    const SpriteSet& sp = session.sprites;
    const std::vector<Sample> samples = {
        {1, 1, &sp.FlagSprite, false},      {8, 1, &sp.FlagSprite, true},
        {1, 2, &sp.DigitSprite[1], false},  {8, 8, &sp.DigitSprite[7], true},
        {2, 1, &sp.DigitSprite[8], false},  {7, 1, &sp.DigitSprite[8], true},
        {2, 2, &sp.CatSprite, false},       {7, 2, &sp.CatSprite, true},
        {2, 3, &sp.WrongMarkSprite, false}, {7, 3, &sp.WrongMarkSprite, true},
        {2, 4, &sp.QuerySprite, false},     {7, 4, &sp.QuerySprite, true},
        {2, 5, &sp.ButtonSprite, false},    {7, 5, &sp.ButtonSprite, true},
        {7, 6, &sp.ButtonSprite, false},    {2, 8, &sp.CheeseSprite, false},
        {7, 8, &sp.CheeseSprite, true},     {4, 4, &sp.ButtonSprite, false},
    };
    for (const auto& s : samples) {
      // The expected picture is built on a fresh display: the sprite alone, or with the cursor
      // sprite XORed over it when framed. Comparing attributes, not colours, keeps the check
      // independent of the palette. Only 15 by 15 pixels of each 16-pixel cell are compared.
      Display probe;
      probe.PutImage(0, 0, *s.sprite, PutMode::Pset);
      if (s.framed) probe.PutImage(0, 0, sp.CursorSprite, PutMode::Xor);
      for (int v = 0; v < 15; ++v)
        for (int u = 0; u < 15; ++u)
          ASSERT_EQ(display.Attribute(0, 16 * s.i + u, 16 * s.j + v), probe.Attribute(0, u, v))
              << "cell " << s.i << "," << s.j;
    }
  });
  player.Key('q');
  EXPECT_EQ(EditColours(session), Next::Menu);
}

TEST_F(ColoursTest, ArrowsWrapAndRecolourAtOnce) {
  player.Up().Up().Up().Up().Up().Up().Up();  // from 6 past 0 to 14
  player.Then([&] { EXPECT_EQ(FramedRole(), 14); });
  player.Down().Down();  // to 0, then 1
  // Entry 1 starts at 1, so two steps left give 0 and then wrap to 63. The three steps right
  // further down go 0, 1, 2.
  player.Left().Left();
  player.Then([&] {
    EXPECT_EQ(session.settings.PaletteTable[1], 63);
    EXPECT_EQ(display.Palette()[1], 63);
  });
  player.Right().Right().Right();
  player.Then([&] {
    EXPECT_EQ(display.Palette()[1], 2);
    EXPECT_EQ(player.last_frame().palette[1], 2);  // presented, though no pixel changed
  });
  player.Click(300, 100).Enter();  // clicks do nothing here
  EXPECT_EQ(EditColours(session), Next::Menu);
  // Moving the frame to role 1 must not show in the menu's choice once the screen is left.
  EXPECT_EQ(session.MenuChoice, 6);
  EXPECT_EQ(session.settings.PaletteTable[1], 2);

  session.MenuChoice = 6;
  player.Esc();
  EXPECT_EQ(EditColours(session), Next::Exit);
}

class CustomGameTest : public GameTest {
 protected:
  int16_t& Width() { return session.settings.Custom.width; }
  int16_t& Height() { return session.settings.Custom.height; }
  int16_t& Cats() { return session.settings.Custom.cats; }
};

// The custom game's width, height and cats before and after the keys.
struct WrapCase {
  Difficulty start;
  std::function<void(HeadlessPlatform&)> keys;
  Difficulty end;
};

TEST_F(CustomGameTest, ValuesWrapAtTheirLimits) {
  auto same = [](Difficulty a, Difficulty b) {
    return a.width == b.width && a.height == b.height && a.cats == b.cats;
  };
  // Width runs from 1 to 35 and height from 1 to 20. The most cats is width times height: 5 by 3
  // wraps between 1 and 15. Cats may start above that, as 99 do on 5 by 16 with its 80 squares: a
  // step right then goes to 1, while a step left just gives 98.
  const std::vector<WrapCase> cases = {
      {{1, 5, 5}, [](HeadlessPlatform& p) { p.Left(); }, {35, 5, 5}},
      {{35, 5, 5}, [](HeadlessPlatform& p) { p.Right(); }, {1, 5, 5}},
      {{5, 1, 5}, [](HeadlessPlatform& p) { p.Down().Left(); }, {5, 20, 5}},
      {{5, 20, 5}, [](HeadlessPlatform& p) { p.Down().Right(); }, {5, 1, 5}},
      {{10, 10, 100}, [](HeadlessPlatform& p) { p.Up().Right(); }, {10, 10, 1}},
      {{10, 10, 1}, [](HeadlessPlatform& p) { p.Up().Left(); }, {10, 10, 100}},
      {{16, 16, 99}, [](HeadlessPlatform& p) { p.Left().Left().Left().Left().Left(); }, {11, 16, 99}},
      {{5, 16, 99}, [](HeadlessPlatform& p) { p.Up().Right(); }, {5, 16, 1}},
      {{5, 16, 99}, [](HeadlessPlatform& p) { p.Up().Left(); }, {5, 16, 98}},
      {{34, 5, 5}, [](HeadlessPlatform& p) { p.Right(); }, {35, 5, 5}},
      {{5, 19, 5}, [](HeadlessPlatform& p) { p.Down().Right(); }, {5, 20, 5}},
      {{5, 3, 1}, [](HeadlessPlatform& p) { p.Up().Left(); }, {5, 3, 15}},  // not square
      {{5, 3, 15}, [](HeadlessPlatform& p) { p.Up().Right(); }, {5, 3, 1}},
      {{3, 7, 1}, [](HeadlessPlatform& p) { p.Up().Left(); }, {3, 7, 21}},
  };
  // Each visit must open on the width again. One case ends on the height, yet the next needs a
  // single Down to reach it, and one Up wraps from width to cats.
  for (const auto& c : cases) {
    session.settings.Custom = c.start;
    c.keys(player);
    // Esc does not undo the changes: the new values are still expected in the settings afterwards.
    player.Esc();
    EXPECT_EQ(EditCustomGame(session), Next::Exit);
    EXPECT_TRUE(same(session.settings.Custom, c.end))
        << session.settings.Custom.width << " " << session.settings.Custom.height << " "
        << session.settings.Custom.cats;
  }
}

TEST_F(CustomGameTest, LayoutAndValuesRewrittenOnEveryPass) {
  // 10 by 12 makes 120 the most cats allowed, so the step left below starts from the limit itself.
  session.settings.Custom = {100 / 10, 12, 120};
  player.Then([&] {
    EXPECT_EQ(Row(3), "                     Use LEFT/RIGHT to change value");
    EXPECT_EQ(ReadText(display, 0, 7, 31, 27), " Width              10     ");
    EXPECT_EQ(ReadText(display, 0, 9, 29, 27), "3  No. of Cats        120  ");
    EXPECT_EQ(Row(13), "                Press any other key or click the mouse");
    EXPECT_EQ(TextAttributeAt(display, 0, 13, 17), 4);
    EXPECT_EQ(Row(22), "                             ESCape to quit");
    // y is 83, one line above text row 7, the Width row, which starts at 84.
    EXPECT_EQ(display.Attribute(0, 220, 14 * 1 + 69), 8);
  });
  player.Up().Left();  // 120 cats, the largest 120: down to 119
  player.Then([&] { EXPECT_EQ(ReadText(display, 0, 9, 50, 8), " 119    "); });
  player.Press(2).Wait(0.5).Release();
  EXPECT_EQ(EditCustomGame(session), Next::Game);
  // While the screen is open MenuChoice is 1, as a later test checks; on leaving for a game it
  // must be 4 again, the menu's item for the custom game.
  EXPECT_EQ(session.MenuChoice, 4);
}

TEST_F(CustomGameTest, ThePointerStaysShownOverManyPasses) {
  MouseSetShape(machine, PointerShape());
  // Every pass shows the pointer again, without hiding it in between.
  player.Wait(2.0).Then([&] { EXPECT_TRUE(player.last_frame().pointer.shown); });
  player.Down().Wait(2.0).Then([&] { EXPECT_TRUE(player.last_frame().pointer.shown); });
  player.Esc();
  EXPECT_EQ(EditCustomGame(session), Next::Exit);
  MouseShow(machine);  // one show after the screen's last hide brings it back
  // A new frame has to be presented first, because last_frame() would otherwise still hold what
  // was shown before MouseShow().
  machine.PresentIfChanged();
  EXPECT_TRUE(player.last_frame().pointer.shown);
}

TEST_F(CustomGameTest, AButtonHeldWhenItOpensIsIgnoredUntilReleased) {
  player.Press(1);
  TypeAhead();
  player.Wait(1.0).Release().Key('g');
  player.Then([&] { EXPECT_EQ(session.MenuChoice, 1); });
  // Taking the held button for a click would also return Game, so the result alone proves nothing.
  // The clock is read before the script plays and must have moved on by the full second of
  // holding.
  const double pressed = player.Clock();
  EXPECT_EQ(EditCustomGame(session), Next::Game);
  EXPECT_GE(player.Clock(), pressed + 1.0);  // it waited for the key after the release
}

TEST_F(CustomGameTest, AGameIsNeverLargerThanTheBoard) {
  // The sizes are written straight into the settings, past the editing screen and its limits, so
  // starting the game has to cut them to 35 by 20 itself.
  session.settings.Custom = {99, 99, 5};
  session.MenuChoice = 4;
  StartGame(session);
  EXPECT_EQ(session.board.BoardWidth, 35);
  EXPECT_EQ(session.board.BoardHeight, 20);
}

}  // namespace
}  // namespace kobi::testing
