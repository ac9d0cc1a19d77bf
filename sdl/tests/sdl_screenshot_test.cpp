// Screenshots: their names and the PNG files written.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/cat_icon.h"
#include "platform/screenshot_picture.h"
#include "sdl/png_screenshot.h"
#include "sdl/sdl_platform.h"
#include "sdl/window_file.h"
#include "platform/page_pixels.h"

namespace kobi::sdl {
namespace {

// What DecodePng takes out of a picture file so that the tests can compare it with the page and
// palette that were saved. The values set here are what remains when a part is absent: a picture
// without a pHYs chunk keeps 0, 0 and unit -1, which no check here accepts.
struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colour_type = -1;
  std::vector<png_color> palette;
  std::vector<uint8_t> indices;  // one byte a pixel
  png_uint_32 pixels_per_unit_x = 0, pixels_per_unit_y = 0;
  int unit = -1;
};

// Plain C inside: libpng reports errors by longjmp.
bool DecodePng(FILE* file, DecodedPng& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 the first time; any later libpng error jumps back here with another value, so
  // this one branch frees the reader for every failing call below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colour_type = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  // The entries are copied because colours points into memory that info owns, which is freed
  // before the function returns.
  if (png_get_PLTE(png, info, &colours, &count) != 0) out.palette.assign(colours, colours + count);
  png_get_pHYs(png, info, &out.pixels_per_unit_x, &out.pixels_per_unit_y, &out.unit);
  // Unpacks pixels of 1, 2 or 4 bits to one byte each without changing their values. It has to
  // come before png_read_update_info, and the row loop relies on it: each row then fills exactly
  // width bytes of indices.
  png_set_packing(png);
  png_read_update_info(png, info);
  out.indices.resize(static_cast<size_t>(out.width) * out.height);
  for (png_uint_32 y = 0; y < out.height; ++y) png_read_row(png, &out.indices[y * out.width], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Throws for a missing or unreadable picture, so the test that called it fails with the path in
// the message. The file is closed before the result is looked at, which covers both outcomes.
DecodedPng ReadPng(const std::filesystem::path& path) {
  DecodedPng decoded;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("no file " + path.string());
  bool ok = DecodePng(file, decoded);
  std::fclose(file);
  if (!ok) throw std::runtime_error("not a PNG: " + path.string());
  return decoded;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string and is the
    // directory's real name only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "kobi-shot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

// A fixed time, so that file names can be foretold. tm counts years from 1900 and months from 0,
// which makes this 2024-03-05 07:08:09 and the name kobi-20240305-070809.
std::tm SomeMorning() {
  std::tm time{};
  time.tm_year = 2024 - 1900;
  time.tm_mon = 2;  // March
  time.tm_mday = 5;
  time.tm_hour = 7;
  time.tm_min = 8;
  time.tm_sec = 9;
  return time;
}

TEST_F(ScreenshotTest, SavesThePageWithItsPaletteAndNeverOverwrites) {
  std::vector<uint8_t> page(kPagePixels);
  // The attribute changes every 7 pixels and shifts by one more on each row, so swapped, shifted
  // or repeated rows would show. Pixel 100 in the top row gets 100 / 7 = 14.
  for (int i = 0; i < kPagePixels; ++i) page[i] = static_cast<uint8_t>((i / 7 + i / kScreenWidth) % 16);
  // Entry 6 holds 20 and entry 8 holds 56, so a writer that took the entry's number for its colour
  // would be caught.
  const std::array<uint8_t, 16> palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

  std::string first = SaveScreenshot(dir_.string(), SomeMorning(), PackPage(page).data(), palette);
  // The same second again: the name is taken, so the number 2 is added, and the loop below reads
  // both files to see that the first is still whole.
  std::string second = SaveScreenshot(dir_.string(), SomeMorning(), PackPage(page).data(), palette);
  EXPECT_EQ(first, (dir_ / "kobi-20240305-070809.png").string());
  EXPECT_EQ(second, (dir_ / "kobi-20240305-070809-2.png").string());

  for (const std::string& path : {first, second}) {
    SCOPED_TRACE(path);
    DecodedPng png = ReadPng(path);
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 350u);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      uint32_t rgb = ColourToRgb(palette[i]);
      EXPECT_EQ(png.palette[i].red, rgb >> 16 & 0xff) << "entry " << i;
      EXPECT_EQ(png.palette[i].green, rgb >> 8 & 0xff) << "entry " << i;
      EXPECT_EQ(png.palette[i].blue, rgb & 0xff) << "entry " << i;
    }
    EXPECT_EQ(png.indices, page);
    // Shown at 4:3, a pixel is 35 wide to 48 tall: a viewer that reads
    // the aspect shows the picture as the window does.
    EXPECT_EQ(png.pixels_per_unit_x, 48u);
    // The units are pixels per length, so the larger number belongs to the narrower side: 640 / 48
    // = 13.33 wide and 350 / 35 = 10 tall, which is 4:3.
    EXPECT_EQ(png.pixels_per_unit_y, 35u);
    EXPECT_EQ(png.unit, PNG_RESOLUTION_UNKNOWN);
  }
  // Saved beside the game, it names the whole path all the same.
  const std::filesystem::path old_dir = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back straight after the save,
  // before TearDown removes dir_.
  std::filesystem::current_path(dir_);
  const std::string third = SaveScreenshot(".", SomeMorning(), PackPage(page).data(), palette);
  std::filesystem::current_path(old_dir);
  EXPECT_EQ(third, (dir_ / "kobi-20240305-070809-3.png").string());
  EXPECT_EQ(ReadPng(third).indices, page);
}

// Under a file size limit (ulimit -f) the game lives on: the screenshot is
// refused with the reason and leaves no part of a picture, and the window
// file's write fails as on a full disk.
TEST_F(ScreenshotTest, AFileSizeLimitRefusesTheWriteAndLeavesNoPart) {
  std::vector<uint8_t> page(kPagePixels);
  uint32_t noise = 12345;
  // Random attributes compress badly, so the picture is far larger than the limit. Bits 16 to 19
  // are taken because the lowest bits of such a generator repeat after a few steps.
  for (uint8_t& pixel : page) pixel = (noise = noise * 1103515245 + 12345) >> 16 & 15;
  // Empties the output buffers first, or the child would inherit a copy of unwritten text that
  // could be printed twice.
  std::fflush(nullptr);
  // The limit is set in a child because it holds for a whole process and would hit the test
  // program's own files. The child reports through its exit code and leaves by _exit, so it runs
  // neither the remaining tests nor TearDown, which would delete the parent's directory.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrepareProcess();
    // Both the soft and the hard limit, in bytes. A write beyond it raises SIGXFSZ, which kills a
    // process by default; the parent's WIFEXITED check fails if that happens.
    rlimit tiny{64, 64};
    if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) _exit(10);
    try {
      SaveScreenshot(dir_.string(), SomeMorning(), PackPage(page).data(), {});
      _exit(11);
    } catch (const std::runtime_error& error) {
      if (std::string(error.what()).find("File too large") == std::string::npos) _exit(12);
    }
    // Must be checked before the window file is written, since that write creates the config
    // directory in dir_.
    if (!std::filesystem::is_empty(dir_)) _exit(13);
    const WindowSettings wide{1280, 960, false, {}};
    auto failure = WriteWindowFile(dir_ / "config" / kWindowFileName, wide);
    rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &none);
    if (!failure || failure->find("File too large") == std::string::npos) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: saved, 12: no reason, 13: a part left, 14: window file";
}

