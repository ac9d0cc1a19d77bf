// What the window shows, read back from its surface on SDL's dummy video
// driver: the page scaled into a 4:3 picture between black bars, in the
// colours of the palette presented, with the game's pointer over it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "display/display.h"
#include "sdl/sdl_platform.h"
#include "platform/page_pixels.h"

namespace kobi {
namespace {

constexpr uint32_t kBlack = 0x000000;

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Pixel by pixel: the scaling modes have tests of their own.
    PlatformOptions nearest;
    nearest.window.picture.scaling = Scaling::Nearest;
    platform_ = CreateSdlPlatform(nearest);
    ASSERT_NE(platform_, nullptr);
    for (Uint32 id = 1; id < 100000 && window_ == nullptr; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
    // Four quarters of the page in attributes 1 to 4, and a dot of 5 at (0, 0).
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        SetPixelAt(page_.data(), x, y, 1 + (x >= 320) + 2 * (y >= 175));
    SetPixelAt(page_.data(), 0, 0, 5);
    for (int i = 0; i < 16; ++i) frame_.palette[i] = static_cast<uint8_t>(i);
    frame_.pixels = page_.data();
  }

  // Lets the window handle what SDL has queued (a resize, say).
  // Long enough for a redraw held back while the size keeps changing.
  void Settle() { platform_->WaitForInput(platform_->Clock() + 0.1); }

  void Resize(int w, int h) {
    SDL_SetWindowSize(window_, w, h);
    Settle();
  }

  // The colour the window shows at a window pixel.
  uint32_t WindowRgb(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    EXPECT_NE(surface, nullptr);
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0xFFFFFFFF;
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t pixel = 0;
    const int bytes = surface->format->BytesPerPixel;
    std::memcpy(&pixel, row + x * bytes, static_cast<size_t>(bytes));
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
  }

  // The colour the window shows in the middle of a screen pixel, for a
  // picture of w x h at (left, top).
  uint32_t ScreenRgb(int left, int top, int w, int h, int sx, int sy) {
    return WindowRgb(left + static_cast<int>((sx + 0.5) * w / kScreenWidth),
                     top + static_cast<int>((sy + 0.5) * h / kScreenHeight));
  }

  uint32_t Colour(int attribute) const { return ColourToRgb(frame_.palette[attribute]); }

  std::unique_ptr<Platform> platform_;
  SDL_Window* window_ = nullptr;
  std::vector<uint8_t> page_ = std::vector<uint8_t>(kPageBytes);
  Frame frame_;
};

TEST_F(SdlWindowTest, ThePageFillsA4To3PictureBetweenBlackBars) {
  struct Case {
    int window_w, window_h;
    int left, top, w, h;  // the picture
  };
  const Case cases[] = {
      {640, 480, 0, 0, 640, 480},     // no bars
      {1000, 480, 180, 0, 640, 480},  // bars left and right
      {1000, 482, 178, 0, 643, 482},  // 4:3 to the nearest pixel
      {800, 1000, 0, 200, 800, 600},  // bars above and below
      {1280, 960, 0, 0, 1280, 960},
  };
  platform_->Present(frame_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window_w) + " x " + std::to_string(c.window_h));
    Resize(c.window_w, c.window_h);
    // The corners of the page in the corners of the picture.
    EXPECT_EQ(WindowRgb(c.left, c.top), Colour(5));
    EXPECT_EQ(WindowRgb(c.left + c.w - 1, c.top), Colour(2));
    EXPECT_EQ(WindowRgb(c.left, c.top + c.h - 1), Colour(3));
    EXPECT_EQ(WindowRgb(c.left + c.w - 1, c.top + c.h - 1), Colour(4));
    // Each quarter in its place, up to the middle lines.
    for (auto [sx, sy, attribute] : {std::tuple{160, 87, 1},
                                     {3, 2, 1},
                                     {317, 172, 1},
                                     {480, 87, 2},
                                     {322, 172, 2},
                                     {160, 262, 3},
                                     {317, 177, 3},
                                     {480, 262, 4},
                                     {322, 177, 4}})
      EXPECT_EQ(ScreenRgb(c.left, c.top, c.w, c.h, sx, sy), Colour(attribute)) << sx << "," << sy;
    if (c.left > 0) {
      EXPECT_EQ(WindowRgb(c.left - 1, c.window_h / 2), kBlack);
      EXPECT_EQ(WindowRgb(c.left + c.w, c.window_h / 2), kBlack);
      EXPECT_EQ(WindowRgb(0, 0), kBlack);
    }
    if (c.top > 0) {
      EXPECT_EQ(WindowRgb(c.window_w / 2, c.top - 1), kBlack);
      EXPECT_EQ(WindowRgb(c.window_w / 2, c.top + c.h), kBlack);
      EXPECT_EQ(WindowRgb(c.window_w - 1, c.window_h - 1), kBlack);
    }
  }
}

