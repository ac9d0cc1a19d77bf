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

// The capture layout: each row as four planes of bits, the leftmost pixel in
// a byte's highest bit.
std::vector<uint8_t> CaptureLayout(const ShippedPicture& picture) {
  const int w = picture.width, h = picture.height, row = (w + 7) / 8;
  std::vector<uint8_t> image(ImageBytes(w, h), 0);
  image[0] = static_cast<uint8_t>(w & 0xFF);
  image[1] = static_cast<uint8_t>(w >> 8);
  image[2] = static_cast<uint8_t>(h & 0xFF);
  image[3] = static_cast<uint8_t>(h >> 8);
  for (int v = 0; v < h; ++v)
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t* out = &image[4 + (v * 4 + plane) * row];
      for (int u = 0; u < w; ++u)
        if ((picture.pixels[v * w + u] >> plane) & 1) out[u / 8] |= 0x80 >> (u % 8);
    }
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
