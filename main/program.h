// One run of the game, from the title screen to the exit, on any platform.
#pragma once

#include <filesystem>

#include "platform/platform.h"

namespace kobi {

// Runs the game with its files in `dir` and gives the exit status.
int RunGame(Platform& platform, const std::filesystem::path& dir);

}  // namespace kobi
