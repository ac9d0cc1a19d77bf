// Whole games played by the scripted player.
#include "game/game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include "devices/keyboard.h"
#include "game/name_entry.h"
#include "menus/menus.h"
#include "settings/settings_file.h"
#include "tests/support/game_fixture.h"

namespace kobi::testing {
namespace {

// Plays whole games through the real play loop, win and loss routines and checks the board, the
// screen text and the sprites they leave behind. A test lays out its cats with StartWith, queues
// keys, clicks and waits on the scripted player, and then calls the routine that consumes them.
// Checks on the middle of a game therefore sit in Then callbacks, which run at their place in the
// script, while checks after the call see the final state. A game that neither wins nor loses
// needs a queued Esc, which makes PlayLoop return Abandoned. In the layouts a star is a cat, the
// strings are rows, and cells are numbered from (1, 1) at the top left, where the cursor starts.
class PlayTest : public GameTest {};

TEST_F(PlayTest, UncoveringEveryCellWithoutACatWins) {
  StartWith(4, {"...", "...", "..*"});
  // The corner has no cats around it, so one Space floods all eight cells that are not the cat: 3
  // x 3 - 1 = 8.
  player.Space();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Won);
  EXPECT_EQ(session.board.UncoveredCount, 8);
  EXPECT_TRUE(CellShows(3, 2, session.sprites.DigitSprite[1]));
  // Winning by uncovering does not turn over the cat itself; its cell is still a plain button.
  EXPECT_TRUE(CellShows(3, 3, session.sprites.ButtonSprite));
}

TEST_F(PlayTest, FlaggingEveryCatWithNoWrongFlagWins) {
  StartWith(4, {".*.", "...", "*.."});
  // The cats are at (2, 1) and (1, 3): one step right reaches the first, then two down and one
  // left reach the second.
  player.Right().Tab().Down().Down().Left();
  player.Then([&] { EXPECT_TRUE(CellShows(2, 1, session.sprites.FlagSprite)); });
  player.Tab();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Won);
  EXPECT_EQ(session.board.MarkCount, 2);
  EXPECT_EQ(session.board.CorrectMarkCount, 2);
  EXPECT_EQ(Row(1).substr(21, 24), "CATS =  2  MARKED =  2  ");  // the last mark's count in its place
}

TEST_F(PlayTest, TakingAwayTheOnlyWrongFlagWins) {
  StartWith(4, {"*..", "...", "..."});
  player.Right().Right().Tab();  // a wrong flag
  player.Left().Left().Tab();    // every cat flagged, but one flag is wrong: not yet won
  // After the fifth and sixth moves one flag is left and it is on the one cat, so the win has to
  // be tested when a flag is taken away as well as when one is set.
  player.Right().Right().Tab();  // the wrong flag becomes a question mark: won
  EXPECT_EQ(PlayLoop(session), GameOutcome::Won);
  EXPECT_TRUE(CellShows(3, 1, session.sprites.QuerySprite));
}

TEST_F(PlayTest, AQuestionMarkOnACatTakesBackItsFlagsCount) {
  StartWith(4, {"*.*"});
  // The count of flags runs 1, 0 here, 1 after the second cat, and then 1 and 2 as the first cat
  // goes back to a button and is flagged again.
  player.Tab().Tab();                // the first cat flagged, then only questioned
  player.Right().Right().Tab();      // the second cat flagged
  player.Left().Left().Tab().Tab();  // the first cat back to a button, then flagged: won
  EXPECT_EQ(PlayLoop(session), GameOutcome::Won);
  EXPECT_EQ(Row(1).substr(21, 24), "CATS =  2  MARKED =  2  ");
}

TEST_F(PlayTest, ANewGameStartsWithNothingUncoveredOrMarked) {
  const std::vector<std::string> cats = {"*.*.*", "....."};
  StartWith(4, cats);
  player.Tab();  // a flag
  // Five numbers are opened in the bottom row, so the abandoned game leaves both a flag and an
  // uncovered count of 5 for the next game to clear.
  player.Down().Space().Right().Space().Right().Space().Right().Space().Right().Space();
  player.Esc();
  ASSERT_EQ(PlayLoop(session), GameOutcome::Abandoned);

  StartWith(4, cats);
  player.Then([&] { EXPECT_EQ(Row(1).substr(21, 24), "CATS =  3  MARKED =  0  "); });
  // Ten cells less three cats make seven to open. If the 5 of the game before were still counted,
  // these two would reach 7 and end the game as won instead of letting Esc abandon it.
  player.Right().Space().Right().Right().Space();  // two of seven: not won
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
}

