// The window as the player sees it: the picture read back from the window's
// surface on SDL's dummy driver, in each scaling mode, aspect and size.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "display/display.h"
#include "platform/window_picture.h"
#include "sdl/sdl_platform.h"
#include "platform/page_pixels.h"

namespace kobi {
namespace {

class SdlScalingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (int i = 0; i < kPagePixels; ++i)
      SetPixelAt(page_.data(), i % kScreenWidth, i / kScreenWidth, (i % kScreenWidth + i / kScreenWidth) % 16);
    for (int a = 0; a < 16; ++a) frame_.palette[a] = static_cast<uint8_t>(a * 4 + 1);
    frame_.pixels = page_.data();
  }

  void Open(const WindowSettings& settings, bool mute = false) {
    platform_ = CreateSdlPlatform({settings, mute});
    ASSERT_NE(platform_, nullptr);
    for (Uint32 id = 1; id < 1000 && window_ == nullptr; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
    // The window is mapped with the game's first picture, as the game shows one at once.
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN, 0u);
    platform_->Present(frame_);
    EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN, 0u);
  }

  // Resizes the window as a player would and lets the game see it.
  void Resize(int w, int h) {
    SDL_SetWindowSize(window_, w, h);
    platform_->WaitForInput(platform_->Clock() + 0.1);  // time for a redraw held back while the size changes
  }

  // The window's pixels as 0xRRGGBB.
  std::vector<uint32_t> Shown(int& w, int& h) {
    platform_->Present(frame_);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    EXPECT_NE(surface, nullptr);
    w = surface->w;
    h = surface->h;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    SDL_LockSurface(surface);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        Uint8 r, g, b;
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b);
        pixels[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(r << 16 | g << 8 | b);
      }
    }
    SDL_UnlockSurface(surface);
    return pixels;
  }

  uint32_t ColourAt(int x, int y) const { return ColourToRgb(frame_.palette[PixelAt(page_.data(), x, y)]); }

  std::vector<uint8_t> page_ = std::vector<uint8_t>(kPageBytes);
  Frame frame_;
  std::unique_ptr<DesktopPlatform> platform_;
  SDL_Window* window_ = nullptr;
};

TEST_F(SdlScalingTest, IntegerScalingShowsWholeBlocksInBlackBorders) {
  Open({800, 600, false, {Scaling::Integer, Aspect::FourToThree}});
  for (auto [w, h, across, down] : {std::tuple{1920, 1080, 2, 3}, {1280, 960, 2, 2}, {700, 400, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Resize(w, h);
    int shown_w = 0, shown_h = 0;
    const std::vector<uint32_t> pixels = Shown(shown_w, shown_h);
    ASSERT_EQ(shown_w, w);
    ASSERT_EQ(shown_h, h);
    const int left = (w - kScreenWidth * across) / 2, top = (h - kScreenHeight * down) / 2;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int sx = (x - left) / across, sy = (y - top) / down;
        const bool inside = x >= left && y >= top && sx < kScreenWidth && sy < kScreenHeight;
        ASSERT_EQ(pixels[static_cast<size_t>(y) * w + x], inside ? ColourAt(sx, sy) : 0u) << x << "," << y;
      }
    }
  }
}

