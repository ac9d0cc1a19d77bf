// A game from its set-up to its end: the board built behind a "WORKING"
// notice, the play loop, and the loss or win that follows.
#pragma once

#include "game/session.h"

namespace kobi {

// Plays one game of difficulty row `MenuChoice`; leads back to the menu or out.
Next PlayGame(Session& session);

// Draws a sprite on a board cell of the running game.
void PutCellSprite(Session& session, int x, int y, const SpriteBuffer& sprite, PutMode mode);

// The steps of a game, for the play loop and the tests.
void StartGame(Session& session);
void RevealCell(Session& session, int x, int y);
void FloodOpen(Session& session, int x, int y);

enum class GameOutcome { Lost, Won, Abandoned };
GameOutcome PlayLoop(Session& session);
bool WinTest(const Board& board);
// Seconds since the start of play, rounded down; negative after an early cheese.
int32_t ElapsedTime(Session& session);

Next LoseGame(Session& session);
Next WinGame(Session& session);
Next WaitToContinue(Session& session);

}  // namespace kobi
