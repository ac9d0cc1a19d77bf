/*
 * Checks the arithmetic between the game's fixed screen and a window of another size: choosing a
 * start size, centring a 4:3 picture, mapping mouse points, drawing the pointer and scaling the
 * page. LetterboxRect ties these together, because its rectangle feeds both mappings and also
 * predicts where the scaler must put picture, bars and padding. The mouse button latch is tested
 * on its own, and the last test compares a partial redraw with a whole one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl_platform.h"

namespace kobi::sdl {
namespace {

// A size that just fits is passed over: 1280x1024 gives 960x720 although 1280x960 would go in, and
// 1366x740 gives 640x480 although 960x720 would leave 20 rows.
TEST(SdlPictureTest, NewWindowTakesTheLargestSizeThatFits) {
  struct Case {
    int usable_w, usable_h, w, h;
  };
  const Case cases[] = {
      {2560, 1400, 1280, 960}, {1920, 1050, 1280, 960}, {1280, 1024, 960, 720},
      {1366, 740, 640, 480},   {800, 560, 640, 480},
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
  // At 1920x1080 the height limits: 1080 * 4 / 3 = 1440 wide, and (1920 - 1440) / 2 = 240 on each
  // side. An odd spare column, as at 641, goes to the right, and an empty window gives an empty
  // rectangle.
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
  for (auto [w, h] : {std::pair{640, 480}, {700, 500}, {1280, 960}, {1920, 1080}, {1003, 2000}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    PictureRect rect = LetterboxRect(w, h);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // The round trip needs a window point of its own for each screen pixel, also at sizes that
        // are no whole multiple of the screen.
        WindowPoint point = ScreenToWindow(rect, x, y);
        MouseSample back = WindowToScreen(rect, point.x, point.y);
        ASSERT_EQ(back.x, x) << "y " << y;
        ASSERT_EQ(back.y, y) << "x " << x;
      }
    }
    MouseSample before = WindowToScreen(rect, -10, -10);  // in the bars: clamped
    EXPECT_EQ(before.x, 0);
    EXPECT_EQ(before.y, 0);
    // The far clamp stops one below the size, so a sample can index the page directly.
    MouseSample after = WindowToScreen(rect, w + 10, h + 10);
    EXPECT_EQ(after.x, kScreenWidth - 1);
    EXPECT_EQ(after.y, kScreenHeight - 1);
  }
}

TEST(SdlPictureTest, PointerMasksKeepInvertSetOrClearPixelsAndClipAtTheEdges) {
  constexpr uint8_t kGuard = 0x77;
  // The guard is as many rows deep as the pointer is high, so rows drawn below the screen land in
  // it and are caught by the last loop.
  std::vector<uint8_t> page(kPagePixels + 16 * kScreenWidth, kGuard);
  std::fill_n(page.begin(), kPagePixels, uint8_t{5});

  PointerPicture pointer;
  pointer.shown = true;
  pointer.hot_x = 2;
  pointer.hot_y = 1;
  // Columns 0-3 invert, 4-7 keep, 8-11 set 15, 12-15 clear.
  pointer.screen_mask.fill(0xFF00);
  // The top bit is column 0. A pixel comes out as (pixel AND screen bit) XOR pointer bit, with
  // each bit spread over the colour: 5 becomes 10 under 1/1, 5 under 1/0, 15 under 0/1 and 0 under
  // 0/0.
  pointer.pointer_mask.fill(0xF0F0);

  pointer.x = 3;  // column 0 at screen x 1
  pointer.y = 1;  // row 0 at screen y 0
  DrawPointer(pointer, page.data());
  // Eighteen pixels: the sixteen columns and one untouched neighbour on either side.
  const int expected_row[] = {5, 10, 10, 10, 10, 5, 5, 5, 5, 15, 15, 15, 15, 0, 0, 0, 0, 5};
  for (int y : {0, 15}) {
    for (int x = 0; x < 18; ++x) {
      EXPECT_EQ(page[y * kScreenWidth + x], expected_row[x]) << "x " << x << " y " << y;
    }
  }
  EXPECT_EQ(page[16 * kScreenWidth + 1], 5);  // below the pointer

  // Hanging off the left, bottom and right edges: only on-screen pixels change.
  pointer.x = 0;
  pointer.y = kScreenHeight - 1;
  DrawPointer(pointer, page.data());
  const uint8_t* second_last_row = &page[(kScreenHeight - 2) * kScreenWidth];
  EXPECT_EQ(second_last_row[0], 10);  // column 2 inverts
  EXPECT_EQ(second_last_row[2], 5);   // column 4 keeps
  EXPECT_EQ(second_last_row[6], 15);  // column 8 sets
  // This draw must not overlap the earlier ones, since inverting twice would turn 10 back into 5.
  pointer.x = kScreenWidth - 1;
  DrawPointer(pointer, page.data());
  EXPECT_EQ(page[kPagePixels - 1], 10);  // row 1, column 2 on the last pixel
  // Column 3 of row 1, if not clipped, would fall on the first guard byte.
  for (size_t i = kPagePixels; i < page.size(); ++i) ASSERT_EQ(page[i], kGuard) << "wrote past the screen";
}

TEST(SdlPictureTest, ScaledPictureShowsThePixelUnderTheMouse) {
  std::vector<uint8_t> page(kPagePixels);
  for (int y = 0; y < kScreenHeight; ++y) {
    // A step in x changes the colour by 7 and a step in y by 3, modulo 16, so sampling a
    // neighbouring pixel shows up as a wrong colour.
    for (int x = 0; x < kScreenWidth; ++x)
      page[y * kScreenWidth + x] = static_cast<uint8_t>((x * 7 + y * 3) % 16);
  }
  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = 0x100u + i;
  constexpr uint32_t kBlack = 0xdead;
  constexpr uint32_t kPadding = 0xfeed;

  Scaler scaler;  // one scaler through several sizes, as the window is resized
  for (auto [w, h] : {std::pair{1000, 500}, {1280, 960}, {640, 480}, {700, 900}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    // The pitch counts pixels, not bytes. The three extra ones in each row must keep their padding
    // value.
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
          // The expected source pixel comes from the mouse mapping, so picture and mouse must
          // round alike; otherwise a click near a pixel's edge would hit its neighbour.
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
  latch.Press(1);
  latch.Release(1);  // let go before anyone looked
  // Take reports the buttons held now together with those pressed since the last Take, then
  // forgets the presses; hence 1 first and 0 after.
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
  // Button 1 was pending only, so it goes; button 2 is still down and survives.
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
    Scaler a, b;
    a.Scale(after.data(), colours, 0xFF, whole.data(), w, h, w);
    // The partial redraw relies on this full one: bars and unchanged rows are already in the
    // buffer and the second call need not touch them.
    b.Scale(before.data(), colours, 0xFF, partial.data(), w, h, w);
    // The last two arguments are the first and last changed page rows, both included.
    RowSpan rows = b.Scale(after.data(), colours, 0xFF, partial.data(), w, h, w, 100, 101);
    EXPECT_EQ(partial, whole) << w << "x" << h;
    const PictureRect rect = LetterboxRect(w, h);
    // Two page rows cover about 2 * rect.h / kScreenHeight window rows; the 2 on top allows for
    // rounding at both ends. A scaler that redrew everything would fail here.
    EXPECT_LE(rows.count, 2 * rect.h / kScreenHeight + 2);
    EXPECT_GT(rows.count, 0);
  }
}

}  // namespace
}  // namespace kobi::sdl