TEST_F(PlayTest, MarkCycleGoesFlagQueryCoveredAndLeavesOpenCellsAlone) {
  StartWith(4, {"...", "...", "*.*"});
  player.Down().Down().Right();  // (2, 3): a number between two cats
  player.Space().Tab();          // Tab on an open cell: nothing but the count
  player.Then([&] {
    // The cell arrays are indexed by column first and then by row, both from 1, the reverse of the
    // row strings given to StartWith.
    EXPECT_EQ(session.board.CellState[2][3], Open);
    EXPECT_TRUE(CellShows(2, 3, session.sprites.DigitSprite[2]));
  });
  // This cell is a cat, but the first Tab flags only one cat of two, so the game goes on and the
  // next two presses can finish the cycle.
  player.Left().Tab().Tab().Tab();
  player.Then([&] {
    EXPECT_EQ(session.board.CellState[1][3], Covered);
    EXPECT_EQ(session.board.MarkCount, 0);
    EXPECT_TRUE(CellShows(1, 3, session.sprites.ButtonSprite));
  });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
}

TEST_F(PlayTest, MovesWrapWithinTheirRowAndColumn) {
  StartWith(4, {"....", "....", "...*"});
  std::vector<CellPoint> seen;
  // The loop runs through the whole script before it returns, so the cursor is copied after each
  // move to be compared later.
  auto note = [&] { seen.push_back({session.board.CursorX, session.board.CursorY}); };
  player.Left().Then(note).Up().Then(note).Right().Then(note).Down().Then(note);
  // A plain 'H' has the code 72, which is also the scan code of the Up arrow, and the loop takes
  // it as Up: (1, 1) wraps to (1, 3). The 'x' moves nothing, so the same cell is noted twice.
  player.Key('H').Then(note).Key('x').Then(note).Esc();
  PlayLoop(session);
  EXPECT_EQ(seen, (std::vector<CellPoint>{{4, 1}, {4, 3}, {1, 3}, {1, 1}, {1, 3}, {1, 3}}));
  EXPECT_TRUE(CellShows(1, 3, session.sprites.ButtonSprite));  // with the frame on it
}

TEST_F(PlayTest, SpaceOnAMarkDoesNothingAndClicksMoveTheCursorFirst) {
  StartWith(4, {"...", "...", "..*"});
  player.Tab().Space();
  player.Then([&] { EXPECT_EQ(session.board.CellState[1][1], Flag); });
  PixelPoint cat = CellCentre(3, 3), corner = CellCentre(3, 1);
  // This flags the only cat, yet the game is not won, because the flag on (1, 1) is wrong.
  player.Click(cat.x, cat.y, 2);  // right button alone marks
  player.Then([&] {
    EXPECT_EQ(session.board.CellState[3][3], Flag);
    EXPECT_EQ((CellPoint{session.board.CursorX, session.board.CursorY}), (CellPoint{3, 3}));
  });
  player.Click(10, 10);                 // off the board: ignored
  // The corner is empty and floods, but the flagged (1, 1) stays closed. Seven of the eight cells
  // without a cat are open, so play continues until Esc.
  player.Click(corner.x, corner.y, 3);  // both buttons uncover
  player.Then([&] { EXPECT_EQ(session.board.CellState[3][1], Open); });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
}

TEST_F(PlayTest, ClicksJustOffTheBoardDoNothing) {
  StartWith(4, {"....", "....", "...*"});
  const Board& b = session.board;
  // CellToPixel gives the top left corner of a cell 16 pixels on a side, so first.x - 1 and last.x
  // + 16 are the nearest pixels outside the board, and the + 5 keeps the other coordinate within a
  // cell.
  const PixelPoint first = b.CellToPixel(1, 1), last = b.CellToPixel(4, 3);
  for (auto [x, y] : {std::pair{first.x - 1, first.y + 5},
                      {last.x + 16, last.y + 5},
                      {first.x + 5, first.y - 1},
                      {last.x + 5, last.y + 16},
                      {10, 10}}) {
    player.Click(x, y).Click(x, y, 2);
    // The coordinates are captured by value because the callback runs inside PlayLoop, after this
    // iteration's x and y are gone.
    player.Then([&, x, y] {
      EXPECT_EQ(b.CellState[1][1], Covered) << x << "," << y;
      EXPECT_EQ(b.CellState[4][3], Covered) << x << "," << y;
    });
  }
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
}

