// What a screenshot holds and what it is called, on the desktop and in a
// browser alike.
#include "platform/screenshot_picture.h"

#include "platform/digits.h"
#include "platform/page_pixels.h"
#include "platform/platform.h"

namespace kobi {

std::string ScreenshotName(const std::tm& local_time, int attempt) {
  // As strftime's "%Y%m%d-%H%M%S", which would bring its own code into the web page's script.
  std::string name = "kobi-" + ZeroPadded(local_time.tm_year + 1900LL, 4) + ZeroPadded(local_time.tm_mon + 1, 2) +
                     ZeroPadded(local_time.tm_mday, 2) + "-" + ZeroPadded(local_time.tm_hour, 2) +
                     ZeroPadded(local_time.tm_min, 2) + ZeroPadded(local_time.tm_sec, 2);
  if (attempt >= 2) name += "-" + std::to_string(attempt);
  return name + ".png";
}

ScreenshotPicture ScreenshotPictureOf(const uint8_t* page, const std::array<uint8_t, 16>& palette) {
  ScreenshotPicture picture;
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint32_t rgb = ColourToRgb(palette[i]);
    picture.colour_map[3 * i] = static_cast<uint8_t>(rgb >> 16);
    picture.colour_map[3 * i + 1] = static_cast<uint8_t>(rgb >> 8);
    picture.colour_map[3 * i + 2] = static_cast<uint8_t>(rgb);
  }
  picture.indices = UnpackPage(page);
  return picture;
}

}  // namespace kobi
