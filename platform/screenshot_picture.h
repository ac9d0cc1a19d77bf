// What a screenshot holds and what it is called, whichever backend saves it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kobi {

// "kobi-YYYYMMDD-HHMMSS.png", and "-N" before ".png" for attempt N >= 2.
std::string ScreenshotName(const std::tm& local_time, int attempt);

// What a screenshot holds: each pixel's attribute, and the colour each
// attribute shows.
struct ScreenshotPicture {
  std::vector<uint8_t> indices;              // 640 x 350 attributes 0..15, row by row
  std::array<uint8_t, 16 * 3> colour_map{};  // red, green and blue of each attribute
};
ScreenshotPicture ScreenshotPictureOf(const uint8_t* page, const std::array<uint8_t, 16>& palette);

}  // namespace kobi