TEST_F(PlayTest, EveryCellACatAndNoCatAtAll) {
  StartWith(4, {"**", "**"});
  player.Tab();  // nothing left to uncover: the first mark wins
  EXPECT_EQ(PlayLoop(session), GameOutcome::Won);

  StartWith(4, {"**", "**"});
  player.Space();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Lost);

  StartWith(4, {"..", ".."});
  EXPECT_TRUE(WinTest(session.board));  // a board without cats is won by any mark
}

TEST_F(PlayTest, StatusLineColumns) {
  StartWith(2, std::vector<std::string>(16, std::string(16, '.')));
  LayBoard([] {
    std::vector<std::string> rows(16, std::string(16, '.'));
    // Twelve cats give a count of two digits, which pushes the rest of the line one column to the
    // right of where a single digit leaves it.
    for (int i = 0; i < 12; ++i) rows[i][15] = '*';
    return rows;
  }());
  player.Then([&] {
    // The time field at column 53 covers the "=" of "Time =".
    EXPECT_EQ(Row(1).substr(21), "CATS =  12  MARKED =  0   Time -1       ESCape to Quit");
    EXPECT_EQ(TextAttributeAt(display, 1, 1, 62), 5);
    EXPECT_EQ(TextAttributeAt(display, 1, 1, 22), 6);
  });
  // The start is rounded up from 40000.6 to 40001 and the time shown is a whole number of seconds,
  // so at 40003.6 it reads 2 and not 3.
  player.Wait(3.0).Then([&] { EXPECT_EQ(Row(1).substr(45, 12), "  Time  2   "); });
  player.Esc();
  // The clock is set before StartGame because the start time is taken there; the callbacks queued
  // above run only in the PlayLoop below.
  player.SetClock(40000.6);  // rounds up: the first fraction of a second shows -1
  StartGame(session);
  LayBoard([] {
    std::vector<std::string> rows(16, std::string(16, '.'));
    for (int i = 0; i < 12; ++i) rows[i][15] = '*';
    return rows;
  }());
  PlayLoop(session);

  StartWith(4, {"...", "..*"});
  // One column further left, the "=" stays in view.
  player.Wait(1.0).Then(
      [&] { EXPECT_EQ(Row(1).substr(21), "CATS =  1  MARKED =  0   Time = 0       ESCape to Quit"); });
  player.Esc();
  PlayLoop(session);
}

// The order in which the flood fill opens cells, worked out independently:
// depth first from the start, each window scanned column by column.
std::vector<CellPoint> ExpectedFloodOrder(const Board& b, CellPoint start) {
  // Cells opened by this replay are remembered here, since the board itself is const and its
  // states do not change.
  std::set<std::pair<int, int>> open{{start.x, start.y}};
  std::vector<CellPoint> order;
  std::function<void(CellPoint)> visit = [&](CellPoint c) {
    bool again = true;
    while (again) {
      // When a nested visit returns, the scan of this window begins again at its first cell
      // instead of going on from where it stopped. A restart always follows a newly opened cell,
      // so the loop ends.
      again = false;
      for (int i = std::max(1, c.x - 1); i <= std::min<int>(b.BoardWidth, c.x + 1) && !again; ++i)
        for (int j = std::max(1, c.y - 1); j <= std::min<int>(b.BoardHeight, c.y + 1) && !again; ++j) {
          if (open.count({i, j}) || b.CellState[i][j] != Covered) continue;
          open.insert({i, j});
          order.push_back({i, j});
          // A content of 1 means no cats around, so only such a cell spreads the opening further;
          // a numbered cell is opened and left.
          if (b.CellContent[i][j] == 1) {
            visit({i, j});
            again = true;
          }
        }
    }
  };
  visit(start);
  return order;
}

