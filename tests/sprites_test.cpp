// The sprite set, against the pictures it must come out as.
#include "display/sprites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "game/board.h"

namespace kobi {
namespace {

// Draws the built sprites on fresh displays and compares the attributes read back with expected
// digits, then checks the board's conversions between cells and pixels. The fixture builds the
// sprite set anew before each of its tests, and the tests draw on displays of their own, so what
// the build leaves on the fixture's display never enters a comparison. Exact pictures cover the
// fixed sprites, while digits and the question mark are held to looser rules on where their marks
// may lie and in which attributes. The board tests need no display, as they work on a Board alone.
struct SpriteCase {
  const char* name;
  // A pointer to member lets the table name a sprite without holding the set; it is resolved
  // against the fixture's own `sprites` when the case runs.
  const SpriteBuffer SpriteSet::*sprite;
  std::vector<std::string> rows;  // one hexadecimal attribute per pixel
};

// Draws a sprite at the top left of a cleared page and reads it back.
std::vector<std::string> Picture(const SpriteBuffer& sprite) {
  Display d;
  d.PutImage(0, 0, sprite, PutMode::Pset);
  std::vector<std::string> rows;
  for (int v = 0; v < kSpriteSize; ++v) {
    std::string row;
    // The attribute indexes the digit string, so it must be 0..15: 13 becomes 'D', and 16 would
    // pick up the terminating null.
    for (int u = 0; u < kSpriteSize; ++u) row += "0123456789ABCDEF"[d.Attribute(0, u, v)];
    rows.push_back(row);
  }
  return rows;
}

class SpriteSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display.SetPages(1, 0);
    BuildSprites(display, sprites);
  }
  Display display;
  SpriteSet sprites;
};

