// The screen's drawing rules, pixel for pixel.
#include "display/display.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "display/font.h"

namespace kobi {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the active page that is not background.
Pixels Drawn(const Display& d) {
  Pixels drawn;
  // Attribute 0 counts as background, so a pixel drawn in attribute 0 is missing from the set; the
  // tests that use this helper draw in other attributes on a fresh or cleared page.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (d.Attribute(d.ActivePage(), x, y) != 0) drawn.insert({x, y});
  return drawn;
}

// The end points in the order they are passed to DrawLine, and the exact set of pixels that must
// result. A set has no order, so the direction of drawing shows only where it changes which pixels
// are hit.
struct LineCase {
  int x1, y1, x2, y2;
  Pixels expected;
};

TEST(DisplayLines, FollowTheLineRule) {
  // The rule is not rounding to the nearest row: from (0,0) to (4,1) the ideal height at x = 1 is
  // 0.25, yet the line has already stepped to row 1 there. The steep case (0,4) to (1,0) steps
  // sideways just as early. Passing the ends the other way round must give the same pixels.
  const std::vector<LineCase> cases = {
      {0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},  // runs from the smaller x
      {10, 10, 13, 13, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
      {5, 5, 5, 2, {{5, 5}, {5, 4}, {5, 3}, {5, 2}}},
      {0, 4, 1, 0, {{0, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
      {7, 7, 7, 7, {{7, 7}}},
  };
  for (const auto& c : cases) {
    // A new display for each case, so that pixels of an earlier line cannot count towards this
    // one.
    Display d;
    d.DrawLine(c.x1, c.y1, c.x2, c.y2, 3);
    EXPECT_EQ(Drawn(d), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(DisplayLines, SecondFormStartsAtTheLastPoint) {
  Display d;
  // SetPixel leaves the last point at (20,20), and each DrawLineTo moves it to its own end: the
  // first line ends at (22,20), so the second adds only (22,21).
  d.SetPixel(20, 20, 2);
  d.DrawLineTo(22, 20, 2);
  d.DrawLineTo(22, 21, 2);
  EXPECT_EQ(Drawn(d), (Pixels{{20, 20}, {21, 20}, {22, 20}, {22, 21}}));
}

TEST(DisplayCircle, RadiusFiveSpansNineRowsAndElevenColumns) {
  Display d;
  d.DrawCircle(100, 100, 5, 15);
  Pixels drawn = Drawn(d);
  // The starting values lie outside the screen, so a circle that drew nothing fails the
  // comparisons below instead of matching by chance.
  int min_x = 999, max_x = -1, min_y = 999, max_y = -1;
  for (auto [x, y] : drawn) {
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  // Five pixels to each side of the centre but only four above and below: in pixels the shape is
  // wider than it is high.
  EXPECT_EQ(std::make_pair(min_x, max_x), std::make_pair(95, 105));
  EXPECT_EQ(std::make_pair(min_y, max_y), std::make_pair(96, 104));
  EXPECT_TRUE(drawn.count({105, 100}) && drawn.count({100, 104}) && drawn.count({95, 100}));
}

TEST(DisplayPaint, FillsUpToTheBorderAndNotFromIt) {
  Display d;
  d.DrawBox(10, 10, 20, 20, 4);
  d.SetPixel(15, 15, 7);  // another colour inside is filled over
  // Only attribute 4 stops the fill, and 9 is what it leaves. The box's outline runs from 10 to
  // 20, so the inside is 11 to 19, and (21,15) just beyond it shows that nothing leaked out.
  d.Paint(15, 15, 9, 4);
  EXPECT_EQ(d.Attribute(0, 11, 11), 9);
  EXPECT_EQ(d.Attribute(0, 15, 15), 9);
  EXPECT_EQ(d.Attribute(0, 10, 10), 4);
  EXPECT_EQ(d.Attribute(0, 21, 15), 0);

  d.Paint(10, 15, 2, 4);  // on the border itself: nothing happens
  EXPECT_EQ(d.Attribute(0, 10, 15), 4);
  EXPECT_EQ(d.Attribute(0, 11, 15), 9);
}

TEST(DisplayImages, CaptureLayoutAndPutModes) {
  Display d;
  d.SetPixel(3, 2, 9);   // planes 0 and 3
  d.SetPixel(12, 2, 6);  // planes 1 and 2, second byte
  std::vector<uint8_t> image(ImageBytes(15, 15));
  // 124 bytes are a header of 4, then 15 rows of 4 planes, each plane taking 2 bytes to hold 15
  // pixels: 4 + 15 * 4 * 2. The width is read at byte 0 and the height at byte 2.
  ASSERT_EQ(d.CaptureImage(0, 0, 14, 14, image), 124);
  EXPECT_EQ(image[0], 15);
  EXPECT_EQ(image[2], 15);
  // Row 2 starts after the header and two rows of 8 bytes, at byte 20. Within a row the planes
  // follow one another, 2 bytes each, and the leftmost pixel is the high bit: pixel 3 is 0x80 >> 3
  // = 0x10, and pixel 12 is bit 4 of the second byte, 0x80 >> 4 = 0x08.
  const int row2 = 4 + 2 * 4 * 2;
  EXPECT_EQ(image[row2 + 0], 0x10);          // plane 0, first byte: pixel 3
  EXPECT_EQ(image[row2 + 3 * 2], 0x10);      // plane 3
  EXPECT_EQ(image[row2 + 1 * 2 + 1], 0x08);  // plane 1, second byte: pixel 12
  EXPECT_EQ(image[row2 + 2 * 2 + 1], 0x08);

  d.ClearScreen();
  d.FillBox(100, 100, 114, 114, 5);
  d.PutImage(100, 100, image, PutMode::Pset);  // attribute 0 replaces too
  EXPECT_EQ(d.Attribute(0, 100, 100), 0);
  EXPECT_EQ(d.Attribute(0, 103, 102), 9);

  d.FillBox(200, 200, 214, 214, 5);
  d.PutImage(200, 200, image, PutMode::Xor);
  // 5 ^ 9 is 12. Applying the same image again cancels it, since 12 ^ 9 is 5, and this must hold
  // over the whole square.
  EXPECT_EQ(d.Attribute(0, 203, 202), 5 ^ 9);
  d.PutImage(200, 200, image, PutMode::Xor);  // twice restores
  for (int y = 200; y <= 214; ++y)
    for (int x = 200; x <= 214; ++x) ASSERT_EQ(d.Attribute(0, x, y), 5);
}

// Two pixels share a byte of the page: boxes and images that begin or end
// inside a byte change their own pixels and never the other of the byte.
TEST(DisplayPixels, BoxesAndImagesAtAnyColumnLeaveTheirNeighbours) {
  // Neighbours in a row always differ, by 5 modulo 16, so a pixel overwritten with the one beside
  // it is noticed.
  auto pattern = [](int x, int y) { return (x * 5 + y * 3) % 16; };
  // Thirteen is odd, so wherever the image is put, one of its two ends falls inside a byte.
  std::vector<uint8_t> image(ImageBytes(13, 3));
  {
    Display source;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 13; ++x) source.SetPixel(x, y, (x + 7 * y + 1) % 16);
    source.CaptureImage(0, 0, 12, 2, image);
  }
  // Must stay the same formula as the one that filled the source display above, as it stands for
  // the image's contents in the expectations.
  auto image_pixel = [](int u, int v) { return (u + 7 * v + 1) % 16; };
  // One drawing step, with the attribute each pixel must have afterwards given the one it had
  // before.
  struct Case {
    std::string what;
    std::function<void(Display&)> draw;
    std::function<int(int x, int y, int before)> expected;
  };
  std::vector<Case> cases;
  // Even and odd left edges near both sides of the screen, with widths of one, two and three
  // pixels and boxes that reach the last column.
  for (int left : {0, 1, 2, 3, 636, 637})
    for (int right : {left, left + 1, left + 2, 639}) {
      if (right > 639) continue;
      cases.push_back({"a box " + std::to_string(left) + ".." + std::to_string(right),
                       [=](Display& d) { d.FillBox(left, 10, right, 11, 12); },
                       [=](int x, int y, int before) {
                         return x >= left && x <= right && y >= 10 && y <= 11 ? 12 : before;
                       }});
    }
  // 627 is the last column where 13 pixels fit: 627 + 13 = 640.
  for (int at : {0, 1, 2, 3, 627})
    for (PutMode mode : {PutMode::Pset, PutMode::Xor}) {
      cases.push_back({"an image at " + std::to_string(at) + (mode == PutMode::Xor ? " by xor" : ""),
                       [=, &image](Display& d) { d.PutImage(at, 20, image, mode); },
                       [=](int x, int y, int before) {
                         if (x < at || x >= at + 13 || y < 20 || y >= 23) return before;
                         const int drawn = image_pixel(x - at, y - 20);
                         return mode == PutMode::Pset ? drawn : before ^ drawn;
                       }});
    }
  for (const Case& c : cases) {
    Display d;
    // Thirty rows take in the box on rows 10 and 11 and the image on rows 20 to 22, with untouched
    // rows around them to check as well.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < kScreenWidth; ++x) d.SetPixel(x, y, pattern(x, y));
    c.draw(d);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        ASSERT_EQ(d.Attribute(0, x, y), c.expected(x, y, pattern(x, y))) << c.what << " at " << x << "," << y;
  }
  // An image captured where it begins inside a byte is the same image.
  Display d;
  // The image came from column 0 and now sits at an odd column, so each pixel is in the other half
  // of its byte. The comparison covers the whole buffer, header included.
  d.PutImage(301, 40, image, PutMode::Pset);
  std::vector<uint8_t> again(image.size());
  d.CaptureImage(301, 40, 313, 42, again);
  EXPECT_EQ(again, image);
}

TEST(DisplayImages, RefusesWhatWouldNotFitAndChangesNothing) {
  Display d;
  std::vector<uint8_t> image(ImageBytes(15, 15));
  d.FillBox(0, 0, 14, 14, 3);
  d.CaptureImage(0, 0, 14, 14, image);
  // The page is emptied so that even a partly drawn image from a refused call would show up in
  // Drawn.
  d.ClearScreen();
  // A 15 by 15 image fits up to column 625 and row 335 (640 - 15 and 350 - 15); these are one step
  // too far on each of the four sides.
  for (auto [x, y] : {std::pair{626, 0}, {0, 336}, {-1, 0}, {0, -1}})
    EXPECT_THROW(d.PutImage(x, y, image, PutMode::Pset), std::invalid_argument) << x << "," << y;
  EXPECT_TRUE(Drawn(d).empty());
  EXPECT_NO_THROW(d.PutImage(625, 335, image, PutMode::Pset));

  // The header still announces 15 by 15, which needs 124 bytes, but only 100 are there.
  std::vector<uint8_t> short_image(image.begin(), image.begin() + 100);
  EXPECT_THROW(d.PutImage(0, 0, short_image, PutMode::Pset), std::invalid_argument);
  std::vector<uint8_t> small_buffer(50);
  EXPECT_THROW(d.CaptureImage(0, 0, 14, 14, small_buffer), std::invalid_argument);
}

TEST(DisplayPalette, ColourNumbersAndRefusals) {
  // Bits 0 to 2 of a colour number add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 to
  // the same three. So 20, which is 16 + 4, is red 0xAA with green 0x55.
  EXPECT_EQ(ColourToRgb(0), 0x000000u);
  EXPECT_EQ(ColourToRgb(4), 0xAA0000u);
  EXPECT_EQ(ColourToRgb(7), 0xAAAAAAu);
  EXPECT_EQ(ColourToRgb(8), 0x000055u);
  EXPECT_EQ(ColourToRgb(14), 0xAAAA55u);
  EXPECT_EQ(ColourToRgb(20), 0xAA5500u);
  EXPECT_EQ(ColourToRgb(63), 0xFFFFFFu);

  Display d;
  EXPECT_EQ(d.Palette()[6], 20);
  // Entries run from 0 to 15 and colours from 0 to 63; each of these calls is one past an end.
  EXPECT_THROW(d.SetPaletteEntry(16, 1), std::invalid_argument);
  EXPECT_THROW(d.SetPaletteEntry(1, 64), std::invalid_argument);
  PaletteColours table = kDefaultPalette;
  table[3] = -1;
  EXPECT_THROW(d.ApplyPalette(table), std::invalid_argument);
  EXPECT_EQ(d.Palette()[0], 0);  // nothing applied
  EXPECT_EQ(d.Palette()[3], 3);
}

TEST(DisplayPages, DrawOnTheActiveShowTheVisible) {
  Display d;
  // The first argument is the page drawn on, the second the page shown.
  d.SetPages(1, 0);
  const uint64_t before = d.VisibleVersion();
  d.FillBox(0, 0, 9, 9, 7);
  EXPECT_EQ(d.VisibleVersion(), before);  // hidden page: nothing to present
  EXPECT_EQ(d.Attribute(1, 5, 5), 7);
  EXPECT_EQ(d.Attribute(0, 5, 5), 0);
  d.SetPages(1, 1);
  EXPECT_GT(d.VisibleVersion(), before);
}

// Text printed from a column of row 5, and where the cursor must be afterwards.
struct TextCase {
  int start_column;
  std::string text;
  Ending ending;
  int row, column;  // the cursor afterwards
};

TEST(DisplayText, CursorFollowsTheZoneAndOverflowRules) {
  // Zones are 14 columns wide, starting at 1, 15, 29, 43 and 57; from 57 onwards the next one is
  // column 1 of the row below. Twenty characters from column 61 end exactly in column 80, and the
  // cursor then rests at 81 without moving to the next row.
  const std::vector<TextCase> cases = {
      {1, "", Ending::NextZone, 5, 15},
      {15, "", Ending::NextZone, 5, 29},
      {57, "", Ending::NextZone, 6, 1},
      {60, "", Ending::NextZone, 6, 1},
      {70, std::string(20, 'x'), Ending::None, 6, 21},  // does not fit: starts on the next row
      {61, std::string(20, 'x'), Ending::None, 5, 81},  // fits exactly
      {1, "abc", Ending::Newline, 6, 1},
  };
  for (const auto& c : cases) {
    Display d;
    d.Locate(5, c.start_column);
    d.PrintText(c.text, c.ending);
    EXPECT_EQ(std::make_pair(d.CursorRow(), d.CursorColumn()), std::make_pair(c.row, c.column))
        << "from column " << c.start_column << " '" << c.text << "'";
  }
}

TEST(DisplayText, NumbersHaveASignPositionAndATrailingBlank) {
  Display d;
  d.Locate(1, 1);
  // " 0 " takes three columns (1 to 4), "-3 " three more (to 7) and " 9999 " six (to 13): the
  // minus sign takes the place of the leading blank.
  d.PrintNumber(0, Ending::None);
  EXPECT_EQ(d.CursorColumn(), 4);
  d.PrintNumber(-3, Ending::None);
  EXPECT_EQ(d.CursorColumn(), 7);
  d.PrintNumber(9999, Ending::None);
  EXPECT_EQ(d.CursorColumn(), 13);
}

TEST(DisplayText, CharactersFillTheirWholeCell) {
  Display d;
  d.FillBox(0, 0, 639, 349, 9);
  d.SetTextColour(6);
  d.Locate(2, 3);
  d.PrintText("A", Ending::None);
  const Glyph& glyph = kFont['A'];
  // Row 2, column 3 begins at pixel (16,14), as a cell is 8 wide and 14 high. Pixels the glyph
  // leaves blank become 0, not the 9 that was there.
  for (int v = 0; v < 14; ++v)
    for (int u = 0; u < 8; ++u)
      ASSERT_EQ(d.Attribute(0, 16 + u, 14 + v), (glyph[v] & (0x80 >> u)) ? 6 : 0) << u << "," << v;
  EXPECT_EQ(d.Attribute(0, 24, 14), 9);  // the next cell is untouched
}

TEST(DisplayText, NeverWritesOutsideThePage) {
  Display d;
  d.Locate(25, 75);
  d.PrintText(std::string(30, 'W'), Ending::Newline);  // wraps, then stays on the last row
  d.PrintText("", Ending::Newline);
  EXPECT_EQ(d.CursorRow(), 25);
  d.Locate(99, 99);  // clamped
  EXPECT_EQ(std::make_pair(d.CursorRow(), d.CursorColumn()), std::make_pair(25, 80));
  // Three characters do not fit from column 80, and there is no row below to move to.
  d.PrintText("xyz", Ending::Newline);
  EXPECT_EQ(d.CursorRow(), 25);
}

TEST(DisplayText, RewritingTheSameTextIsNotAChange) {
  Display d;
  d.Locate(1, 53);
  d.PrintNumber(12, Ending::Newline);
  // Taken after the first print, so that only the reprint is measured.
  const uint64_t version = d.VisibleVersion();
  d.Locate(1, 53);
  d.PrintNumber(12, Ending::Newline);
  EXPECT_EQ(d.VisibleVersion(), version);
  d.Locate(1, 53);
  d.PrintNumber(13, Ending::Newline);
  EXPECT_GT(d.VisibleVersion(), version);
}

// The rows a drawing step reports as changed are the ones the window must
// look at again: they must hold every pixel it changed, and no more than
// the rows it drew on.
TEST(DisplayChangedRows, CoverWhatChangedAndNoMore) {
  // Whole bytes of pixels only: every pixel goes in eight at a time.
  std::vector<uint8_t> image(ImageBytes(16, 15));
  {
    Display source;
    source.FillBox(0, 0, 15, 14, 6);
    source.CaptureImage(0, 0, 15, 14, image);
  }
  // A drawing step and the pixel rows of the visible page it must report.
  struct Case {
    std::string what;
    std::function<void(Display&)> draw;
    RowRange expected;  // first > last: nothing
  };
  const std::vector<Case> cases = {
      {"a box", [](Display& d) { d.FillBox(30, 40, 50, 60, 3); }, {40, 60}},
      {"a pixel", [](Display& d) { d.SetPixel(5, 349, 2); }, {349, 349}},
      {"an image", [&](Display& d) { d.PutImage(600, 100, image, PutMode::Pset); }, {100, 114}},
      {"text on row 3",
       [](Display& d) {
         // Text row 3 covers pixel rows 28 to 41: (3 - 1) * 14 and the 13 after it.
         d.Locate(3, 10);
         d.PrintText("KOBI", Ending::None);
       },
       {28, 41}},
      {"text that runs on to the next row",
       [](Display& d) {
         d.Locate(24, 1);
         // 82 characters are two more than a row holds, so both row 24 (322 to 335) and row 25
         // (336 to 349) change.
         d.PrintText(std::string(82, 'K'), Ending::None);
       },
       {322, 349}},
      {"the same image again",
       [&](Display& d) {
         d.PutImage(600, 100, image, PutMode::Pset);
         const uint64_t version = d.VisibleVersion();
         // The repeat changes no pixel and so no version, but the range is asked for since before
         // the first put and still holds its rows.
         d.PutImage(600, 100, image, PutMode::Pset);
         EXPECT_EQ(d.VisibleVersion(), version);
       },
       {100, 114}},
      {"a colour", [](Display& d) { d.SetPaletteEntry(3, 40); }, {kScreenHeight, -1}},
      {"the hidden page",
       [](Display& d) {
         d.SetPages(1, 0);
         d.FillBox(0, 0, 639, 349, 4);
       },
       {kScreenHeight, -1}},
      {"the other page shown",
       [](Display& d) {
         d.SetPages(1, 0);
         d.FillBox(0, 200, 9, 210, 4);
         // Only eleven rows were drawn on, yet showing another page replaces the whole picture, so
         // every row must be reported.
         d.SetPages(1, 1);
       },
       {0, kScreenHeight - 1}},
  };
  for (const Case& c : cases) {
    Display d;
    d.FillBox(0, 0, 639, 349, 1);  // so that attribute 0 changes pixels too
    const std::vector<uint8_t> before(d.PagePixels(d.VisiblePage()),
                                      d.PagePixels(d.VisiblePage()) + kPageBytes);
    // Taken after the fill, or the fill's own rows would be part of the answer.
    const uint64_t version = d.VisibleVersion();
    c.draw(d);
    const RowRange rows = d.ChangedRowsSince(version);
    EXPECT_EQ(rows.first, c.expected.first) << c.what;
    EXPECT_EQ(rows.last, c.expected.last) << c.what;
    // Asked for again after the drawing, since a case may have changed which page is visible.
    const uint8_t* after = d.PagePixels(d.VisiblePage());
    for (int y = 0; y < kScreenHeight; ++y) {
      // Rows whose bytes are the same as before are skipped; any other row must lie within the
      // reported range.
      if (std::equal(after + y * kPageRowBytes, after + (y + 1) * kPageRowBytes,
                     before.begin() + y * kPageRowBytes))
        continue;
      EXPECT_TRUE(y >= rows.first && y <= rows.last) << c.what << ": row " << y << " changed";
    }
  }
}

}  // namespace
}  // namespace kobi