TEST_F(SdlScalingTest, SharpScalingGivesEveryGridLineTheSameWeightAtAnySize) {
  // Grid lines one screen pixel wide, as on the board: at any size each
  // shows with the same total light across (and down), and crisp edges.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) SetPixelAt(page_.data(), x, y, x % 8 == 3 || y % 8 == 5 ? 15 : 0);
  }
  frame_.palette[0] = 0;
  frame_.palette[15] = 63;
  Open({1000, 700, false, {}});
  for (auto [w, h] : {std::pair{1000, 700}, {1920, 1080}, {1400, 1050}, {2000, 1000}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Resize(w, h);
    int shown_w = 0, shown_h = 0;
    const std::vector<uint32_t> pixels = Shown(shown_w, shown_h);
    ASSERT_EQ(shown_w, w);
    const PictureRect rect = LetterboxRect(w, h);
    auto lit = [&](int x, int y) { return (pixels[static_cast<size_t>(y) * w + x] & 0xFF) / 255.0; };
    // Across the middle of screen row 2, down the middle of screen column 0.
    const int across_y = rect.y + (2 * rect.h + rect.h / 2) / kScreenHeight;
    const int down_x = rect.x + rect.w / (2 * kScreenWidth);
    const double column_share = static_cast<double>(rect.w) / kScreenWidth;
    const double row_share = static_cast<double>(rect.h) / kScreenHeight;
    for (int line = 3; line < kScreenWidth; line += 8) {
      double sum = 0;
      int mixed = 0;
      const double end = std::min((line + 2) * column_share, static_cast<double>(rect.w));
      for (int x = rect.x + static_cast<int>((line - 1) * column_share); x < rect.x + end; ++x) {
        sum += lit(x, across_y);
        mixed += lit(x, across_y) > 0 && lit(x, across_y) < 1;
      }
      ASSERT_NEAR(sum, column_share, 0.03) << "column " << line;
      ASSERT_LE(mixed, 2) << "column " << line;
    }
    for (int line = 5; line < kScreenHeight; line += 8) {
      double sum = 0;
      const double end = std::min((line + 2) * row_share, static_cast<double>(rect.h));
      for (int y = rect.y + static_cast<int>((line - 1) * row_share); y < rect.y + end; ++y)
        sum += lit(down_x, y);
      ASSERT_NEAR(sum, row_share, 0.03) << "row " << line;
    }
    for (int x = 0; x < rect.x; ++x) ASSERT_EQ(lit(x, across_y), 0) << "bar at " << x;
  }
}

TEST_F(SdlScalingTest, SquareAspectShowsOneToOnePixelsWithBars) {
  std::fill(page_.begin(), page_.end(), TwoPixels(1));
  frame_.palette[1] = 63;
  Open({960, 700, false, {Scaling::Sharp, Aspect::Square}});
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = Shown(w, h);
  ASSERT_EQ(w, 960);
  ASSERT_EQ(h, 700);
  // 960 x 525 of picture: 640 x 350 times 1.5, bars of 87 and 88 rows.
  for (int y = 0; y < h; ++y) {
    const bool picture = y >= 87 && y < 87 + 525;
    ASSERT_EQ(pixels[static_cast<size_t>(y) * w + 480], picture ? 0xFFFFFFu : 0u) << "row " << y;
  }
}

TEST_F(SdlScalingTest, WindowOpensAtTheRememberedSizeAndTellsHowItEnded) {
  Open({800, 600, false, {Scaling::Nearest, Aspect::Square}});
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(platform_->Window(), (WindowSettings{800, 600, false, {Scaling::Nearest, Aspect::Square}}));
  Resize(900, 650);
  EXPECT_EQ(platform_->Window().width, 900);
  EXPECT_EQ(platform_->Window().height, 650);

  // Larger than the dummy driver's 1024 x 768 screen: reduced to fit, keeping its shape.
  platform_.reset();
  window_ = nullptr;
  Open({3000, 2000, false, {}});
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_LE(w, 1024);
  EXPECT_LE(h, 768);
  EXPECT_NEAR(static_cast<double>(w) / h, 1.5, 0.01);

  // Fullscreen: the size to come back to is the window's.
  platform_.reset();
  window_ = nullptr;
  Open({700, 500, true, {}});
  EXPECT_TRUE((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
  EXPECT_EQ(platform_->Window(), (WindowSettings{700, 500, true, {}}));
}

TEST_F(SdlScalingTest, MutedGameOpensNoSoundDevice) {
  Open({}, true);
  platform_->QueueSound(440, 0.05);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  platform_.reset();
  window_ = nullptr;
  Open({}, false);
  platform_->QueueSound(440, 0.05);
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
}  // namespace kobi
