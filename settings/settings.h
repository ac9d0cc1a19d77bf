// Everything the game remembers from one run to the next, and the file
// "kobi4.dat" that keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "display/display.h"
#include "settings/difficulty.h"

namespace kobi {

inline constexpr int16_t kNoScore = 9999;
inline constexpr const char* kSettingsFileName = "kobi4.dat";

struct SettingsRecord {
  std::array<int16_t, 3> LowScore{kNoScore, kNoScore, kNoScore};
  std::array<std::string, 3> LowName{};
  Difficulty Custom{};  // row 4 of the difficulty table
  PaletteColours PaletteTable{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  int16_t SoundOn = 1;
};

// The difficulty table: rows 1 to 3 are fixed, row 4 is the custom game.
inline Difficulty DifficultyRow(const SettingsRecord& settings, int row) {
  return row == 4 ? settings.Custom : kFixedDifficulties.at(row - 1);
}

}  // namespace kobi
