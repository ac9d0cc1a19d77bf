// One game's board: the cells, where the board sits on the screen, and the
// counters the play loop keeps. The difficulty table it is set up from is
// the settings' (settings/difficulty.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "settings/difficulty.h"

namespace kobi {

inline constexpr int kMaxCells = kMaxBoardWidth * kMaxBoardHeight;

inline constexpr int16_t CatCode = 10;

enum CellStateValue : int16_t { Covered = 1, Flag = 2, Query = 3, Open = 5 };

struct PixelPoint {
  int x = 0;
  int y = 0;
};

struct CellPoint {
  int x = 0;
  int y = 0;
  bool operator==(const CellPoint&) const = default;
};

struct Board {
  // Addressed [x][y] from 1; index 0 is unused.
  using Cells = std::array<std::array<int16_t, kMaxBoardHeight + 1>, kMaxBoardWidth + 1>;
  Cells CellContent{};
  Cells CellState{};

  int16_t BoardWidth = 0;
  int16_t BoardHeight = 0;
  int16_t CatCount = 0;
  int16_t MarkCount = 0;
  int16_t CorrectMarkCount = 0;
  int16_t UncoveredCount = 0;
  int32_t StartTime = 0;
  int16_t HandReveal = 0;
  int16_t CursorX = 1;
  int16_t CursorY = 1;
  int16_t StepX = 0;
  int16_t StepY = 0;

  // BoardOrigin: the board is centred on the screen.
  int left = 0;
  int top = 0;

  void SetSize(int width, int height) {
    BoardWidth = static_cast<int16_t>(width);
    BoardHeight = static_cast<int16_t>(height);
    left = 304 - 8 * width;
    top = 159 - 8 * height;
  }

  PixelPoint CellToPixel(int x, int y) const { return {left + 16 * x, top + 16 * y}; }

  std::optional<CellPoint> PixelToCell(int px, int py) const {
    if (px < left + 16 || px > left + 16 * BoardWidth + 15) return std::nullopt;
    if (py < top + 16 || py > top + 16 * BoardHeight + 15) return std::nullopt;
    return CellPoint{(px - left) / 16, (py - top) / 16};
  }
};

}  // namespace kobi
