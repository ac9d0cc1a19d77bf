// The cat's head drawn for the small sizes of the icon.
#include "platform/cat_icon.h"

#include <array>
#include <string_view>

namespace kobi {

namespace {

// The left half of each row; the right half is its mirror image. The colours
// are the title cat's, from the 16-colour palette:
//   . clear   k black   D dark grey   g light grey   w white
//   p light magenta (ears, cheeks, nose)   c light cyan (eyes)
//   r red (collar)   y yellow (bell)
constexpr std::array<std::string_view, 16> kHead16 = {{
    "........",
    ".k......",
    ".kk.....",
    ".kpk....",
    ".kppkkkk",
    "kgpggDgD",
    "kgggggDg",
    "kggkkkgg",
    "kgkcwkgg",
    "kgkckkgg",
    "kggkkggg",
    "kpgggggp",
    "kgggwwwk",
    ".kgwwwkw",
    "..krrrrr",
    "...kkkry",
}};

constexpr std::array<std::string_view, 24> kHead24 = {{
    "............", "..k.........", "..kk........", "..kpk.......", "..kppk......", "..kpppkkkkkk",
    "..kppgggDggD", ".kgppgggDggD", ".kggggggggDg", "kggggggggggg", "kggkkkkkgggg", "kgkcckwckggg",
    "kgkckkkckggg", "kgkcckkckggg", "kggkkkkkgggg", "kDgggggggggp", "kpppggggwwwp", "kDggggwwwwww",
    ".kgggwwwwwkw", "..kggwwwwwwk", "...kkrrrrrrr", "....krrrrrry", ".....kkkkkyy", "............",
}};

constexpr std::array<std::string_view, 32> kHead32 = {{
    "................", "..k.............", "..kk............", "..kgk...........", "..kgpk..........",
    "..kgppk.........", "..kgpppk........", "..kgppppkkkkkkkk", "..kgpppggggDgggD", ".kggppgggggDgggD",
    ".kgggggggggggDgD", ".kggggggggggggDg", "kggggggggggggggg", "kgggkkkkkkgggggg", "kggkcccccckggggg",
    "kggkcckkwckggggg", "kggkckkkkckggggg", "kggkcckkkckggggg", "kgggkcccckgggggg", "kggggkkkkggggggg",
    "kDDggggggggggggp", "kgggpppggggwwwpp", "kDDgpppgggwwwwwk", "kgggggggwwwwwwwk", ".kggggggwwwwwkkw",
    ".kgggggwwwwwwwkk", "..kkgggggwwwwwww", "...kkrrrrrrrrrrr", "....krrrrrrrrrry", ".....kkrrrrrrryy",
    ".......kkkkkkkyy", "................",
}};
struct Ink {
  char letter;
  uint32_t rgb;
};

constexpr std::array<Ink, 8> kInks = {{
    {'k', 0x000000},
    {'D', 0x555555},
    {'g', 0xAAAAAA},
    {'w', 0xFFFFFF},
    {'p', 0xFF55FF},
    {'c', 0x55FFFF},
    {'r', 0xAA0000},
    {'y', 0xFFFF55},
}};

template <size_t N>
std::vector<uint8_t> Paint(const std::array<std::string_view, N>& halves) {
  std::vector<uint8_t> rgba(N * N * 4, 0);
  for (size_t y = 0; y < N; ++y) {
    for (size_t x = 0; x < N; ++x) {
      const char letter = halves[y][x < N / 2 ? x : N - 1 - x];
      for (const Ink& ink : kInks) {
        if (ink.letter != letter) continue;
        uint8_t* pixel = &rgba[(y * N + x) * 4];
        pixel[0] = static_cast<uint8_t>(ink.rgb >> 16);
        pixel[1] = static_cast<uint8_t>(ink.rgb >> 8);
        pixel[2] = static_cast<uint8_t>(ink.rgb);
        pixel[3] = 0xFF;
      }
    }
  }
  return rgba;
}

}  // namespace

bool HasSmallCatIcon(int size) { return size == 16 || size == 24 || size == 32; }

std::vector<uint8_t> SmallCatIcon(int size) {
  switch (size) {
    case 16:
      return Paint(kHead16);
    case 24:
      return Paint(kHead24);
    case 32:
      return Paint(kHead32);
    default:
      return {};
  }
}

}  // namespace kobi