// The directory "missing" is never created, so the save has to throw rather than make it.
TEST_F(ScreenshotTest, ThirdNameAndUnwritableDirectory) {
  EXPECT_EQ(ScreenshotName(SomeMorning(), 3), "kobi-20240305-070809-3.png");
  std::vector<uint8_t> page(kPagePixels, 0);
  EXPECT_THROW(SaveScreenshot((dir_ / "missing").string(), SomeMorning(), PackPage(page).data(), {}),
               std::runtime_error);
}

}  // namespace
}  // namespace kobi::sdl

namespace kobi {
namespace {

// The small icons are drawings in whole pixels of the game's colours: no
// pixel half transparent, none a colour between two others, as scaling a
// larger picture down would give. The larger ones are the title's cat.
TEST(DesktopIconTest, SmallIconsAreDrawnPixelByPixel) {
#ifndef KOBI_ICON_DIR
  GTEST_SKIP() << "no desktop icons in this build";
#else
  const std::set<uint32_t> palette = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF,
                                      0xFF55FF, 0x55FFFF, 0xAA0000, 0xFFFF55};
  for (int size : {16, 24, 32, 48}) {
    SCOPED_TRACE(size);
    const std::string file = std::string(KOBI_ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/apps/kobi.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, file.c_str()), 0) << file;
    // The format is chosen between the two read calls: it asks for 4 bytes a pixel, and
    // PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
    ASSERT_EQ(static_cast<int>(image.width), size);
    int drawn = 0, between = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      const uint32_t rgb = static_cast<uint32_t>(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
      // A fully transparent pixel counts as whole whatever colour is stored under it; an opaque
      // one must match the palette exactly.
      const bool whole = rgba[i + 3] == 0 || (rgba[i + 3] == 255 && palette.count(rgb) == 1);
      between += !whole;
      drawn += rgba[i + 3] == 255;
    }
    if (size <= 32) {
      EXPECT_EQ(between, 0);
      EXPECT_EQ(rgba, SmallCatIcon(size));  // the drawing the window shows too
      // An empty icon would also have no pixel between colours, so more than half must be opaque:
      // at least 129 of 256 at size 16.
      EXPECT_GT(drawn, size * size / 2);
    } else {
      EXPECT_GT(between, 0);
    }
  }
#endif
}

}  // namespace
}  // namespace kobi
