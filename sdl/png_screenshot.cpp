// Screenshots: the visible page as a 16-colour PNG with the screen's own
// palette, so that each pixel keeps its attribute. libpng is loaded at the
// first screenshot, not at every start: most runs never take one.
#include <dlfcn.h>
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

#define KOBI_TEXT(x) #x
#define KOBI_NUMBER_TEXT(x) KOBI_TEXT(x)
// The library the headers belong to, by its soname.
constexpr const char* kLibPng = "libpng" KOBI_NUMBER_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." KOBI_NUMBER_TEXT(
    PNG_LIBPNG_VER_SONUM);

// The functions of libpng's that a screenshot calls, found once.
struct LibPng {
#define KOBI_PNG_FUNCTIONS(F)                                                                                   \
  F(create_write_struct) F(create_info_struct) F(destroy_write_struct) F(set_longjmp_fn) F(set_write_fn)         \
  F(get_io_ptr) F(set_IHDR) F(set_PLTE) F(set_pHYs) F(write_info) F(set_packing) F(write_image) F(write_end)
#define KOBI_PNG_POINTER(name) decltype(&png_##name) name = nullptr;
  KOBI_PNG_FUNCTIONS(KOBI_PNG_POINTER)
  bool loaded = false;
};

// libpng, loaded for good at the first call.
const LibPng& TheLibPng() {
  static const LibPng lib = [] {
    LibPng found;
    void* handle = dlopen(kLibPng, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return found;
    bool all = true;
#define KOBI_PNG_FIND(name)                                                               \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, "png_" #name)); \
  all = all && found.name != nullptr;
    KOBI_PNG_FUNCTIONS(KOBI_PNG_FIND)
    found.loaded = all;
    return found;
  }();
  return lib;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(TheLibPng().get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// Plain C inside: libpng reports errors by longjmp, so nothing here may
// need a destructor.
bool EncodePng(const LibPng& lib, const ScreenshotPicture& picture, std::vector<png_bytep>& rows,
               std::string& bytes) {
  png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = lib.create_info_struct(png);
  if (info == nullptr || setjmp(*lib.set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    lib.destroy_write_struct(&png, &info);
    return false;
  }
  lib.set_write_fn(png, &bytes, AppendBytes, NoFlush);
  lib.set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = {picture.colour_map[3 * i], picture.colour_map[3 * i + 1], picture.colour_map[3 * i + 2]};
  lib.set_PLTE(png, info, colours, 16);
  lib.set_pHYs(png, info, kPixelsPerUnitAcross, kPixelsPerUnitDown, PNG_RESOLUTION_UNKNOWN);
  lib.write_info(png, info);
  lib.set_packing(png);  // one attribute a byte in, two a byte in the file
  lib.write_image(png, rows.data());
  lib.write_end(png, nullptr);
  lib.destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string SaveScreenshot(const std::string& directory, const std::tm& local_time, const uint8_t* page,
                           const std::array<uint8_t, 16>& palette) {
  ScreenshotPicture picture = ScreenshotPictureOf(page, palette);
  std::vector<png_bytep> rows(kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) rows[y] = picture.indices.data() + y * kScreenWidth;
  const LibPng& lib = TheLibPng();
  if (!lib.loaded) throw std::runtime_error(std::string(kLibPng) + " cannot be loaded (is libpng installed?)");
  std::string bytes;
  if (!EncodePng(lib, picture, rows, bytes)) throw std::runtime_error("cannot make the PNG picture");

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
