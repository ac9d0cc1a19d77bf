// What the window shows after the presenter sent only what changed: the
// same pixels as a whole redraw of the same frame.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "display/display.h"
#include "sdl/sdl_platform.h"

namespace kobi {
namespace {

std::vector<uint32_t> WindowPixels() {
  SDL_Window* window = SDL_GetWindowFromID(1);
  if (window == nullptr) window = SDL_GetKeyboardFocus();
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) return {};
  std::vector<uint32_t> pixels;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      uint32_t value = 0;
      SDL_memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
      pixels.push_back(value);
    }
  }
  return pixels;
}

Frame FrameOf(const Display& display, const PointerPicture& pointer) {
  Frame frame;
  frame.pixels = display.PagePixels(0);
  frame.palette = display.Palette();
  frame.pointer = pointer;
  return frame;
}

PointerPicture PointerAt(int x, int y) {
  PointerPicture pointer;
  pointer.shown = true;
  pointer.x = x;
  pointer.y = y;
  pointer.screen_mask.fill(0x00FF);
  pointer.pointer_mask.fill(0xFF00);
  return pointer;
}

// The window after the frames presented one after another through a new
// platform.
std::vector<uint32_t> WindowAfter(const std::vector<Frame>& frames) {
  auto platform = CreateSdlPlatform();
  if (platform == nullptr) return {};
  for (const Frame& frame : frames) platform->Present(frame);
  return WindowPixels();
}

size_t PixelsDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t differing = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) differing += a[i] != b[i];
  return differing;
}

// One frame after another through a platform, and the last one alone through
// a new platform: the window must look the same.
TEST(SdlPresenterTest, ChangedRegionsSentOnTheirOwnGiveTheWholePicture) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Display before;
  before.OpenDisplay();
  before.FillBox(100, 100, 300, 200, 3);
  Display after = before;
  after.FillBox(500, 2, 520, 12, 5);     // the counts on the top line
  after.FillBox(120, 330, 140, 345, 9);  // a cell near the bottom
  after.SetPixel(639, 349, 14);          // the last pixel
  after.FillBox(0, 160, 2, 170, 7);      // the first columns
  after.SetPixel(251, 60, 12);           // pixels that share a byte with one unchanged
  after.SetPixel(300, 250, 4);
  after.SetPaletteEntry(3, 40);          // the box recoloured
  Display recoloured = after;
  recoloured.SetPaletteEntry(15, 36);  // the pointer's white alone, where the page has none
  recoloured.SetPaletteEntry(7, 9);    // drawn only in the first columns
  recoloured.SetPaletteEntry(12, 20);  // drawn in one pixel, the right one of its byte

  std::vector<uint32_t> step_by_step;
  {
    auto platform = CreateSdlPlatform();
    ASSERT_NE(platform, nullptr);
    platform->Present(FrameOf(before, PointerAt(150, 140)));
    platform->Present(FrameOf(after, PointerAt(153, 141)));  // the pointer moves too, to an odd column
    platform->Present(FrameOf(recoloured, PointerAt(153, 141)));
    step_by_step = WindowPixels();
  }
  std::vector<uint32_t> at_once;
  {
    auto platform = CreateSdlPlatform();
    ASSERT_NE(platform, nullptr);
    platform->Present(FrameOf(recoloured, PointerAt(153, 141)));
    at_once = WindowPixels();
  }
  ASSERT_FALSE(at_once.empty());
  ASSERT_EQ(step_by_step.size(), at_once.size());
  size_t differing = 0;
  for (size_t i = 0; i < at_once.size(); ++i) differing += step_by_step[i] != at_once[i];
  EXPECT_EQ(differing, 0u);
}

// A tall change, and the pointer moving over its upper part: the pointer's
// squares go into the tall one's box, which must keep all the tall one's rows.
TEST(SdlPresenterTest, ARegionJoinedToATallerOneKeepsItsRows) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Display before;
  before.OpenDisplay();
  Display after = before;
  after.FillBox(100, 100, 300, 250, 3);
  const std::vector<uint32_t> step_by_step =
      WindowAfter({FrameOf(before, PointerAt(200, 110)), FrameOf(after, PointerAt(204, 112))});
  const std::vector<uint32_t> at_once = WindowAfter({FrameOf(after, PointerAt(204, 112))});
  ASSERT_FALSE(at_once.empty());
  ASSERT_EQ(step_by_step.size(), at_once.size());
  EXPECT_EQ(PixelsDiffering(step_by_step, at_once), 0u);
}

// A pointer wholly off the screen (the platform takes the frame as it comes)
// draws nothing and covers nothing.
TEST(SdlPresenterTest, APointerOffTheScreenLeavesThePictureAsItIs) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Display display;
  display.OpenDisplay();
  display.FillBox(600, 300, 639, 349, 6);
  PointerPicture hidden = PointerAt(0, 0);
  hidden.shown = false;
  std::vector<uint32_t> without;
  {
    auto platform = CreateSdlPlatform();
    ASSERT_NE(platform, nullptr);
    platform->Present(FrameOf(display, hidden));
    without = WindowPixels();
  }
  for (const auto& [x, y] : {std::pair{660, 320}, std::pair{-40, 320}, std::pair{620, 380}}) {
    auto platform = CreateSdlPlatform();
    ASSERT_NE(platform, nullptr);
    platform->Present(FrameOf(display, PointerAt(620, 320)));
    platform->Present(FrameOf(display, PointerAt(x, y)));
    EXPECT_EQ(WindowPixels(), without) << "pointer at " << x << ", " << y;
  }
}

}  // namespace
}  // namespace kobi
