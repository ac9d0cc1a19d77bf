// What a player meets during a run, line by line: a hash of each frame
// (pixels, palette, pointer) and each tone, to compare runs by (the golden
// replays on every backend).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/digits.h"
#include "platform/platform.h"

namespace kobi {

inline uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
  return hash;
}

inline std::string FrameLine(const Frame& frame) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  // The page eight pixels at a time, the leftmost in the top four bits.
  for (int i = 0; i < kPageBytes; i += 4) {
    uint32_t packed = 0;
    for (int j = 0; j < 4; ++j) packed = packed << 8 | (frame.pixels[i + j] & 15) << 4 | frame.pixels[i + j] >> 4;
    hash = HashBytes(hash, &packed, sizeof packed);
  }
  hash = HashBytes(hash, frame.palette.data(), frame.palette.size());
  const PointerPicture& p = frame.pointer;
  if (p.shown) {
    const int where[] = {p.x, p.y, p.hot_x, p.hot_y};
    hash = HashBytes(hash, where, sizeof where);
    hash = HashBytes(hash, p.screen_mask.data(), sizeof p.screen_mask);
    hash = HashBytes(hash, p.pointer_mask.data(), sizeof p.pointer_mask);
  }
  return "frame " + HexWord(hash) + "\n";
}

// The length to the microsecond, counted in whole numbers: formatting a
// floating point number would bring floating point formatting into the web
// page's module.
inline std::string SoundLine(int hz, double seconds) {
  const long long micros = std::llround(seconds * 1e6);
  return "tone " + std::to_string(hz) + (micros < 0 ? " -" : " ") + std::to_string(std::llabs(micros) / 1000000) +
         "." + ZeroPadded(std::llabs(micros) % 1000000, 6) + "\n";
}

}  // namespace kobi
