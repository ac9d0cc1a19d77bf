// The scaler on pages made for each case: the pixel under each window
// point, rows redrawn alone as a whole redraw draws them, and sharp
// scaling's even weights and crisp edges.
#include "platform/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/page_pixels.h"
#include "platform/window_picture.h"

namespace kobi {
namespace {

TEST(ScalerTest, ScaledPictureShowsThePixelUnderTheMouse) {
  std::vector<uint8_t> page(kPagePixels);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      page[y * kScreenWidth + x] = static_cast<uint8_t>((x * 7 + y * 3) % 16);
  }
  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = 0x100u + i;
  constexpr uint32_t kBlack = 0xdead;
  constexpr uint32_t kPadding = 0xfeed;

  Scaler scaler({Scaling::Nearest});  // one scaler through several sizes, as the window is resized
  for (auto [w, h] : {std::pair{1000, 500}, {1280, 960}, {640, 480}, {700, 900}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const int pitch = w + 3;
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * h, kPadding);
    scaler.Scale(PackPage(page).data(), colours, kBlack, out.data(), w, h, pitch);

    PictureRect rect = LetterboxRect(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < pitch; ++x) {
        uint32_t pixel = out[static_cast<size_t>(y) * pitch + x];
        bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
        uint32_t expected = kPadding;
        if (inside) {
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

TEST(ScalerTest, RedrawingSomeRowsGivesWhatAWholeRedrawGives) {
  std::vector<uint8_t> before(kPagePixels, 1), after(kPagePixels, 1);
  for (int x = 0; x < kScreenWidth; ++x) after[100 * kScreenWidth + x] = after[101 * kScreenWidth + x] = 5;
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = 0x010101u * a;
  for (auto [w, h] : {std::pair{1280, 960}, {1000, 700}, {640, 480}}) {
    std::vector<uint32_t> whole(w * h), partial(w * h);
    Scaler a({Scaling::Nearest}), b({Scaling::Nearest});
    a.Scale(PackPage(after).data(), colours, 0xFF, whole.data(), w, h, w);
    b.Scale(PackPage(before).data(), colours, 0xFF, partial.data(), w, h, w);
    RowSpan rows = b.Scale(PackPage(after).data(), colours, 0xFF, partial.data(), w, h, w, 100, 101);
    EXPECT_EQ(partial, whole) << w << "x" << h;
    const PictureRect rect = LetterboxRect(w, h);
    EXPECT_LE(rows.count, 2 * rect.h / kScreenHeight + 2);
    EXPECT_GT(rows.count, 0);
  }
}

// Each mixed pixel of an edge takes the lit side by the part of it that lies
// there, to the nearest of the 256 levels of a blend. Black and white give
// the weight back exactly: a channel of white mixed in by weight w reads
// w - 1 (0 for a weight of 0 or 1).
TEST(SharpScalerTest, AnEdgesMixedPixelIsTheNearestLevelToThePartCovered) {
  const std::array<uint32_t, 16> colours = {0x000000, 0xFFFFFF};
  for (const bool across : {true, false}) {
    // Stripes 7 columns (or 5 rows) wide, so that edges fall at every place in a window pixel.
    const int stripe = across ? 7 : 5;
    std::vector<uint8_t> page(kPagePixels);
    for (int i = 0; i < kPagePixels; ++i) {
      const int along = across ? i % kScreenWidth : i / kScreenWidth;
      page[i] = static_cast<uint8_t>(along / stripe % 2);
    }
    for (const auto& [w, h] : {std::pair{1000, 750}, std::pair{1440, 1080}, std::pair{2000, 1500}}) {
      SCOPED_TRACE(testing::Message() << (across ? "columns " : "rows ") << w << "x" << h);
      Scaler scaler;
      std::vector<uint32_t> out(static_cast<size_t>(w) * h);
      scaler.Scale(PackPage(page).data(), colours, 0, out.data(), w, h, w);
      const PictureRect rect = LetterboxRect(w, h);
      const int length = across ? rect.w : rect.h, screen_length = across ? kScreenWidth : kScreenHeight;
      int mixed = 0;
      for (int i = 0; i < length; ++i) {
        // The lit part of window pixel i: the screen pixels it covers each span length / screen_length.
        double lit = 0;
        for (int s = i * screen_length / length;
             s <= std::min((i + 1) * screen_length / length, screen_length - 1); ++s) {
          if (s / stripe % 2 == 0) continue;
          const double from = static_cast<double>(s) * length / screen_length,
                       to = from + static_cast<double>(length) / screen_length;
          lit += std::max(0.0, std::min<double>(to, i + 1) - std::max<double>(from, i));
        }
        if (lit <= 0 || lit >= 1) continue;
        ++mixed;
        const int x = across ? rect.x + i : rect.x + rect.w / 2,
                  y = across ? rect.y + rect.h / 2 : rect.y + i;
        const int channel = static_cast<int>(out[static_cast<size_t>(y) * w + x] & 0xFF);
        const double wanted = 256 * lit;
        const bool nearest =
            std::abs(channel + 1 - wanted) <= 0.5 + 1e-9 || (channel == 0 && wanted <= 0.5 + 1e-9);
        ASSERT_TRUE(nearest) << "pixel " << i << ": reads " << channel << ", lit part " << lit
                             << " of 256 is " << wanted;
      }
      EXPECT_GT(mixed, 0);
    }
  }
}

TEST(ScalerTest, EveryModeRedrawsSomeRowsAsAWholeRedrawWould) {
  std::vector<uint8_t> before(kPagePixels, 1), after(kPagePixels, 1);
  for (int x = 0; x < kScreenWidth; ++x) after[100 * kScreenWidth + x] = after[101 * kScreenWidth + x] = 5;
  after[0] = after[kPagePixels - 1] = 7;
  // Columns that begin and end inside a byte of the page, beside one that
  // is not redrawn and differs from the rows above and below.
  before[200 * kScreenWidth + 6] = after[200 * kScreenWidth + 6] = 9;
  std::fill_n(&after[200 * kScreenWidth + 3], 3, uint8_t{9});
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = 0x0A0B0Cu * a;
  for (Scaling scaling : {Scaling::Sharp, Scaling::Integer}) {
    for (auto [w, h] : {std::pair{1280, 960}, {1000, 700}, {1920, 1080}, {500, 300}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " mode " << static_cast<int>(scaling));
      std::vector<uint32_t> whole(w * h), partial(w * h);
      Scaler a({scaling}), b({scaling});
      a.Scale(PackPage(after).data(), colours, 0xFF, whole.data(), w, h, w);
      b.Scale(PackPage(before).data(), colours, 0xFF, partial.data(), w, h, w);
      RowSpan rows = b.Scale(PackPage(after).data(), colours, 0xFF, partial.data(), w, h, w, 100, 101);
      b.Scale(PackPage(after).data(), colours, 0xFF, partial.data(), w, h, w, 0, 0);
      b.Scale(PackPage(after).data(), colours, 0xFF, partial.data(), w, h, w, kScreenHeight - 1, kScreenHeight - 1);
      b.Scale(PackPage(after).data(), colours, 0xFF, partial.data(), w, h, w, 200, 200, 3, 5);
      EXPECT_EQ(partial, whole);
      const PictureRect rect = PictureRectFor({scaling}, w, h);
      EXPECT_LE(rows.count, 2 * rect.h / kScreenHeight + 4);
      EXPECT_GT(rows.count, 0);
    }
  }
}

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
  scaler.Scale(PackPage(page).data(), colours, 0, out.data(), w, h, w);
  const PictureRect rect = PictureRectFor(scaler.mode(), w, h);
  double weight = 0;
  for (int i = 0; i < (row ? rect.h : rect.w); ++i) {
    const int x = row ? rect.x + rect.w / 2 : rect.x + i, y = row ? rect.y + i : rect.y + rect.h / 2;
    weight += (out[static_cast<size_t>(y) * w + x] & 0xFF) / 255.0;
  }
  return weight;
}

TEST(SharpScalerTest, EveryScreenRowAndColumnHasTheSameWeight) {
  for (Aspect aspect : {Aspect::FourToThree, Aspect::Square}) {
    for (auto [w, h] : {std::pair{1280, 960}, {1920, 1080}, {1000, 700}, {3840, 2160}, {700, 400}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << (aspect == Aspect::Square ? " square" : " 4:3"));
      Scaler sharp({Scaling::Sharp, aspect});
      const PictureRect rect = PictureRectFor(sharp.mode(), w, h);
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
  std::vector<double> weights;
  for (int row = 0; row < 4; ++row) weights.push_back(LitWeight(nearest, 1280, 960, true, row));
  EXPECT_EQ(
      *std::max_element(weights.begin(), weights.end()) - *std::min_element(weights.begin(), weights.end()),
      1.0);
}

TEST(SharpScalerTest, AtWholeFactorsItIsExactlyNearestNeighbour) {
  std::vector<uint8_t> page(kPagePixels);
  for (int i = 0; i < kPagePixels; ++i) page[i] = static_cast<uint8_t>((i * 7 + i / kScreenWidth) % 16);
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = 0x0F1E2Du * static_cast<uint32_t>(a);
  for (auto [w, h, aspect] : {std::tuple{1280, 700, Aspect::Square},
                              {1920, 1050, Aspect::Square},
                              {640, 350, Aspect::Square},
                              {1280, 800, Aspect::Square}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Scaler sharp({Scaling::Sharp, aspect}), nearest({Scaling::Nearest, aspect});
    std::vector<uint32_t> a(static_cast<size_t>(w) * h), b(a.size());
    sharp.Scale(PackPage(page).data(), colours, 0x123, a.data(), w, h, w);
    nearest.Scale(PackPage(page).data(), colours, 0x123, b.data(), w, h, w);
    EXPECT_EQ(a, b);
  }
}

TEST(SharpScalerTest, EdgesStayCrisp) {
  // A vertical edge between columns 319 and 320: each window row, left to
  // right, is dark, then at most one mixed pixel, then light.
  std::vector<uint8_t> page(kPagePixels, 0);
  for (int y = 0; y < kScreenHeight; ++y) std::fill_n(&page[y * kScreenWidth + 320], 320, uint8_t{1});
  std::array<uint32_t, 16> colours{};
  colours[1] = 0xFFFFFF;
  for (auto [w, h] : {std::pair{1280, 960}, {1920, 1080}, {3840, 2160}, {1000, 750}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Scaler sharp;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    sharp.Scale(PackPage(page).data(), colours, 0, out.data(), w, h, w);
    const PictureRect rect = LetterboxRect(w, h);
    const uint32_t* line = &out[static_cast<size_t>(rect.y + rect.h / 2) * w + rect.x];
    int mixed = 0;
    for (int x = 0; x < rect.w; ++x) {
      const uint32_t pixel = line[x];
      if (pixel != 0 && pixel != 0xFFFFFF) ++mixed;
      if (x > 0) {
        ASSERT_GE(pixel & 0xFF, line[x - 1] & 0xFF) << "x " << x;
      }
    }
    EXPECT_LE(mixed, 1);
  }
}

// A window pixel on an edge shows the two colours by the parts it covers,
// and those parts make a whole: with the edge's colours swapped, the mixed
// pixel's channel and the swapped one's add up to the two colours' (less at
// most one for the rounding down of each).
TEST(SharpScalerTest, AMixedPixelsTwoPartsMakeAWhole) {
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
    for (const auto& [w, h] : {std::pair{1000, 750}, std::pair{1440, 1080}, std::pair{2000, 1500}}) {
      SCOPED_TRACE(testing::Message() << (across ? "columns " : "rows ") << w << "x" << h);
      std::vector<uint32_t> out(static_cast<size_t>(w) * h), out_swapped(out.size());
      Scaler scaler;
      scaler.Scale(PackPage(page).data(), colours, 0, out.data(), w, h, w);
      scaler.Scale(PackPage(swapped).data(), colours, 0, out_swapped.data(), w, h, w);
      int mixed = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        const int a = static_cast<int>(out[i] & 0xFF), b = static_cast<int>(out_swapped[i] & 0xFF);
        if (a == 255 || a == 170) continue;
        ++mixed;
        ASSERT_GE(a + b, 255 + 170 - 1) << "pixel " << i % w << "," << i / w;
        ASSERT_LE(a + b, 255 + 170) << "pixel " << i % w << "," << i / w;
      }
      EXPECT_GT(mixed, 0);
    }
  }
}

}  // namespace
}  // namespace kobi
