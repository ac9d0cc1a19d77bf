// One game: the cursor, the clicks and the clock until won or lost.
#include <cmath>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "game/game.h"

namespace kobi {

namespace {

// Drawing with Xor twice restores the picture, so calls work in pairs: one at the old cell to
// erase, one at the new cell to show. Changing CursorX or CursorY without a call before and after
// leaves a stray cursor behind.
void ToggleCursor(Session& s) {
  PutCellSprite(s, s.board.CursorX, s.board.CursorY, s.sprites.CursorSprite, PutMode::Xor);
}

// Ends with text colour 6, which the running clock in PollForAction is then printed in.
void WriteStatusLine(Session& s) {
  Display& d = s.display();
  d.Locate(1, 22);
  d.PrintText("CATS = ", Ending::None);
  d.PrintNumber(s.board.CatCount, Ending::None);
  d.PrintText(" MARKED = ", Ending::None);
  d.PrintNumber(s.board.MarkCount, Ending::None);
  d.PrintText("  Time = ", Ending::NextZone);
  d.SetTextColour(5);
  d.PrintText("     ESCape to Quit", Ending::Newline);
  d.SetTextColour(6);
}

// One polling pass after another until a key or a click on the board.
int PollForAction(Session& s) {
  Display& d = s.display();
  Board& b = s.board;
  while (true) {
    const int32_t elapsed = ElapsedTime(s);
    d.Locate(1, 53);
    d.PrintNumber(elapsed, Ending::Newline);
    // With StartTime 36000 and the clock at 36012.4, elapsed is 12 and the wake time 36013, just
    // when the displayed number must change.
    s.machine.WakeAt(static_cast<double>(b.StartTime) + elapsed + 1);  // the next second
    if (auto key = PollKey(s.machine)) return *key;
    MouseReading mouse = MouseRead(s.machine);
    if (mouse.buttons == 0) continue;
    auto cell = b.PixelToCell(mouse.x, mouse.y);
    if (!cell) continue;
    MouseHide(s.machine);
    ToggleCursor(s);
    b.CursorX = static_cast<int16_t>(cell->x);
    b.CursorY = static_cast<int16_t>(cell->y);
    ToggleCursor(s);
    // Button value 2 alone marks; any other press, both buttons (3) included, opens. Returning key
    // codes lets PlayLoop treat a click like a key pressed at the cell.
    const int code = mouse.buttons == 2 ? kKeyTab : kKeySpace;
    // Without this wait a button held down would be read again on the next pass and act twice.
    WaitForButtonRelease(s.machine);
    MouseShow(s.machine);
    return code;
  }
}

// The cursor wraps at the edges: on a board 10 wide, a step right from 10 gives 11 and so 1, and a
// step left from 1 gives 0 and so 10.
void Move(Session& s, int step_x, int step_y) {
  Board& b = s.board;
  b.StepX = static_cast<int16_t>(step_x);
  b.StepY = static_cast<int16_t>(step_y);
  ToggleCursor(s);
  b.CursorX = static_cast<int16_t>(b.CursorX + b.StepX);
  if (b.CursorX > b.BoardWidth) b.CursorX = 1;
  if (b.CursorX < 1) b.CursorX = b.BoardWidth;
  b.CursorY = static_cast<int16_t>(b.CursorY + b.StepY);
  if (b.CursorY > b.BoardHeight) b.CursorY = 1;
  if (b.CursorY < 1) b.CursorY = b.BoardHeight;
  ToggleCursor(s);
}

// Adding 1 walks the states: Covered 1 to Flag 2, Flag to Query 3, and Query to 4, which is turned
// back into Covered. An Open cell goes from 5 to 6 and falls to the last branch, which restores
// it.
void CycleMark(Session& s) {
  Board& b = s.board;
  const int x = b.CursorX, y = b.CursorY;
  const bool cat = b.CellContent[x][y] == CatCode;
  const int state = b.CellState[x][y] + 1;
  b.CellState[x][y] = static_cast<int16_t>(state);
  if (state == Flag) {
    PutCellSprite(s, x, y, s.sprites.FlagSprite, PutMode::Pset);
    // Pset has just painted over the cursor, so a single toggle puts it back. The same holds in
    // the branches below.
    ToggleCursor(s);
    ++b.MarkCount;
    if (cat) ++b.CorrectMarkCount;
  } else if (state == Query) {
    PutCellSprite(s, x, y, s.sprites.QuerySprite, PutMode::Pset);
    ToggleCursor(s);
    // Leaving Flag undoes both counts, so CorrectMarkCount stays the number of flags that stand on
    // cats.
    if (cat) --b.CorrectMarkCount;
    --b.MarkCount;
  } else if (state == Query + 1) {
    b.CellState[x][y] = Covered;
    PutCellSprite(s, x, y, s.sprites.ButtonSprite, PutMode::Pset);
    ToggleCursor(s);
  } else {
    b.CellState[x][y] = Open;
  }
  // When this mark wins the game, PlayLoop returns without rewriting the status line, so the final
  // count has to be printed here.
  s.display().Locate(1, 42);
  s.display().PrintNumber(b.MarkCount, Ending::Newline);
}

}  // namespace

int32_t ElapsedTime(Session& s) {
  // floor also rounds negative times down: clock 36002.4 with StartTime 36005 gives -3, where a
  // bare cast would give -2.
  return static_cast<int32_t>(std::floor(s.machine.Clock() - s.board.StartTime));
}

// There are two ways to win. With 100 cells and 12 cats, either 88 cells are uncovered, or exactly
// the 12 cats are flagged; a thirteenth flag on an empty cell blocks the second way.
bool WinTest(const Board& b) {
  return b.UncoveredCount == b.BoardWidth * b.BoardHeight - b.CatCount ||
         (b.MarkCount == b.CorrectMarkCount && b.CatCount == b.CorrectMarkCount);
}

GameOutcome PlayLoop(Session& s) {
  Board& b = s.board;
  while (true) {
    MouseShow(s.machine);
    WriteStatusLine(s);
    // Keys typed while the last action was being carried out are dropped, so moves do not pile up.
    DiscardKeys(s.machine);
    const int code = PollForAction(s);
    MouseHide(s.machine);
    switch (code) {
      case kKeyUp:
        Move(s, 0, -1);
        break;
      case kKeyDown:
        Move(s, 0, 1);
        break;
      case kKeyLeft:
        Move(s, -1, 0);
        break;
      case kKeyRight:
        Move(s, 1, 0);
        break;
      case kKeyEsc:
        return GameOutcome::Abandoned;
      case kKeyTab:
        CycleMark(s);
        if (WinTest(b)) return GameOutcome::Won;
        break;
      case kKeySpace: {
        const int x = b.CursorX, y = b.CursorY;
        // Flagged and queried cells are protected from opening until their mark is cycled back to
        // Covered.
        if (b.CellState[x][y] != Covered) break;
        // The state is set before FloodOpen runs, which skips cells that are not Covered and so
        // cannot count this one twice.
        b.CellState[x][y] = Open;
        // RevealCell clears this on an empty cell, so the cells FloodOpen opens afterwards earn no
        // time for cheese.
        b.HandReveal = 1;
        RevealCell(s, x, y);
        // RevealCell draws nothing for a cat; LoseGame shows it. This test must precede WinTest,
        // since the cat has already been added to UncoveredCount.
        if (b.CellContent[x][y] == CatCode) return GameOutcome::Lost;
        ToggleCursor(s);
        PlayEffect(s.machine, s.speaker, s.settings.SoundOn, kEffectClick);
        if (b.CellContent[x][y] == 1) FloodOpen(s, x, y);
        if (WinTest(b)) return GameOutcome::Won;
        break;
      }
      default:
        // A zero step erases and redraws the cursor in place, so other keys change nothing.
        Move(s, 0, 0);
        break;
    }
  }
}

}  // namespace kobi
