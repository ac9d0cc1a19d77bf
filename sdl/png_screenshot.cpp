// Screenshots: the visible page as a 16-colour PNG with the screen's own
// palette, so that each pixel keeps its attribute.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "display/display.h"
#include "platform/screenshot_picture.h"
#include "sdl/png_screenshot.h"

namespace kobi::sdl {

namespace {

constexpr int kMostAttempts = 1000;

// Creates `path` only if nothing is there yet; -1 with errno otherwise.
int CreateNewFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::string SaveScreenshot(const std::string& directory, const std::tm& local_time, const uint8_t* page,
                           const std::array<uint8_t, 16>& palette) {
  const ScreenshotPicture picture = ScreenshotPictureOf(page, palette);

  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    std::string path = (std::filesystem::path(directory) / ScreenshotName(local_time, attempt)).string();
    int fd = CreateNewFile(path);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + ErrnoText());
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
      std::string why = ErrnoText();
      close(fd);
      unlink(path.c_str());
      throw std::runtime_error("cannot write " + path + ": " + why);
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    bool written = png_image_write_to_stdio(&image, file, 0, picture.indices.data(), kScreenWidth,
                                            picture.colour_map.data()) != 0;
    std::string why = written ? "" : image.message;
    png_image_free(&image);
    if (std::fclose(file) != 0 && written) {
      written = false;
      why = ErrnoText();
    }
    if (!written) {
      unlink(path.c_str());
      throw std::runtime_error("cannot write " + path + ": " + why);
    }
    return path;
  }
  throw std::runtime_error("no free screenshot name in " + directory);
}

}  // namespace kobi::sdl