TEST_F(PlayTest, FloodFillOpensTheWholeEmptyBoardInScanOrder) {
  StartWith(4, std::vector<std::string>(20, std::string(35, '.')));
  Board& b = session.board;
  b.CellState[10][10] = Flag;  // marks stay closed
  b.CellState[1][1] = Open;
  const std::vector<CellPoint> order = ExpectedFloodOrder(b, {1, 1});
  // The board has 35 x 20 = 700 cells; the start cell and the flagged one are not in the order,
  // which leaves 698.
  ASSERT_EQ(order.size(), 698u);

  // Each empty cell drawn takes one random number: which cells show cheese
  // tells the order they were opened in.
  session.random.Seed(12345);
  Random replay;
  replay.Seed(12345);
  // RevealCell on the start cell takes the first number, so the replay must drop one to stay in
  // step with the flood.
  replay.Next();  // the start cell
  std::set<std::pair<int, int>> expected_cheese;
  for (CellPoint c : order)
    if (replay.Next() <= 0.05) expected_cheese.insert({c.x, c.y});
  // About 5% of 698 cells, some 35, should show cheese. With too few of them a wrong order could
  // pass unnoticed.
  ASSERT_GT(expected_cheese.size(), 10u);

  b.HandReveal = 1;
  RevealCell(session, 1, 1);
  FloodOpen(session, 1, 1);
  // The 698 cells of the flood and the start cell, which RevealCell counts even though its state
  // was already Open.
  EXPECT_EQ(b.UncoveredCount, 699);
  EXPECT_EQ(b.CellState[10][10], Flag);
  for (CellPoint c : order)
    ASSERT_EQ(CellShows(c.x, c.y, session.sprites.CheeseSprite), expected_cheese.count({c.x, c.y}) == 1)
        << c.x << "," << c.y;
}

TEST_F(PlayTest, EveryCountOfCatsAroundShowsItsDigitUpToEight) {
  // Block k of three columns (and a blank one after it) has k cats around
  // its middle cell.
  std::vector<std::string> rows(3, std::string(32, '.'));
  // Offsets of the eight neighbours within a block, column first; the middle, {1, 1}, is left out
  // because that is the cell to be clicked.
  const std::vector<std::pair<int, int>> around = {{0, 0}, {1, 0}, {2, 0}, {0, 1},
                                                   {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int k = 1; k <= 8; ++k)
    for (int n = 0; n < k; ++n) rows[around[n].second][4 * (k - 1) + around[n].first] = '*';
  StartWith(4, rows);
  for (int k = 1; k <= 8; ++k) {
    // Block k begins at column 4(k - 1) + 1, so its middle is 4k - 2: column 2 for one cat, column
    // 30 for eight. The blank column keeps the next block's cats out of the count.
    const PixelPoint middle = CellCentre(4 * k - 2, 2);
    player.Click(middle.x, middle.y);
  }
  player.Then([&] {
    for (int k = 1; k <= 8; ++k)
      EXPECT_TRUE(CellShows(4 * k - 2, 2, session.sprites.DigitSprite[k])) << k << " cats around";
  });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
}

TEST_F(PlayTest, KeysTypedWhileTheGameIsBusyAreThrownAway) {
  StartWith(4, {".....", "...*.", "....."});
  player.Right().Down();
  TypeAhead();  // typed while the board was being set up
  player.Then([&] {
    EXPECT_EQ((CellPoint{session.board.CursorX, session.board.CursorY}), (CellPoint{1, 1}));
  });
  // Keys typed while the click sounds are gone when it has played.
  session.settings.SoundOn = 1;
  // The cell at (3, 1) touches the cat at (4, 2), so it opens as a number without a flood. The
  // Down comes during the click and must be lost, leaving the cursor in row 1.
  player.Right().Right().Space().Down();
  player.Wait(1.0).Then([&] {
    EXPECT_EQ((CellPoint{session.board.CursorX, session.board.CursorY}), (CellPoint{3, 1}));
  });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);

  // So are those typed before the end of a game asks for a key.
  for (auto end : {LoseGame, WinGame}) {
    // With the sound on, the closing tune would also swallow the Esc queued below, and the routine
    // would wait for a key that never comes.
    session.settings.SoundOn = 0;
    player.Key('x');
    TypeAhead();
    player.Esc();
    // Exit shows that the Esc was the key read; had the earlier 'x' been kept, the answer would be
    // Menu.
    EXPECT_EQ(end(session), Next::Exit);
  }
}

