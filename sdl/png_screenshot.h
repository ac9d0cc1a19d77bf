// Screenshots saved beside the game as 16-colour PNG files.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace kobi::sdl {

// Writes the page as a palette-indexed PNG into `directory` under the first
// ScreenshotName that is not taken, and gives the whole path written. Throws
// std::runtime_error, with a message for the player, when it cannot.
std::string SaveScreenshot(const std::string& directory, const std::tm& local_time, const uint8_t* page,
                           const std::array<uint8_t, 16>& palette);

}  // namespace kobi::sdl
