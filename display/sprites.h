// The 16 small 15 x 15 images the board and the menus are drawn from. They
// are drawn and captured at every start, so every pixel is a colour role.
#pragma once

#include <array>
#include <cstdint>

#include "display/display.h"

namespace kobi {

inline constexpr int kSpriteSize = 15;
using SpriteBuffer = std::array<uint8_t, 202>;

struct SpriteSet {
  SpriteBuffer CursorSprite{};
  SpriteBuffer ButtonSprite{};
  SpriteBuffer FlagSprite{};
  SpriteBuffer QuerySprite{};
  SpriteBuffer OpenSprite{};
  std::array<SpriteBuffer, 9> DigitSprite{};  // 1 to 8; entry 0 is unused
  SpriteBuffer CatSprite{};
  SpriteBuffer WrongMarkSprite{};
  SpriteBuffer CheeseSprite{};
};

// Draws the set on the active page (page 1, hidden) and captures it.
void BuildSprites(Display& display, SpriteSet& sprites);

}  // namespace kobi
