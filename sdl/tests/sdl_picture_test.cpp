// The letterbox, the pointer and the scaler, on pages made for each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/button_latch.h"
#include "platform/scaler.h"
#include "platform/window_picture.h"
#include "sdl/window_size.h"

namespace kobi::sdl {
namespace {

// These tests lay the game's 640 x 350 page out in windows of many sizes and check rectangles,
// pointer pixels and scaled output against worked values. LetterboxRect and PictureRectFor say
// where the picture lies, and the mouse mapping and the Scaler must both agree with that
// rectangle. Several tests compare one scaler run with another: sharp with nearest, or a redraw of
// some rows with a whole one. A redraw of some rows needs the same scaler and an output buffer
// that still holds the last picture at that size. The button latch and the window's starting size
// are checked on their own.
TEST(SdlPictureTest, NewWindowTakesTheLargestSizeThatFits) {
  struct Case {
    int usable_w, usable_h, w, h;
  };
  // The rows fit a margin of 32 pixels across and 64 down for the window's frame. On 1280 x 1024
  // that leaves 1248 x 960, too narrow for 1280 x 960, so 960 x 720 is taken. On 640 x 480 it
  // leaves 608 x 416, and 640 x 480 reduced to 416 high is 554 wide.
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

TEST(SdlPictureTest, PictureIsCentredAtFourToThree) {
  struct Case {
    int window_w, window_h;
    PictureRect rect;
  };
  // The tighter side sets the size and the rest is halved into bars: 1080 high allows 1080 * 4 / 3
  // = 1440 across, and (1920 - 1440) / 2 is 240. At 641 x 480 the one spare pixel halves to 0, so
  // it stays on the right. An empty window gives an empty rectangle.
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},      // exactly 4:3
      {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
      {1000, 1000, {0, 125, 1000, 750}},   // bars above and below
      {641, 480, {0, 0, 640, 480}},       {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h);
    PictureRect rect = LetterboxRect(c.window_w, c.window_h);
    EXPECT_EQ(rect.x, c.rect.x);
    EXPECT_EQ(rect.y, c.rect.y);
    EXPECT_EQ(rect.w, c.rect.w);
    EXPECT_EQ(rect.h, c.rect.h);
  }
}

TEST(SdlPictureTest, WindowPointsAndScreenPixelsMapBothWays) {
  // In each of these windows the picture is at least 640 x 350, so every screen pixel has a window
  // pixel of its own and the round trip can be exact. A smaller picture would make several screen
  // pixels share one.
  for (auto [w, h] : {std::pair{640, 480}, {700, 500}, {1280, 960}, {1920, 1080}, {1003, 2000}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    PictureRect rect = LetterboxRect(w, h);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        WindowPoint point = ScreenToWindow(rect, x, y);
        MouseSample back = WindowToScreen(rect, point.x, point.y);
        ASSERT_EQ(back.x, x) << "y " << y;
        ASSERT_EQ(back.y, y) << "x " << x;
      }
    }
    MouseSample before = WindowToScreen(rect, -10, -10);  // in the bars: clamped
    EXPECT_EQ(before.x, 0);
    EXPECT_EQ(before.y, 0);
    // Past the far corner the answer is the last pixel, 639 and 349, not the width and height, so
    // it can still index a page.
    MouseSample after = WindowToScreen(rect, w + 10, h + 10);
    EXPECT_EQ(after.x, kScreenWidth - 1);
    EXPECT_EQ(after.y, kScreenHeight - 1);
  }
}

TEST(SdlPictureTest, PointerMasksKeepInvertSetOrClearPixelsAndClipAtTheEdges) {
  // A value that drawing on a page of 5s with these masks cannot produce; the results are 0, 5, 10
  // and 15.
  constexpr uint8_t kGuard = 0x77;
  // The page is followed by 16 spare rows, as many as the pointer has, so a row drawn below the
  // screen lands in memory the test owns and can be seen.
  std::vector<uint8_t> page(kPagePixels + 16 * kScreenWidth, kGuard);
  std::fill_n(page.begin(), kPagePixels, uint8_t{5});

  PointerPicture pointer;
  pointer.shown = true;
  // The hot spot is the pointer's pixel that sits on x, y, so the picture starts at x - 2, y - 1.
  pointer.hot_x = 2;
  pointer.hot_y = 1;
  // Columns 0-3 invert, 4-7 keep, 8-11 set 15, 12-15 clear.
  pointer.screen_mask.fill(0xFF00);
  // The highest bit is the leftmost column. A pixel becomes (page and screen mask) xor pointer
  // mask, each mask bit standing for all four colour bits: 5 xor 15 is 10 in columns 0-3, and 0
  // xor 15 is 15 in columns 8-11.
  pointer.pointer_mask.fill(0xF0F0);

  pointer.x = 3;  // column 0 at screen x 1
  pointer.y = 1;  // row 0 at screen y 0
  DrawPointer(pointer, page.data());
  // Starts one pixel left of the pointer and ends one pixel right of it, so the untouched 5 at
  // each end shows that the drawing is 16 wide.
  const int expected_row[] = {5, 10, 10, 10, 10, 5, 5, 5, 5, 15, 15, 15, 15, 0, 0, 0, 0, 5};
  for (int y : {0, 15}) {
    for (int x = 0; x < 18; ++x) {
      EXPECT_EQ(page[y * kScreenWidth + x], expected_row[x]) << "x " << x << " y " << y;
    }
  }
  EXPECT_EQ(page[16 * kScreenWidth + 1], 5);  // below the pointer

  // Hanging off the left, bottom and right edges: only on-screen pixels change.
  pointer.x = 0;
  // Row 0 now falls on screen row 348 and column 0 at x -2. Two rows and 14 columns stay on the
  // screen; the other 14 rows would run into the guard.
  pointer.y = kScreenHeight - 1;
  DrawPointer(pointer, page.data());
  const uint8_t* second_last_row = &page[(kScreenHeight - 2) * kScreenWidth];
  EXPECT_EQ(second_last_row[0], 10);  // column 2 inverts
  EXPECT_EQ(second_last_row[2], 5);   // column 4 keeps
  EXPECT_EQ(second_last_row[6], 15);  // column 8 sets
  // Column 0 is at x 637, so columns 3-15 are off the right edge. On the last screen row they
  // would run into the guard.
  pointer.x = kScreenWidth - 1;
  DrawPointer(pointer, page.data());
  EXPECT_EQ(page[kPagePixels - 1], 10);  // row 1, column 2 on the last pixel
  for (size_t i = kPagePixels; i < page.size(); ++i) ASSERT_EQ(page[i], kGuard) << "wrote past the screen";
}

TEST(SdlPictureTest, ScaledPictureShowsThePixelUnderTheMouse) {
  std::vector<uint8_t> page(kPagePixels);
  // A step right adds 7 and a step down adds 3, modulo 16, so neighbouring pixels differ and a
  // picture shifted by one pixel is noticed.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      page[y * kScreenWidth + x] = static_cast<uint8_t>((x * 7 + y * 3) % 16);
  }
  std::array<uint32_t, 16> colours{};
  // Sixteen distinct values, none equal to the bar or padding value, so a wrong pixel can't pass
  // for a right one.
  for (int i = 0; i < 16; ++i) colours[i] = 0x100u + i;
  constexpr uint32_t kBlack = 0xdead;
  constexpr uint32_t kPadding = 0xfeed;

