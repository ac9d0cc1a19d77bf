// Where the picture lies in a window, how window points and screen pixels
// map, the pointer drawn into the page, and the whole blocks of integer
// scaling.
#include "platform/window_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/page_pixels.h"

namespace kobi {
namespace {

TEST(WindowPictureTest, PictureIsCentredAtFourToThree) {
  struct Case {
    int window_w, window_h;
    PictureRect rect;
  };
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

TEST(WindowPictureTest, WindowPointsAndScreenPixelsMapBothWays) {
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
    MouseSample after = WindowToScreen(rect, w + 10, h + 10);
    EXPECT_EQ(after.x, kScreenWidth - 1);
    EXPECT_EQ(after.y, kScreenHeight - 1);
  }
}

TEST(WindowPictureTest, PointerMasksKeepInvertSetOrClearPixelsAndClipAtTheEdges) {
  constexpr uint8_t kGuard = 0x77;
  std::vector<uint8_t> page(kPageBytes + 16 * kPageRowBytes, kGuard);
  std::fill_n(page.begin(), kPageBytes, TwoPixels(5));

  PointerPicture pointer;
  pointer.shown = true;
  pointer.hot_x = 2;
  pointer.hot_y = 1;
  // Columns 0-3 invert, 4-7 keep, 8-11 set 15, 12-15 clear.
  pointer.screen_mask.fill(0xFF00);
  pointer.pointer_mask.fill(0xF0F0);

  pointer.x = 3;  // column 0 at screen x 1
  pointer.y = 1;  // row 0 at screen y 0
  DrawPointer(pointer, page.data());
  const int expected_row[] = {5, 10, 10, 10, 10, 5, 5, 5, 5, 15, 15, 15, 15, 0, 0, 0, 0, 5};
  for (int y : {0, 15}) {
    for (int x = 0; x < 18; ++x) {
      EXPECT_EQ(PixelAt(page.data(), x, y), expected_row[x]) << "x " << x << " y " << y;
    }
  }
  EXPECT_EQ(PixelAt(page.data(), 1, 16), 5);  // below the pointer

  // Hanging off the left, bottom and right edges: only on-screen pixels change.
  pointer.x = 0;
  pointer.y = kScreenHeight - 1;
  DrawPointer(pointer, page.data());
  EXPECT_EQ(PixelAt(page.data(), 0, kScreenHeight - 2), 10);  // column 2 inverts
  EXPECT_EQ(PixelAt(page.data(), 2, kScreenHeight - 2), 5);   // column 4 keeps
  EXPECT_EQ(PixelAt(page.data(), 6, kScreenHeight - 2), 15);  // column 8 sets
  pointer.x = kScreenWidth - 1;
  DrawPointer(pointer, page.data());
  EXPECT_EQ(PixelAt(page.data(), kScreenWidth - 1, kScreenHeight - 1), 10);  // row 1, column 2 on the last pixel
  for (size_t i = kPageBytes; i < page.size(); ++i) ASSERT_EQ(page[i], kGuard) << "wrote past the screen";
}

TEST(WindowPictureTest, IntegerScalingUsesWholeBlocksOfTheClosestShape) {
  struct Case {
    Aspect aspect;
    int w, h;
    PixelBlock block;
    PictureRect rect;
  };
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

}  // namespace
}  // namespace kobi
