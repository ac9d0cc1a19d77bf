// The main menu and the screens it leads to.
#pragma once

#include "game/session.h"

namespace kobi {

// The hub: draws the menu on every entry and waits for a choice.
Next MainMenu(Session& session);
Next ShowLowScores(Session& session);
Next EditColours(Session& session);
Next EditCustomGame(Session& session);

}  // namespace kobi
