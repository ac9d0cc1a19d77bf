// Tells the page which of the game's screens comes next, so that the page's
// own work waits for a moment between games, and where a game is played in
// the picture, so that a phone can frame the board.
#pragma once

#include <optional>

#include "game/session.h"

namespace kobi {

// Sets the page body's data-kobi-screen to the screen's name ("menu",
// "game", "custom-game", "low-scores", "colours" or "exit") and sends the
// document a "kobi-screen" event with that name.
void TellPageTheScreen(Next next);

// Where a game is played, in screen pixels: the board's cells and the
// status line above them, from its first character to its last.
struct PlayArea {
  int board_x = 0;
  int board_y = 0;
  int board_w = 0;
  int board_h = 0;
  int status_x = 0;
  int status_y = 0;
  int status_w = 0;
  int status_h = 0;
  bool operator==(const PlayArea&) const = default;
};

// The play area while the session's game shows its board and status line;
// nothing before the board is set up and once the game's end is told (its
// messages lie below the board, and the player must see them).
std::optional<PlayArea> PlayAreaShown(Session& session);

}  // namespace kobi