TEST_F(SpriteSetTest, EverySpriteHasItsExactPixels) {
  // Rows run from top to bottom and digits from left to right. In the cursor, row 2 has 8 in
  // columns 0..3 and 12..14 and 0 between, so under Xor its middle leaves the picture below
  // unchanged.
  const std::vector<SpriteCase> cases = {
      {"CursorSprite",
       &SpriteSet::CursorSprite,
       {"888888888888888", "888888888888888", "888800000000888", "888800000000888", "888800000000888",
        "888800000000888", "888800000000888", "888800000000888", "888800000000888", "888800000000888",
        "888800000000888", "888800000000888", "888888888888888", "888888888888888", "888888888888888"}},
      {"ButtonSprite",
       &SpriteSet::ButtonSprite,
       {"111111111111111", "200000000000001", "201111111111101", "201111111111101", "201111111111101",
        "201111111111101", "201111111111101", "201111111111101", "201111111111101", "201111111111101",
        "201111111111101", "201111111111101", "201111111111101", "200000000000001", "222222222222221"}},
      {"FlagSprite",
       &SpriteSet::FlagSprite,
       {"111111111111111", "200000000000001", "201111111111101", "20111DDDDDDDD01", "20111DDDDDDDD01",
        "20111DDDDDDDD01", "20111DDDDDDDD01", "20111DDDDDDDD01", "20111B111111101", "20111B111111101",
        "20111B111111101", "20111B111111101", "20111B111111101", "200000000000001", "222222222222221"}},
      {"CheeseSprite",
       &SpriteSet::CheeseSprite,
       {"111111111111111", "1111111BB111111", "111111BCCB11111", "11111BBBCCB1111", "111BBBBBCCB1111",
        "11BCCBBBCCCB111", "1BCCCCCCCCCCB11", "1BBBBBCCCCCCB11", "1BCCCCBBBCCCCB1", "1BCCCCCCCBBBCCB",
        "1BCCCCCCBBBCBBB", "1BBCCCCCBBBCCCB", "111BBBBBBBBCCCB", "1111111111BBBBB", "111111111111111"}},
      {"CatSprite",
       &SpriteSet::CatSprite,
       {"111111111111111", "1111E11111E1111", "1111EEEE1EE1111", "1111EEEEEEE1111", "1111EEEEEEE1111",
        "111EEFEEEFEE111", "11EEEEFEFEEEE11", "11EEEEEEEEEEE11", "11EEEFEEEFEEE11", "111EEEFEFEEE111",
        "1111EEEFEEE1111", "11111EEEEE11111", "111111111111111", "111111111111111", "111111111111111"}},
      {"WrongMarkSprite",
       &SpriteSet::WrongMarkSprite,
       {"551111111111115", "1551E11111E1155", "1155EEEE1EE1551", "11155EEEEEE5511", "111155EEEE55111",
        "111EE55EE55E111", "11EEEE5555EEE11", "11EEEEE55EEEE11", "11EEEF5555EEE11", "111EE55EF55E111",
        "111155EFEE55111", "11155EEEEE15511", "115511111111551", "155111111111155", "551111111111115"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Picture(sprites.*c.sprite), c.rows) << c.name;
}

TEST_F(SpriteSetTest, DigitsAndQuestionMarkLieOnTheirFaces) {
  const std::vector<std::string> open = Picture(sprites.OpenSprite);
  EXPECT_EQ(open, std::vector<std::string>(15, std::string(15, '1')));
  // Indexed by the digit itself, so entry 0 is a filler that the loop from 1 skips. The attributes
  // repeat every three digits: 5 has the same '4' as 2.
  const char digit_role[9] = {0, '3', '4', '7', '3', '4', '7', '3', '4'};
  for (int n = 1; n <= 8; ++n) {
    const std::vector<std::string> digit = Picture(sprites.DigitSprite[n]);
    int glyph_pixels = 0;
    for (int v = 0; v < 15; ++v)
      for (int u = 0; u < 15; ++u) {
        const char pixel = digit[v][u];
        // Eight columns by fourteen rows, the size of a text cell, set five pixels in from the
        // left.
        const bool in_glyph_cell = u >= 5 && u <= 12 && v <= 13;
        if (pixel != '1') {
          ASSERT_TRUE(in_glyph_cell) << "digit " << n << " at " << u << "," << v;
          ASSERT_EQ(pixel, digit_role[n]) << "digit " << n;
          ++glyph_pixels;
        }
      }
    // Guards against a blank digit, which would pass the pixel checks above without ever reaching
    // them.
    EXPECT_GT(glyph_pixels, 5) << "digit " << n;
  }
  const std::vector<std::string> query = Picture(sprites.QuerySprite);
  const std::vector<std::string> button = Picture(sprites.ButtonSprite);
  int marks = 0;
  // Pixels equal to the button's are skipped, so the border and face need no rules of their own;
  // whatever differs must belong to the mark.
  for (int v = 0; v < 15; ++v)
    for (int u = 0; u < 15; ++u)
      if (query[v][u] != button[v][u]) {
        ASSERT_TRUE(u >= 5 && u <= 12 && v <= 13);
        ASSERT_TRUE(query[v][u] == '5' || query[v][u] == '4') << u << "," << v;
        ++marks;
      }
  EXPECT_GT(marks, 5);
}

TEST_F(SpriteSetTest, CursorOverAButtonShowsTheHighlightRoles) {
  Display d;
  d.PutImage(0, 0, sprites.ButtonSprite, PutMode::Pset);
  // Xor with 8 flips one bit: 1 becomes 9, 2 becomes 10 and 0 becomes 8, while the cursor's 0
  // pixels change nothing.
  d.PutImage(0, 0, sprites.CursorSprite, PutMode::Xor);
  EXPECT_EQ(d.Attribute(0, 7, 0), 9);   // face edge on top
  EXPECT_EQ(d.Attribute(0, 0, 7), 10);  // left edge
  EXPECT_EQ(d.Attribute(0, 1, 7), 8);   // inner ring
  EXPECT_EQ(d.Attribute(0, 7, 7), 1);   // the middle stays
  // A second Xor undoes the first, so the left edge returns from 10 to 2 without redrawing the
  // button.
  d.PutImage(0, 0, sprites.CursorSprite, PutMode::Xor);
  EXPECT_EQ(Picture(sprites.ButtonSprite)[0], std::string(15, '1'));
  EXPECT_EQ(d.Attribute(0, 0, 7), 2);
}

struct OriginCase {
  int width, height;
  int left, top;
  PixelPoint first_cell, last_cell;
};

TEST(BoardModel, OriginsCentreTheBoard) {
  // Cells are 16 pixels apart and the origin lies one whole cell before cell (1, 1). For 35 x 20
  // the first cell is at 24 + 16 = 40 and the last at 40 + 34 * 16 = 584. The top there is -1, so
  // an origin can be negative while its cells are on the screen.
  const std::vector<OriginCase> cases = {
      {1, 1, 296, 151, {312, 167}, {312, 167}},
      {8, 8, 240, 95, {256, 111}, {368, 223}},
      {35, 20, 24, -1, {40, 15}, {584, 319}},
  };
  for (const auto& c : cases) {
    Board b;
    b.SetSize(c.width, c.height);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.CellToPixel(1, 1).x, c.first_cell.x);
    EXPECT_EQ(b.CellToPixel(1, 1).y, c.first_cell.y);
    EXPECT_EQ(b.CellToPixel(c.width, c.height).x, c.last_cell.x);
    EXPECT_EQ(b.CellToPixel(c.width, c.height).y, c.last_cell.y);
  }
}

TEST(BoardModel, PixelsBetweenSquaresBelongToTheCellBefore) {
  Board b;
  b.SetSize(8, 8);
  // A square is 15 pixels wide with one pixel of gap. Cell 1 covers x 256..270, its gap is 271,
  // and 272 starts cell 2. The last cell keeps its gap too: 368 + 15 = 383 is inside, 384 is not.
  EXPECT_EQ(b.PixelToCell(256, 111), (CellPoint{1, 1}));
  EXPECT_EQ(b.PixelToCell(271, 126), (CellPoint{1, 1}));
  EXPECT_EQ(b.PixelToCell(272, 127), (CellPoint{2, 2}));
  EXPECT_EQ(b.PixelToCell(383, 238), (CellPoint{8, 8}));
  EXPECT_FALSE(b.PixelToCell(255, 111));
  EXPECT_FALSE(b.PixelToCell(384, 238));
  EXPECT_FALSE(b.PixelToCell(300, 110));
}

}  // namespace
}  // namespace kobi