TEST_F(PlayTest, TheBoardIsShownOnlyOnceTheButtonThatChoseItIsLetGo) {
  session.MenuChoice = 1;
  player.Press(1);
  TypeAhead();  // held since the click on the menu
  // Page 0 must still be visible after a second with the button held, and only then does the
  // script let go.
  player.Wait(1.0).Then([&] { EXPECT_EQ(display.VisiblePage(), 0); }).Release();
  // Worked out before StartGame, which moves the clock on as it runs the script.
  const double released = player.Clock() + 1.1;
  StartGame(session);
  EXPECT_GE(player.Clock(), released - 1e-9);
  EXPECT_EQ(display.VisiblePage(), 1);
  EXPECT_TRUE(CellShows(8, 8, session.sprites.ButtonSprite));
  EXPECT_TRUE(CellShows(1, 1, session.sprites.ButtonSprite));  // under the cursor frame
}

TEST_F(PlayTest, TheSetUpSpreadsTheCatsOverTheWholeBoardAndCountsThem) {
  struct Case {
    int row;
    Difficulty custom;
  };
  // The three fixed difficulties and two lopsided custom ones, tall and wide, so that mixing up
  // width and height would show.
  const std::vector<Case> cases = {{1, {}}, {2, {}}, {3, {}}, {4, {6, 20, 30}}, {4, {35, 3, 30}}};
  for (const Case& c : cases) {
    session.MenuChoice = static_cast<int16_t>(c.row);
    session.settings.Custom = c.custom;
    const Difficulty asked = DifficultyRow(session.settings, c.row);
    SCOPED_TRACE(std::to_string(asked.width) + " x " + std::to_string(asked.height));
    StartGame(session);
    const Board& b = session.board;
    int cats = 0, right_half = 0, bottom_half = 0;
    for (int x = 1; x <= b.BoardWidth; ++x)
      for (int y = 1; y <= b.BoardHeight; ++y) {
        if (b.CellContent[x][y] != CatCode) continue;
        ++cats;
        right_half += x > b.BoardWidth / 2;
        bottom_half += y > b.BoardHeight / 2;
      }
    EXPECT_EQ(b.CatCount, cats);
    // A placement may hit a cat already there, but few do.
    EXPECT_LE(cats, asked.cats);
    // For 30 cats asked, at least 21 must be placed.
    EXPECT_GE(cats, asked.cats * 7 / 10);
    // An even spread would put about half the cats in each half, so a quarter is a loose bound
    // that still catches cats crowded on one side.
    EXPECT_GT(right_half, cats / 4);
    EXPECT_GT(bottom_half, cats / 4);
    for (int x = 1; x <= b.BoardWidth; ++x)
      for (int y = 1; y <= b.BoardHeight; ++y) {
        if (b.CellContent[x][y] == CatCode) continue;
        int around = 0;
        for (int i = x - 1; i <= x + 1; ++i)
          for (int j = y - 1; j <= y + 1; ++j)
            around +=
                i >= 1 && i <= b.BoardWidth && j >= 1 && j <= b.BoardHeight && b.CellContent[i][j] == CatCode;
        // The stored content is the number of cats around plus one, from 1 for an empty cell up to
        // 9.
        ASSERT_EQ(b.CellContent[x][y], around + 1) << x << "," << y;
      }
    player.SetClock(player.Clock() + 1.37);  // another board next time
  }
}

TEST_F(PlayTest, ThePointerStartsOnTheFirstCellAndIsShownDuringPlay) {
  MouseSetShape(machine, PointerShape());
  StartWith(2, std::vector<std::string>(16, std::string(15, '.') + "*"));
  const PixelPoint first = session.board.CellToPixel(1, 1);
  player.Then([&] {
    const PointerPicture& p = player.last_frame().pointer;
    EXPECT_TRUE(p.shown);
    // The pointer begins 4 pixels inside the first cell on both axes, not on its corner.
    EXPECT_EQ(p.x, first.x + 4);
    EXPECT_EQ(p.y, first.y + 4);
  });
  player.Esc();
  EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
}

