// One run of the game, from the title screen to the exit, on any platform.
#pragma once

#include <filesystem>
#include <optional>

#include "game/session.h"
#include "platform/platform.h"

namespace kobi {

// The exit status when the display went away (the settings were saved
// first if they had been read).
inline constexpr int kExitDisplayLost = 3;

// Runs the game with its files in `dir` and gives the exit status: 0, 1
// when something failed (the player was told what), kExitDisplayLost.
int RunGame(Platform& platform, const std::filesystem::path& dir);

// The start-up before the first menu: the title screen, the settings file
// and the sprite set. Gives the exit status when the game ends there.
std::optional<int> StartUp(Session& session);

// The part of StartUp after the title screen: the settings file and the
// sprite set.
std::optional<int> StartUpAfterTitle(Session& session);

// Runs one screen and gives the one that comes next.
Next RunScreen(Session& session, Next screen);

}  // namespace kobi
