// The 8 x 14 text font, one glyph per Latin-1 code; row 0 is the top and
// bit 7 of a row is its leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace kobi {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;
using Glyph = std::array<uint8_t, kGlyphHeight>;

extern const std::array<Glyph, 256> kFont;

}  // namespace kobi