TEST_F(SdlWindowTest, APresentRightAfterAResizeFillsTheNewPicture) {
  Resize(640, 480);
  platform_->Present(frame_);
  struct Case {
    int window_w, window_h, left;  // the picture is 800 x 600
  };
  int changed_row = 200;
  for (const Case& c : {Case{800, 600, 0}, Case{1000, 600, 100}}) {  // then only wider
    SCOPED_TRACE(std::to_string(c.window_w) + " x " + std::to_string(c.window_h));
    SDL_SetWindowSize(window_, c.window_w, c.window_h);  // its events not handled yet
    for (int x = 0; x < kScreenWidth; ++x) SetPixelAt(page_.data(), x, changed_row, 9);
    ++changed_row;
    platform_->Present(frame_);
    EXPECT_EQ(ScreenRgb(c.left, 0, 800, 600, 160, 87), Colour(1));
    EXPECT_EQ(ScreenRgb(c.left, 0, 800, 600, 480, 262), Colour(4));
  }
}

TEST_F(SdlWindowTest, AChangeOfPaletteAloneRecoloursTheWindow) {
  Resize(640, 480);
  frame_.palette[1] = 4;
  frame_.palette[4] = 2;
  platform_->Present(frame_);
  EXPECT_EQ(ScreenRgb(0, 0, 640, 480, 100, 100), ColourToRgb(4));
  EXPECT_EQ(ScreenRgb(0, 0, 640, 480, 500, 300), ColourToRgb(2));
  for (int colour : {1, 63, 0}) {
    SCOPED_TRACE(colour);
    frame_.palette[1] = static_cast<uint8_t>(colour);  // the same pixels, another colour
    platform_->Present(frame_);
    EXPECT_EQ(ScreenRgb(0, 0, 640, 480, 100, 100), ColourToRgb(colour));
    EXPECT_EQ(ScreenRgb(0, 0, 640, 480, 300, 170), ColourToRgb(colour));
    EXPECT_EQ(ScreenRgb(0, 0, 640, 480, 500, 300), ColourToRgb(2));
  }
}

TEST_F(SdlWindowTest, ThePointerIsDrawnOverThePictureAndLeavesNoTrail) {
  Resize(640, 480);
  // A solid block of 12 x 4 pixels below the hot spot: white on any page.
  frame_.pointer.shown = true;
  frame_.pointer.hot_x = 0;
  frame_.pointer.hot_y = 0;
  frame_.pointer.screen_mask.fill(0xFFFF);
  for (int row = 4; row < 8; ++row) {
    frame_.pointer.screen_mask[row] = 0x000F;
    frame_.pointer.pointer_mask[row] = 0xFFF0;
  }
  auto pointer_at = [&](int x, int y) {
    return ScreenRgb(0, 0, 640, 480, x + 6, y + 5) == ColourToRgb(frame_.palette[15]) &&
           ScreenRgb(0, 0, 640, 480, x + 6, y + 2) != ColourToRgb(frame_.palette[15]);
  };
  frame_.pointer.x = 100;
  frame_.pointer.y = 100;
  platform_->Present(frame_);
  EXPECT_TRUE(pointer_at(100, 100));

  frame_.pointer.x = 400;
  frame_.pointer.y = 250;
  platform_->Present(frame_);
  EXPECT_TRUE(pointer_at(400, 250));
  EXPECT_EQ(ScreenRgb(0, 0, 640, 480, 106, 105), Colour(1));  // where it was

  frame_.pointer.shown = false;
  platform_->Present(frame_);
  EXPECT_EQ(ScreenRgb(0, 0, 640, 480, 406, 255), Colour(4));
}

TEST_F(SdlWindowTest, APageChangedInOneRowShowsThatRowAndKeepsTheRest) {
  Resize(1000, 480);
  platform_->Present(frame_);
  for (int y = 200; y < 205; ++y)
    for (int x = 0; x < kScreenWidth; ++x) SetPixelAt(page_.data(), x, y, 9);
  platform_->Present(frame_);
  EXPECT_EQ(ScreenRgb(180, 0, 640, 480, 10, 202), Colour(9));
  EXPECT_EQ(ScreenRgb(180, 0, 640, 480, 630, 202), Colour(9));
  EXPECT_EQ(ScreenRgb(180, 0, 640, 480, 10, 207), Colour(3));
  EXPECT_EQ(ScreenRgb(180, 0, 640, 480, 10, 197), Colour(3));
  EXPECT_EQ(ScreenRgb(180, 0, 640, 480, 10, 100), Colour(1));
  EXPECT_EQ(WindowRgb(10, 202 * 480 / 350), kBlack);

  // A single row changed: some window row at its place shows it.
  for (int x = 0; x < kScreenWidth; ++x) SetPixelAt(page_.data(), x, 100, 10);
  platform_->Present(frame_);
  bool shown = false;
  for (int y = 99 * 480 / 350; y <= 102 * 480 / 350; ++y) shown |= WindowRgb(500, y) == Colour(10);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kobi
