// The pixels of a page of the screen, two to a byte: the left one in the
// low four bits. A page is 112,000 bytes where a byte a pixel would take
// twice that, and the game keeps three or four of them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace kobi {

inline const uint8_t* PageRow(const uint8_t* page, int y) { return page + y * kPageRowBytes; }
inline uint8_t* PageRow(uint8_t* page, int y) { return page + y * kPageRowBytes; }

// The attribute at column x of a row.
inline int PixelOfRow(const uint8_t* row, int x) { return (row[x / 2] >> ((x & 1) * 4)) & 15; }

inline int PixelAt(const uint8_t* page, int x, int y) { return PixelOfRow(PageRow(page, y), x); }

inline void SetPixelAt(uint8_t* page, int x, int y, int attribute) {
  uint8_t& two = page[y * kPageRowBytes + x / 2];
  two = (x & 1) != 0 ? static_cast<uint8_t>((two & 0x0F) | attribute << 4)
                     : static_cast<uint8_t>((two & 0xF0) | attribute);
}

// The two-pixel byte of one attribute.
constexpr uint8_t TwoPixels(int attribute) { return static_cast<uint8_t>(attribute * 0x11); }

// Columns first..last of a row, one attribute a byte, into `out` (out[0] is
// column `first`).
inline void UnpackRow(const uint8_t* row, int first, int last, uint8_t* out) {
  int x = first;
  if ((x & 1) != 0 && x <= last) *out++ = static_cast<uint8_t>(row[x++ / 2] >> 4);
  const int pairs = (last - x + 1) / 2;
  const uint8_t* from = row + x / 2;
  for (int i = 0; i < pairs; ++i) {
    out[2 * i] = from[i] & 15;
    out[2 * i + 1] = static_cast<uint8_t>(from[i] >> 4);
  }
  x += 2 * pairs;
  if (x <= last) out[2 * pairs] = row[x / 2] & 15;
}

// Puts `count` attributes into a row from column `first` on; gives whether
// any pixel changed.
inline bool PutRowPixels(uint8_t* row, int first, const uint8_t* attributes, int count) {
  uint8_t differ = 0;
  int x = first;
  const int past = first + count;
  if ((x & 1) != 0 && x < past) {
    uint8_t& two = row[x++ / 2];
    const auto now = static_cast<uint8_t>((two & 0x0F) | *attributes++ << 4);
    differ |= two ^ now;
    two = now;
  }
  if constexpr (std::endian::native == std::endian::little) {
    // Eight at a time: the attributes' bytes as a word, each next to its
    // right neighbour shifted up four bits, every other byte kept.
    for (; x + 8 <= past; x += 8, attributes += 8) {
      uint64_t eight = 0;
      std::memcpy(&eight, attributes, sizeof eight);
      uint64_t pairs = (eight | eight >> 4) & 0x00FF00FF00FF00FFu;
      pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFu;
      const auto now = static_cast<uint32_t>(pairs | pairs >> 16);
      uint32_t before = 0;
      std::memcpy(&before, row + x / 2, sizeof before);
      differ |= before != now;
      std::memcpy(row + x / 2, &now, sizeof now);
    }
  }
  for (; x + 2 <= past; x += 2, attributes += 2) {
    uint8_t& two = row[x / 2];
    const auto now = static_cast<uint8_t>(attributes[0] | attributes[1] << 4);
    differ |= two ^ now;
    two = now;
  }
  if (x < past) {
    uint8_t& two = row[x / 2];
    const auto now = static_cast<uint8_t>((two & 0xF0) | *attributes);
    differ |= two ^ now;
    two = now;
  }
  return differ != 0;
}

// A whole page one attribute a byte (640 x 350), and back; only the low
// four bits of each attribute are kept.
inline std::vector<uint8_t> UnpackPage(const uint8_t* page) {
  std::vector<uint8_t> attributes(kPagePixels);
  for (int y = 0; y < kScreenHeight; ++y)
    UnpackRow(PageRow(page, y), 0, kScreenWidth - 1, attributes.data() + y * kScreenWidth);
  return attributes;
}

inline std::vector<uint8_t> PackPage(std::span<const uint8_t> attributes) {
  std::vector<uint8_t> page(kPageBytes);
  for (size_t i = 0; i + 1 < attributes.size() && i / 2 < page.size(); i += 2)
    page[i / 2] = static_cast<uint8_t>((attributes[i] & 15) | (attributes[i + 1] & 15) << 4);
  return page;
}

}  // namespace kobi