  Scaler scaler({Scaling::Nearest});  // one scaler through several sizes, as the window is resized
  for (auto [w, h] : {std::pair{1000, 500}, {1280, 960}, {640, 480}, {700, 900}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    // The pitch counts pixels, not bytes. The three extra at the end of each row must keep
    // kPadding, which shows that the scaler stops at w.
    const int pitch = w + 3;
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * h, kPadding);
    scaler.Scale(page.data(), colours, kBlack, out.data(), w, h, pitch);

    PictureRect rect = LetterboxRect(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < pitch; ++x) {
        uint32_t pixel = out[static_cast<size_t>(y) * pitch + x];
        bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
        uint32_t expected = kPadding;
        if (inside) {
          // The expected pixel comes from the mouse mapping itself, so the scaler and the pointer
          // must round the same way. Otherwise a click near a pixel's edge would land beside what
          // the player sees.
          MouseSample under = WindowToScreen(rect, x, y);
          expected = colours[page[under.y * kScreenWidth + under.x]];
        } else if (x < w) {
          expected = kBlack;
        }
        ASSERT_EQ(pixel, expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST(SdlPictureTest, ShortClickIsReportedOnceAndHeldButtonStaysDown) {
  ButtonLatch latch;
  // Buttons are bits, 1 and 2, and both together read as 3. Take reports what is held or was
  // pressed since the last Take, then drops the presses but not the held buttons.
  latch.Press(1);
  latch.Release(1);  // let go before anyone looked
  EXPECT_EQ(latch.Take(), 1);
  EXPECT_EQ(latch.Take(), 0);

  latch.Press(2);
  EXPECT_EQ(latch.Take(), 2);
  latch.Press(1);
  EXPECT_EQ(latch.Take(), 3);
  EXPECT_EQ(latch.Take(), 3);  // both still held
  latch.ReleaseAll();
  EXPECT_EQ(latch.Take(), 0);

  // Forgotten with the pending keys: a click already over, not a button held.
  latch.Press(1);
  latch.Release(1);
  latch.Press(2);
  // Without this call Take would give 3. Button 1 lived only as a pending press and goes; button 2
  // is still down and stays.
  latch.ForgetPresses();
  EXPECT_EQ(latch.Take(), 2);
}

}  // namespace
}  // namespace kobi::sdl

namespace kobi::sdl {
namespace {

TEST(ScalerRows, RedrawingSomeRowsGivesWhatAWholeRedrawGives) {
  std::vector<uint8_t> before(kPagePixels, 1), after(kPagePixels, 1);
  for (int x = 0; x < kScreenWidth; ++x) after[100 * kScreenWidth + x] = after[101 * kScreenWidth + x] = 5;
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = 0x010101u * a;
  for (auto [w, h] : {std::pair{1280, 960}, {1000, 700}, {640, 480}}) {
    std::vector<uint32_t> whole(w * h), partial(w * h);
    Scaler a({Scaling::Nearest}), b({Scaling::Nearest});
    a.Scale(after.data(), colours, 0xFF, whole.data(), w, h, w);
    // Puts the old page in the buffer first, since the next call changes just some of its rows and
    // relies on the rest being there.
    b.Scale(before.data(), colours, 0xFF, partial.data(), w, h, w);
    // The last two arguments are the first and last changed screen rows, both included.
    RowSpan rows = b.Scale(after.data(), colours, 0xFF, partial.data(), w, h, w, 100, 101);
    EXPECT_EQ(partial, whole) << w << "x" << h;
    const PictureRect rect = LetterboxRect(w, h);
    // Equality alone would also pass if everything were redrawn, so the span is bounded too. At
    // 1280 x 960 two screen rows cover 2 * 960 / 350, about 5 window rows, and 2 more are allowed
    // for the ends.
    EXPECT_LE(rows.count, 2 * rect.h / kScreenHeight + 2);
    EXPECT_GT(rows.count, 0);
  }
}

}  // namespace
}  // namespace kobi::sdl

namespace kobi::sdl {
namespace {

// The weight a scaled picture gives one lit screen row (or column): the sum,
// down the picture's middle column (or along its middle row), of how lit
// each window pixel is.
double LitWeight(Scaler& scaler, int w, int h, bool row, int index) {
  std::vector<uint8_t> page(kPagePixels, 0);
  for (int i = 0; i < (row ? kScreenWidth : kScreenHeight); ++i)
    page[row ? index * kScreenWidth + i : i * kScreenWidth + index] = 1;
  std::array<uint32_t, 16> colours{};
  colours[1] = 0xFFFFFF;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  scaler.Scale(page.data(), colours, 0, out.data(), w, h, w);
  // Taken from the scaler's own mode, so the walk below stays inside the picture and counts no bar
  // pixels, whatever the aspect.
  const PictureRect rect = PictureRectFor(scaler.mode(), w, h);
  double weight = 0;
  for (int i = 0; i < (row ? rect.h : rect.w); ++i) {
    const int x = row ? rect.x + rect.w / 2 : rect.x + i, y = row ? rect.y + i : rect.y + rect.h / 2;
    // Both colours are grey, so the lowest channel stands for the pixel. A fully lit pixel counts
    // 1 and a half-lit one about 0.5, which makes the sum the line's thickness in window pixels.
    weight += (out[static_cast<size_t>(y) * w + x] & 0xFF) / 255.0;
  }
  return weight;
}

TEST(SharpScalingTest, EveryScreenRowAndColumnHasTheSameWeight) {
  for (Aspect aspect : {Aspect::FourToThree, Aspect::Square}) {
    for (auto [w, h] : {std::pair{1280, 960}, {1920, 1080}, {1000, 700}, {3840, 2160}, {700, 400}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << (aspect == Aspect::Square ? " square" : " 4:3"));
      Scaler sharp({Scaling::Sharp, aspect});
      const PictureRect rect = PictureRectFor(sharp.mode(), w, h);
      // At 1280 x 960 and 4:3 each screen row should weigh 960 / 350, about 2.74 window rows. In
      // the 700 x 400 window the 4:3 picture is 533 wide, so a column weighs about 0.83, less than
      // one pixel, and must still be even.
      const double row_weight = static_cast<double>(rect.h) / kScreenHeight;
      const double column_weight = static_cast<double>(rect.w) / kScreenWidth;
      for (int row : {0, 1, 2, 3, 100, 173, 174, 175, 347, 348, 349})
        EXPECT_NEAR(LitWeight(sharp, w, h, true, row), row_weight, 0.03) << "row " << row;
      for (int column : {0, 1, 2, 3, 319, 320, 321, 638, 639})
        EXPECT_NEAR(LitWeight(sharp, w, h, false, column), column_weight, 0.03) << "column " << column;
    }
  }
  // Nearest neighbour, for contrast, makes some rows a whole window row taller.
  Scaler nearest({Scaling::Nearest});
  // Nearest neighbour can't give a row 2.74 window rows, only 2 or 3, and the first four rows
  // include both. Its pixels are fully lit or dark, so the difference is exactly 1.
  std::vector<double> weights;
  for (int row = 0; row < 4; ++row) weights.push_back(LitWeight(nearest, 1280, 960, true, row));
  EXPECT_EQ(
      *std::max_element(weights.begin(), weights.end()) - *std::min_element(weights.begin(), weights.end()),
      1.0);
}

TEST(SharpScalingTest, AtWholeFactorsItIsExactlyNearestNeighbour) {
  std::vector<uint8_t> page(kPagePixels);
  // One row down adds 640 * 7, which is 0 modulo 16. The i / kScreenWidth term is what makes a row
  // differ from the one above it.
  for (int i = 0; i < kPagePixels; ++i) page[i] = static_cast<uint8_t>((i * 7 + i / kScreenWidth) % 16);
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = 0x0F1E2Du * static_cast<uint32_t>(a);
  // Factors of 2, 3, 1 and 2 again. The last window is 100 rows taller than its 700-row picture,
  // so the bars are compared as well.
  for (auto [w, h, aspect] : {std::tuple{1280, 700, Aspect::Square},
                              {1920, 1050, Aspect::Square},
                              {640, 350, Aspect::Square},
                              {1280, 800, Aspect::Square}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Scaler sharp({Scaling::Sharp, aspect}), nearest({Scaling::Nearest, aspect});
    std::vector<uint32_t> a(static_cast<size_t>(w) * h), b(a.size());
    sharp.Scale(page.data(), colours, 0x123, a.data(), w, h, w);
    nearest.Scale(page.data(), colours, 0x123, b.data(), w, h, w);
    EXPECT_EQ(a, b);
  }
}

TEST(SharpScalingTest, EdgesStayCrisp) {
  // A vertical edge between columns 319 and 320: each window row, left to
  // right, is dark, then at most one mixed pixel, then light.
  std::vector<uint8_t> page(kPagePixels, 0);
  for (int y = 0; y < kScreenHeight; ++y) std::fill_n(&page[y * kScreenWidth + 320], 320, uint8_t{1});
  std::array<uint32_t, 16> colours{};
  colours[1] = 0xFFFFFF;
  for (auto [w, h] : {std::pair{1280, 960}, {1920, 1080}, {3840, 2160}, {1000, 750}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    // A scaler made without a mode is sharp at 4:3, which is why LetterboxRect finds its picture
    // here.
    Scaler sharp;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    sharp.Scale(page.data(), colours, 0, out.data(), w, h, w);
    const PictureRect rect = LetterboxRect(w, h);
    const uint32_t* line = &out[static_cast<size_t>(rect.y + rect.h / 2) * w + rect.x];
    int mixed = 0;
    for (int x = 0; x < rect.w; ++x) {
      const uint32_t pixel = line[x];
      if (pixel != 0 && pixel != 0xFFFFFF) ++mixed;
      if (x > 0) {
        // Counting mixed pixels would not notice light turning back to dark; the brightness never
        // falling along the row rules that out.
        ASSERT_GE(pixel & 0xFF, line[x - 1] & 0xFF) << "x " << x;
      }
    }
    EXPECT_LE(mixed, 1);
  }
}

TEST(SdlPictureTest, IntegerScalingUsesWholeBlocksOfTheClosestShape) {
  struct Case {
    Aspect aspect;
    int w, h;
    PixelBlock block;
    PictureRect rect;
  };
  // At 4:3 a screen pixel should be about 1.37 times as tall as wide (640 / 350 * 3 / 4). The
  // closest shape wins over the largest picture: 3840 x 2160 has room for 6 x 6 blocks, but 3 x 4,
  // at 1.33, is chosen and leaves wide bars. At 1024 x 768 a 1 x 2 block would fit, but 2 is
  // further from 1.37 than 1 is.
  const Case cases[] = {
      {Aspect::FourToThree, 640, 350, {1, 1}, {0, 0, 640, 350}},
      {Aspect::FourToThree, 1280, 960, {2, 2}, {0, 130, 1280, 700}},     // 2 x 3 is too tall: 1280 x 1050
      {Aspect::FourToThree, 1920, 1080, {2, 3}, {320, 15, 1280, 1050}},  // pixels 1.5 times as tall as wide
      {Aspect::FourToThree, 3840, 2160, {3, 4}, {960, 380, 1920, 1400}},
      {Aspect::FourToThree, 1024, 768, {1, 1}, {192, 209, 640, 350}},
      {Aspect::Square, 1920, 1080, {3, 3}, {0, 15, 1920, 1050}},
      {Aspect::Square, 3840, 2160, {6, 6}, {0, 30, 3840, 2100}},
      {Aspect::Square, 1279, 2000, {1, 1}, {319, 825, 640, 350}},
      {Aspect::FourToThree, 639, 480, {0, 0}, {0, 0, 639, 479}},  // too small: shrunk as sharp does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h
                                    << (c.aspect == Aspect::Square ? " square" : " 4:3"));
    // Zero both ways means that not even one window pixel per screen pixel fits, and the rectangle
    // is then the plain letterbox.
    const PixelBlock block = IntegerBlock(c.aspect, c.w, c.h);
    EXPECT_EQ(block.across, c.block.across);
    EXPECT_EQ(block.down, c.block.down);
    const PictureRect rect = PictureRectFor({Scaling::Integer, c.aspect}, c.w, c.h);
    EXPECT_EQ(rect.x, c.rect.x);
    EXPECT_EQ(rect.y, c.rect.y);
    EXPECT_EQ(rect.w, c.rect.w);
    EXPECT_EQ(rect.h, c.rect.h);
  }
  // Square pixels in the other modes: 640 x 350 times any factor.
  const PictureRect square = PictureRectFor({Scaling::Sharp, Aspect::Square}, 1280, 960);
  EXPECT_EQ(square.w, 1280);
  EXPECT_EQ(square.h, 700);
  EXPECT_EQ(square.y, 130);
}

TEST(SdlPictureTest, RememberedWindowIsReducedToFitTheScreen) {
  struct Case {
    int want_w, want_h, usable_w, usable_h, w, h;
  };
  // The size is reduced by the tighter side and rounded down: 1024 x 768 leaves 992 x 704 inside
  // the frame, and 1280 x 960 at 704 high is 938 wide. 800 x 1000 under 800 usable rows becomes
  // 736 high and 588 wide. 300 x 200 grows to the smallest window instead.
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

// A window pixel on an edge shows the two colours by the parts it covers,
// and those parts make a whole: with the edge's colours swapped, the mixed
// pixel's channel and the swapped one's add up to the two colours' (less at
// most one for the rounding down of each).
TEST(ScalerSharp, AMixedPixelsTwoPartsMakeAWhole) {
  constexpr uint32_t kLight = 0xFFFFFF, kGrey = 0xAAAAAA;  // 255 and 170 a channel
  const std::array<uint32_t, 16> colours = {kLight, kGrey};
  // Columns: a vertical edge every 7 columns; rows: a horizontal one every 5.
  for (const bool across : {true, false}) {
    std::vector<uint8_t> page(kPagePixels), swapped(kPagePixels);
    for (int i = 0; i < kPagePixels; ++i) {
      const int along = across ? i % kScreenWidth / 7 : i / kScreenWidth / 5;
      page[i] = static_cast<uint8_t>(along % 2);
      swapped[i] = static_cast<uint8_t>(1 - page[i]);
    }
    // Factors such as 1000 / 640 = 1.5625 are not whole, so some edges fall inside a window pixel.
    // The windows are exactly 4:3, as a bar's 0 would be counted as a mixed pixel and fail the
    // sums.
    for (const auto& [w, h] : {std::pair{1000, 750}, std::pair{1440, 1080}, std::pair{2000, 1500}}) {
      SCOPED_TRACE(testing::Message() << (across ? "columns " : "rows ") << w << "x" << h);
      std::vector<uint32_t> out(static_cast<size_t>(w) * h), out_swapped(out.size());
      Scaler scaler;
      scaler.Scale(page.data(), colours, 0, out.data(), w, h, w);
      scaler.Scale(swapped.data(), colours, 0, out_swapped.data(), w, h, w);
      int mixed = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        const int a = static_cast<int>(out[i] & 0xFF), b = static_cast<int>(out_swapped[i] & 0xFF);
        if (a == 255 || a == 170) continue;
        ++mixed;
        // A pixel split in half has 212.5 in both pictures, rounded down to 212 each: 424, one
        // less than 255 + 170.
        ASSERT_GE(a + b, 255 + 170 - 1) << "pixel " << i % w << "," << i / w;
        ASSERT_LE(a + b, 255 + 170) << "pixel " << i % w << "," << i / w;
      }
      // Without a mixed pixel the loop above would have checked nothing.
      EXPECT_GT(mixed, 0);
    }
  }
}

TEST(ScalerRows, EveryModeRedrawsSomeRowsAsAWholeRedrawWould) {
  std::vector<uint8_t> before(kPagePixels, 1), after(kPagePixels, 1);
  for (int x = 0; x < kScreenWidth; ++x) after[100 * kScreenWidth + x] = after[101 * kScreenWidth + x] = 5;
  // Changes in the first and last screen rows too, where there is no row above or below to mix
  // with.
  after[0] = after[kPagePixels - 1] = 7;
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = 0x0A0B0Cu * a;
  for (Scaling scaling : {Scaling::Sharp, Scaling::Integer}) {
    // In 500 x 300 the picture is smaller than the page, so one window row can draw on more than
    // one screen row, and integer scaling has no whole block to use.
    for (auto [w, h] : {std::pair{1280, 960}, {1000, 700}, {1920, 1080}, {500, 300}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " mode " << static_cast<int>(scaling));
      std::vector<uint32_t> whole(w * h), partial(w * h);
      Scaler a({scaling}), b({scaling});
      a.Scale(after.data(), colours, 0xFF, whole.data(), w, h, w);
      b.Scale(before.data(), colours, 0xFF, partial.data(), w, h, w);
      RowSpan rows = b.Scale(after.data(), colours, 0xFF, partial.data(), w, h, w, 100, 101);
      // The three changed parts are redrawn one after another into the same buffer, and it matches
      // the whole redraw once the last is done. Each call has to leave the rows drawn before it
      // intact.
      b.Scale(after.data(), colours, 0xFF, partial.data(), w, h, w, 0, 0);
      b.Scale(after.data(), colours, 0xFF, partial.data(), w, h, w, kScreenHeight - 1, kScreenHeight - 1);
      EXPECT_EQ(partial, whole);
      const PictureRect rect = PictureRectFor({scaling}, w, h);
      // Two rows more than nearest neighbour is allowed, since a window row that mixes a changed
      // screen row with its neighbour has to be redrawn as well.
      EXPECT_LE(rows.count, 2 * rect.h / kScreenHeight + 4);
      EXPECT_GT(rows.count, 0);
    }
  }
}

}  // namespace
}  // namespace kobi::sdl
