// Tells the page which of the game's screens comes next, so that the page's
// own work waits for a moment between games.
#pragma once

#include "game/session.h"

namespace kobi {

// Sets the page body's data-kobi-screen to the screen's name ("menu",
// "game", "custom-game", "low-scores", "colours" or "exit") and sends the
// document a "kobi-screen" event with that name.
void TellPageTheScreen(Next next);

}  // namespace kobi
