// Screenshots: the visible page as a 16-colour PNG with the screen's own
// palette, so that each pixel keeps its attribute.
#include <png.h>

#include <csetjmp>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/display.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"
#include "platform/screenshot_picture.h"
#include "sdl/png_screenshot.h"

namespace kobi::sdl {

namespace {

constexpr int kMostAttempts = 1000;

// The page filled a 4:3 monitor: a pixel is 4/640 of the width across and
// 3/350 of the height down, 35 : 48 wide to tall. pHYs gives pixels per
// unit each way, the inverse of their size.
constexpr png_uint_32 kPixelsPerUnitAcross = 48;
constexpr png_uint_32 kPixelsPerUnitDown = 35;

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// Plain C inside: libpng reports errors by longjmp, so nothing here may
// need a destructor.
bool EncodePng(const ScreenshotPicture& picture, std::vector<png_bytep>& rows, std::string& bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = {picture.colour_map[3 * i], picture.colour_map[3 * i + 1], picture.colour_map[3 * i + 2]};
  png_set_PLTE(png, info, colours, 16);
  png_set_pHYs(png, info, kPixelsPerUnitAcross, kPixelsPerUnitDown, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_set_packing(png);  // one attribute a byte in, two a byte in the file
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string SaveScreenshot(const std::string& directory, const std::tm& local_time, const uint8_t* page,
                           const std::array<uint8_t, 16>& palette) {
  ScreenshotPicture picture = ScreenshotPictureOf(page, palette);
  std::vector<png_bytep> rows(kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) rows[y] = picture.indices.data() + y * kScreenWidth;
  std::string bytes;
  if (!EncodePng(picture, rows, bytes)) throw std::runtime_error("cannot make the PNG picture");

  // Written whole under a name not taken yet: a failed write (a full disk,
  // the file size limit) leaves no part of a picture behind.
  FileWriteOptions new_name_only;
  new_name_only.replace = false;
  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    const std::filesystem::path path = std::filesystem::path(directory) / ScreenshotName(local_time, attempt);
    const FileWrite written = WriteWholeFile(path, bytes, new_name_only);
    if (written.status == FileWriteStatus::Exists) continue;
    if (written.status == FileWriteStatus::Failed) throw std::runtime_error(written.reason);
    return ShownPath(path).string();
  }
  throw std::runtime_error("no free screenshot name in " + ShownPath(directory).string());
}

}  // namespace kobi::sdl
