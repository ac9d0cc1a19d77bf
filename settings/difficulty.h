// The difficulty table: the three fixed games and the custom game's row.
#pragma once

#include <array>
#include <cstdint>

namespace kobi {

// The largest board, which the custom game may not exceed.
inline constexpr int kMaxBoardWidth = 35;
inline constexpr int kMaxBoardHeight = 20;

struct Difficulty {
  int16_t width = 0;
  int16_t height = 0;
  int16_t cats = 0;
};

// Rows 1 to 3 of the difficulty table; row 4 is the custom game of the settings.
inline constexpr std::array<Difficulty, 3> kFixedDifficulties = {Difficulty{8, 8, 10}, Difficulty{16, 16, 40},
                                                                 Difficulty{32, 16, 99}};

}  // namespace kobi
