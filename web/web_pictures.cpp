// The title's pictures written from their pixels into the files the title
// reads: the module carries the pixels, which compress far better than the
// files' planes of bits.
#include "web/web_pictures.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/picture_file.h"
#include "files/whole_file_writer.h"

namespace kobi {

namespace {

// The picture drawn on a page of a display of its own and captured as the
// game captures an image: the files' layout, each row as four planes of bits.
std::vector<uint8_t> CaptureLayout(const ShippedPicture& picture) {
  Display display;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) display.SetPixel(x, y, picture.pixels[y * picture.width + x]);
  std::vector<uint8_t> image(ImageBytes(picture.width, picture.height));
  display.CaptureImage(0, 0, picture.width - 1, picture.height - 1, image);
  return image;
}

}  // namespace

std::optional<std::string> WriteShippedPictures(const std::filesystem::path& directory) {
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST)
    return "cannot create " + directory.string() + ": " + std::strerror(errno);
  for (const ShippedPicture& picture : ShippedPictures()) {
    const FileWrite written = WriteWholeFile(directory / picture.name, PictureFileBytes(CaptureLayout(picture)));
    if (written.status != FileWriteStatus::Ok) return written.reason;
  }
  return std::nullopt;
}

}  // namespace kobi
