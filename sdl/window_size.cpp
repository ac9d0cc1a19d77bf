// The size a new window opens at: the largest usual size that fits the
// desktop with room for the window's frame, or the smallest or the remembered
// one made to fit.
#include "sdl/window_size.h"

#include <algorithm>
#include <array>

#include "platform/window_options.h"

namespace kobi::sdl {

namespace {

// Room left around a new window for its frame and the desktop's panels.
constexpr int kFrameMarginX = 32;
constexpr int kFrameMarginY = 64;

constexpr std::array<WindowSize, 3> kWindowSizes = {{{1280, 960}, {960, 720}, {640, 480}}};

}  // namespace

WindowSize DefaultWindowSize(int usable_w, int usable_h) {
  for (const WindowSize& size : kWindowSizes) {
    if (size.w + kFrameMarginX <= usable_w && size.h + kFrameMarginY <= usable_h) return size;
  }
  return FitWindowSize(kWindowSizes.back(), usable_w, usable_h);
}

WindowSize FitWindowSize(WindowSize wanted, int usable_w, int usable_h) {
  const int room_w = usable_w - kFrameMarginX, room_h = usable_h - kFrameMarginY;
  if (room_w > 0 && room_h > 0 && (wanted.w > room_w || wanted.h > room_h)) {
    const double shrink =
        std::min(static_cast<double>(room_w) / wanted.w, static_cast<double>(room_h) / wanted.h);
    wanted.w = static_cast<int>(wanted.w * shrink);
    wanted.h = static_cast<int>(wanted.h * shrink);
  }
  wanted.w = std::max(wanted.w, kMinimumWindowWidth);
  wanted.h = std::max(wanted.h, kMinimumWindowHeight);
  return wanted;
}

}  // namespace kobi::sdl
