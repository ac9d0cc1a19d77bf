// The window's size: the first window on a screen, and a remembered one
// fitted to the screen it opens on.
#include "sdl/window_size.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window_options.h"

namespace kobi::sdl {
namespace {

TEST(WindowSizeTest, NewWindowTakesTheLargestSizeThatFits) {
  struct Case {
    int usable_w, usable_h, w, h;
  };
  const Case cases[] = {
      {2560, 1400, 1280, 960}, {1920, 1050, 1280, 960}, {1280, 1024, 960, 720},
      {1366, 740, 640, 480},   {800, 560, 640, 480},
      // Smaller than the smallest with its frame: fitted as a remembered
      // window is, down to the smallest window.
      {640, 480, 554, 416},    {320, 240, 320, 240},    {0, 0, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.usable_w << "x" << c.usable_h);
    WindowSize size = DefaultWindowSize(c.usable_w, c.usable_h);
    EXPECT_EQ(size.w, c.w);
    EXPECT_EQ(size.h, c.h);
  }
}

TEST(WindowSizeTest, RememberedWindowIsReducedToFitTheScreen) {
  struct Case {
    int want_w, want_h, usable_w, usable_h, w, h;
  };
  const Case cases[] = {
      {1280, 960, 1920, 1050, 1280, 960},  // fits
      {1280, 960, 1024, 768, 938, 704},    // reduced, keeping its shape, with room for the frame
      {3000, 800, 1024, 768, 992, 264},    // reduced, and no smaller than the smallest window
      {1280, 600, 1024, 768, 992, 465},    // too wide only
      {800, 1000, 1920, 800, 588, 736},    // too tall only
      {300, 200, 1920, 1080, 320, 240},   {1280, 960, 0, 0, 1280, 960},  // no screen size known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.want_w << "x" << c.want_h << " on " << c.usable_w << "x"
                                    << c.usable_h);
    const WindowSize size = FitWindowSize({c.want_w, c.want_h}, c.usable_w, c.usable_h);
    EXPECT_EQ(size.w, c.w);
    EXPECT_EQ(size.h, std::max(c.h, kMinimumWindowHeight));
  }
}

}  // namespace
}  // namespace kobi::sdl
