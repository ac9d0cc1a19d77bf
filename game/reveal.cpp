// Uncovering: one button, or a flood over the empty cells.
#include <algorithm>
#include <array>

#include "game/game.h"

namespace kobi {

void RevealCell(Session& s, int x, int y) {
  Board& b = s.board;
  ++b.UncoveredCount;
  const int content = b.CellContent[x][y];
  if (content == 1) {
    // About one empty cell in twenty shows cheese; found by hand it takes
    // five seconds off the clock.
    if (s.random.Next() > 0.05) {
      PutCellSprite(s, x, y, s.sprites.OpenSprite, PutMode::Pset);
    } else {
      PutCellSprite(s, x, y, s.sprites.CheeseSprite, PutMode::Pset);
      if (b.HandReveal == 1) b.StartTime += 5;
    }
    b.HandReveal = 0;
  } else if (content >= 2 && content <= 9) {
    PutCellSprite(s, x, y, s.sprites.DigitSprite[content - 1], PutMode::Pset);
  }
}

void FloodOpen(Session& s, int x0, int y0) {
  Board& b = s.board;
  // Every entry is an empty cell opened just before it was pushed, so the
  // stack never holds more entries than the board has cells.
  std::array<CellPoint, kMaxCells> RevealStack;
  int top = 0;
  RevealStack[top++] = {x0, y0};
  while (top > 0) {
    const CellPoint centre = RevealStack[top - 1];
    bool pushed = false;
    for (int i = std::max(1, centre.x - 1); i <= std::min<int>(b.BoardWidth, centre.x + 1) && !pushed; ++i)
      for (int j = std::max(1, centre.y - 1); j <= std::min<int>(b.BoardHeight, centre.y + 1); ++j) {
        if ((i == centre.x && j == centre.y) || b.CellState[i][j] != Covered) continue;
        b.CellState[i][j] = Open;
        RevealCell(s, i, j);
        if (b.CellContent[i][j] == 1) {
          RevealStack[top++] = {i, j};
          pushed = true;  // scan the new top's window from its first cell
          break;
        }
      }
    if (!pushed) --top;
  }
}

}  // namespace kobi
