// A new game: the board set up behind the WORKING notice, then played.
#include <algorithm>
#include <cmath>

#include "devices/mouse.h"
#include "game/game.h"

namespace kobi {

namespace {

// The window is clipped at the board's edges. It includes the cell itself, which does no harm
// because StartGame asks only about cells without a cat.
int CountCatsAround(const Board& b, int x, int y) {
  int cats = 0;
  for (int i = std::max(1, x - 1); i <= std::min<int>(b.BoardWidth, x + 1); ++i)
    for (int j = std::max(1, y - 1); j <= std::min<int>(b.BoardHeight, y + 1); ++j)
      if (b.CellContent[i][j] == CatCode) ++cats;
  return cats;
}

}  // namespace

void PutCellSprite(Session& s, int x, int y, const SpriteBuffer& sprite, PutMode mode) {
  const PixelPoint at = s.board.CellToPixel(x, y);
  s.display().PutImage(at.x, at.y, sprite, mode);
}

void StartGame(Session& s) {
  Display& d = s.display();
  Board& b = s.board;
  d.Locate(16, 37);
  d.PrintText("WORKING", Ending::Newline);

  Difficulty row = DifficultyRow(s.settings, s.MenuChoice);
  // The board arrays have no room beyond 35 x 20.
  b.SetSize(std::clamp<int>(row.width, 1, kMaxBoardWidth), std::clamp<int>(row.height, 1, kMaxBoardHeight));
  b.CatCount = row.cats;

  // Drawing goes to page 1 while page 0 stays visible with the notice, so the board is not seen
  // half built.
  d.SetPages(1, 0);
  d.ClearScreen();
  for (int x = 1; x <= b.BoardWidth; ++x)
    for (int y = 1; y <= b.BoardHeight; ++y) {
      b.CellContent[x][y] = 1;
      b.CellState[x][y] = Covered;
      PutCellSprite(s, x, y, s.sprites.ButtonSprite, PutMode::Pset);
    }

  s.random.SeedFromClock(s.machine.Clock());
  // A placement that hits a cat already there is not repeated.
  for (int n = 0; n < b.CatCount; ++n) {
    // Each number scales to a cell from 1 to the board's size: width 10 and 0.73 give 7.3, then 7,
    // then column 8.
    const double r1 = s.random.Next();
    const double r2 = s.random.Next();
    const int x = static_cast<int>(b.BoardWidth * r1) + 1;
    const int y = static_cast<int>(b.BoardHeight * r2) + 1;
    b.CellContent[x][y] = CatCode;
  }

  // Cats are recounted because two may have landed on one cell: 12 placements with one repeat
  // leave 11. WinTest needs the true number.
  b.CatCount = 0;
  for (int x = 1; x <= b.BoardWidth; ++x)
    for (int y = 1; y <= b.BoardHeight; ++y) {
      // Other cells hold their neighbouring cats plus 1: none gives 1, three give 4, and eight
      // give 9, which stays clear of CatCode.
      if (b.CellContent[x][y] == CatCode)
        ++b.CatCount;
      else
        b.CellContent[x][y] = static_cast<int16_t>(CountCatsAround(b, x, y) + 1);
    }

  // This first Xor draws the cursor that the next ToggleCursor will erase, so its cell must match
  // the CursorX and CursorY set below.
  PutCellSprite(s, 1, 1, s.sprites.CursorSprite, PutMode::Xor);
  b.CursorX = 1;
  b.CursorY = 1;

  // A button still held from before the game would otherwise count as a click on the board.
  WaitForButtonRelease(s.machine);

  d.SetPages(0, 1);
  d.ClearScreen();
  d.SetPages(1, 1);
  d.SetTextColour(6);
  MouseSetPage(s.machine, 1);
  // Cell (1,1) starts 16 pixels in from left and top, so an offset of 20 puts the pointer inside
  // it.
  MouseMoveTo(s.machine, b.left + 20, b.top + 20);

  b.MarkCount = 0;
  b.CorrectMarkCount = 0;
  b.UncoveredCount = 0;
  // To the nearest second, a half going to the even neighbour.
  b.StartTime = static_cast<int32_t>(std::nearbyint(s.machine.Clock()));
}

Next PlayGame(Session& s) {
  StartGame(s);
  switch (PlayLoop(s)) {
    case GameOutcome::Lost:
      return LoseGame(s);
    case GameOutcome::Won:
      return WinGame(s);
    // An abandoned game skips both closing screens and leaves the program, not just the game.
    case GameOutcome::Abandoned:
      break;
  }
  return Next::Exit;
}

}  // namespace kobi