TEST_F(PlayTest, EveryEndOfGameMessageCanCome) {
  // Message n of nine comes for a random number in [(n - 1) / 9, n / 9).
  auto seed_for = [](bool (*wanted)(double)) {
    uint64_t seed = 0;
    // Tries seeds from 0 upward until the first number drawn after seeding is a wanted one. The
    // comma in the condition seeds the generator again before each draw.
    for (Random r; r.Seed(seed), !wanted(r.Next());) ++seed;
    return seed;
  };
  const uint64_t first = seed_for([](double r) { return r < 1.0 / 9; });
  const uint64_t last = seed_for([](double r) { return r >= 8.0 / 9; });
  struct Case {
    Next (*end)(Session&);
    uint64_t seed;
    const char* message;
  };
  const std::vector<Case> cases = {
      {LoseGame, first, " Loser!!  Loser!!  Loser!!"},
      {LoseGame, last, " You're a loser!!  Oh yes you are!!"},
      {WinGame, first, " A Winner!   Just Dumb Luck."},
      {WinGame, last, " A Winner every time!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StartWith(4, {"*."});
    // Seeded after the board is set up, so that the first number of this seed is left for the
    // message.
    session.random.Seed(c.seed);
    player.Then([&] { EXPECT_EQ(Row(21).substr(21), c.message); }).Key('x');
    EXPECT_EQ(c.end(session), Next::Menu);
  }
}

TEST_F(PlayTest, AButtonHeldDownActsOnceOnItsCell) {
  for (int buttons : {1, 2}) {
    SCOPED_TRACE(buttons);
    StartWith(4, {"....", "...*", "...."});
    const PixelPoint cell = CellCentre(3, 1);
    player.MoveTo(cell.x, cell.y).Press(buttons).Wait(1.0).Release();
    // If the held right button acted again, the flag would move on to a question mark.
    player.Then([&] { EXPECT_EQ(session.board.CellState[3][1], buttons == 1 ? Open : Flag); });
    player.Esc();
    EXPECT_EQ(PlayLoop(session), GameOutcome::Abandoned);
  }
}

TEST_F(PlayTest, AnEmptyRegionOpensToEveryEdgeOfAnOblongBoard) {
  const std::vector<std::vector<std::string>> boards = {
      {"..", "..", "..", "..", "..", "..", "..", ".."},  // tall
      {".........", ".........", "........."},           // wide
  };
  for (const auto& rows : boards) {
    StartWith(4, rows);
    player.Space();
    EXPECT_EQ(PlayLoop(session), GameOutcome::Won) << rows.size() << " rows";
    // That is 2 x 8 = 16 cells for the tall board and 9 x 3 = 27 for the wide one.
    EXPECT_EQ(session.board.UncoveredCount, static_cast<int>(rows.size() * rows[0].size()));
  }
}

TEST_F(PlayTest, CheeseByHandTakesFiveSecondsOffAndMakesTheTimeNegative) {
  StartWith(1,
            {"........", "........", "........", "........", "........", "........", "........", "......**"});
  uint64_t seed = 0;
  // Looks for a seed whose first number is at most 0.05, so the cell uncovered by hand is the one
  // that shows cheese.
  for (Random r; r.Seed(seed), r.Next() > 0.05;) ++seed;
  session.random.Seed(seed);
  const int32_t start = session.board.StartTime;
  player.Space();
  ASSERT_EQ(PlayLoop(session), GameOutcome::Won);
  // Taking five seconds off the time means moving the start five seconds later. No waiting is
  // scripted, so the time played is under five seconds and the result is negative.
  EXPECT_EQ(session.board.StartTime, start + 5);
  EXPECT_TRUE(CellShows(1, 1, session.sprites.CheeseSprite));
  EXPECT_LT(ElapsedTime(session), 0);
}

TEST_F(PlayTest, LossShowsEveryCatAndEveryWrongFlag) {
  StartWith(4, {"*..", "...", "..*"});
  player.Tab();                          // right flag on (1, 1)
  player.Right().Tab();                  // wrong flag on (2, 1)
  player.Down().Down().Right().Space();  // the cat at (3, 3)
  ASSERT_EQ(PlayLoop(session), GameOutcome::Lost);
  // This runs while LoseGame waits for its key, when the message and the turned-over cats are on
  // the screen.
  player.Then([&] {
    EXPECT_TRUE(CellShows(1, 1, session.sprites.CatSprite));
    EXPECT_TRUE(CellShows(2, 1, session.sprites.WrongMarkSprite));
    session.board.CursorX = 0;  // the frame is not drawn again
    EXPECT_TRUE(CellShows(3, 3, session.sprites.CatSprite));
    EXPECT_EQ(Row(22).substr(21), " Press any key to continue");
    EXPECT_EQ(TextAttributeAt(display, 1, 21, 23), 12);
  });
  player.Type("x");
  EXPECT_EQ(LoseGame(session), Next::Menu);
}

TEST_F(PlayTest, AfterTheGameEscEndsAndAnyOtherKeyOrClickReturns) {
  struct Case {
    std::function<void(HeadlessPlatform&)> input;
    Next next;
  };
  const std::vector<Case> cases = {
      {[](HeadlessPlatform& p) { p.Esc(); }, Next::Exit},
      {[](HeadlessPlatform& p) { p.Extended(27); }, Next::Menu},  // an extended 27 is no Esc here
      {[](HeadlessPlatform& p) { p.Up(); }, Next::Menu},
      {[](HeadlessPlatform& p) { p.Press(1); }, Next::Menu},
  };
  for (const auto& c : cases) {
    c.input(player);
    EXPECT_EQ(WaitToContinue(session), c.next);
  }
}

// One finished game: the menu row it was played on, the low score stored before it, its time in
// seconds, and whether that time and the new name should replace the old ones. The time is wider
// than the stored score because one case, 40000, does not fit in 16 bits.
struct LowScoreCase {
  int row;
  int16_t stored;
  int32_t elapsed;
  bool recorded;
};

TEST_F(PlayTest, OnlyAStrictlyLowerTimeOnAFixedDifficultyIsRecorded) {
  const std::vector<LowScoreCase> cases = {
      {1, 60, 59, true},   {2, 60, 60, false},      {3, 60, 61, false}, {1, 0, -4, true},
      {4, 9999, 1, false}, {2, 9999, 40000, false},  // too long for the record: never lower
  };
  for (const auto& c : cases) {
    session.MenuChoice = static_cast<int16_t>(c.row);
    // Row 4, the custom board, has no record of its own, so its case checks that the third slot is
    // left alone.
    const int slot = std::min(c.row, 3) - 1;
    session.settings.LowScore[slot] = c.stored;
    session.settings.LowName[slot] = "Old";
    player.SetClock(50000.25);
    // With the clock at 50000.25, a start of 50000 - 59 = 49941 gives a time of 59; a time of -4
    // puts the start in the future.
    session.board.StartTime = 50000 - c.elapsed;
    player.Type("Kim").Enter().Type("x");
    EXPECT_EQ(WinGame(session), Next::Menu);
    EXPECT_EQ(session.settings.LowScore[slot], c.recorded ? c.elapsed : c.stored)
        << c.row << " " << c.elapsed;
    EXPECT_EQ(session.settings.LowName[slot], c.recorded ? "Kim" : "Old");
    while (!player.ScriptDone()) machine.Idle();
    // Without a record there is no name prompt, so the 'K' already ends the game and the rest of
    // the name is left over. The script is run out and its keys are dropped before the next case.
    DiscardKeys(machine);
  }
}

TEST_F(PlayTest, NameEntryRefusesTwoItemsAndKeepsAQuotedComma) {
  session.MenuChoice = 1;
  session.board.StartTime = static_cast<int32_t>(player.Clock()) - 30;
  player.Then([&] {
    EXPECT_EQ(Row(19).substr(21), " Congratulations!!  You are the low scorer.");
    EXPECT_EQ(Row(20).substr(21), " What is your name, please? _");
  });
  // The comma outside quotes makes this two items, so the line is refused and the question is
  // asked again.
  player.Type("  Ann, Bo").Enter();
  player.Then([&] {
    EXPECT_EQ(Row(21), "Redo from start");
    EXPECT_EQ(Row(22), " What is your name, please? _");
  });
  // Quotes keep the comma in the name, and the backspace, code 8, removes the stray 'x' typed
  // after them.
  player.Type("\"Smith, J\"x").Key(8).Enter().Type("q");
  EXPECT_EQ(WinGame(session), Next::Menu);
  EXPECT_EQ(session.settings.LowName[0], "Smith, J");
  EXPECT_EQ(session.settings.LowScore[0], 30);
}

TEST_F(PlayTest, ALongNameStopsAtTheEndOfTheRow) {
  session.MenuChoice = 2;
  session.board.StartTime = static_cast<int32_t>(player.Clock()) - 30;
  player.Type(std::string(60, 'z')).Enter().Type("q");
  WinGame(session);
  // The prompt begins at column 21, counted from 0, and is 28 characters long, so the name starts
  // at column 49 and has 80 - 49 = 31 places left.
  EXPECT_EQ(session.settings.LowName[1], std::string(31, 'z'));
}

TEST_F(PlayTest, QuitDuringTheNameEntryKeepsTheNameSoFar) {
  session.MenuChoice = 3;
  session.board.StartTime = static_cast<int32_t>(player.Clock()) - 30;
  player.Type("Dee").Quit();
  EXPECT_THROW(WinGame(session), QuitRequest);
  // The score is kept even though the name entry never ended.
  EXPECT_EQ(session.settings.LowScore[2], 30);
  EXPECT_EQ(session.settings.LowName[2], "Dee");
}

TEST_F(PlayTest, KeysTypedBeforeTheNamePromptAreNoPartOfTheName) {
  session.MenuChoice = 2;
  session.board.StartTime = static_cast<int32_t>(player.Clock()) - 30;
  player.Type("zz");
  // Were these keys kept, the name would come out as "zzAl".
  TypeAhead();  // while the game was being won
  player.Type("Al").Enter().Type("q");
  EXPECT_EQ(WinGame(session), Next::Menu);
  EXPECT_EQ(session.settings.LowName[1], "Al");
}

TEST_F(PlayTest, ALatin1NameIsTypedShownSavedAndReadBack) {
  const std::string name = "\xC8ve M\xFCller-\xDF\xFF";  // Latin-1, as the keyboard gives it
  session.MenuChoice = 1;
  session.board.StartTime = static_cast<int32_t>(player.Clock()) - 30;
  // The cast keeps letters above 127 from becoming negative key codes where char is signed.
  for (char ch : name) player.Key(static_cast<unsigned char>(ch));
  player.Then([&] { EXPECT_EQ(Row(20).substr(21), " What is your name, please? " + name + "_"); });
  player.Enter().Type("q");
  EXPECT_EQ(WinGame(session), Next::Menu);
  EXPECT_EQ(session.settings.LowName[0], name);

  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "kobi-latin1-name";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / kSettingsFileName;
  ASSERT_EQ(SaveSettings(session.settings, file), std::nullopt);
  // Read in binary so that the carriage returns in the file reach the comparison unchanged.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("\r\n" + name + "\r\n"), std::string::npos) << bytes;
  SettingsRecord loaded;
  ASSERT_EQ(LoadSettings(loaded, file), std::nullopt);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(loaded.LowName[0], name);

  // The table is shown from the record read back, so this covers the whole way from the keyboard
  // through the file to the screen.
  session.settings = loaded;
  player.Then([&] { EXPECT_NE(Row(6).find(" 30 "), std::string::npos) << Row(6); })
      .Then([&] { EXPECT_EQ(Row(6).substr(Row(6).size() - name.size()), name) << Row(6); })
      .Esc();
  EXPECT_EQ(ShowLowScores(session), Next::Exit);
}

TEST(NameItem, FollowsTheInputRules) {
  // An empty optional stands for a refused line. Leading blanks are dropped and trailing ones
  // kept, a missing closing quote is accepted, and a blank line is a valid empty name.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Ann", "Ann"},
      {"   Ann  ", "Ann  "},
      {"\"Ann, Bo\"", "Ann, Bo"},
      {"Ann, Bo", std::nullopt},
      {"\"Ann\", Bo", std::nullopt},
      {"\"open", "open"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [line, item] : cases) EXPECT_EQ(ParseNameItem(line), item) << line;
}

TEST_F(PlayTest, TimeStaysRightAcrossMidnight) {
  player.SetClock(86399.0);
  StartWith(4, {"...*"});
  // The clock counts seconds since midnight, so five seconds after 86399 it reads 4. Plain
  // subtraction would give 4 - 86399 = -86395; allowing for the day of 86400 seconds gives 5.
  player.Wait(5.0).Then([&] { EXPECT_EQ(ElapsedTime(session), 5); }).Space();
  ASSERT_EQ(PlayLoop(session), GameOutcome::Won);
  player.Type("x");
  WinGame(session);
  EXPECT_GE(session.board.StartTime, 5);
  EXPECT_LT(session.board.StartTime, 7);
}

}  // namespace
}  // namespace kobi::testing
