// Reading the screen's text back from its pixels, as the tests do.
#include "tests/support/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/font.h"

namespace kobi::testing {
namespace {

std::vector<int> PrintableCodes() {
  std::vector<int> codes;
  for (int code = 32; code <= 126; ++code) codes.push_back(code);
  for (int code = 160; code <= 255; ++code) codes.push_back(code);
  return codes;
}

TEST(ScreenTextTest, ReadsPrintedTextAndItsAttribute) {
  struct Case {
    int row, column, attribute;
    std::string text;
  };
  const Case cases[] = {
      {3, 10, 6, "Hello, KOBI! 0123456789"},
      {1, 1, 15, "A"},
      {25, 71, 9, "9876543210"},  // ends in the bottom-right cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Display d;
    d.OpenDisplay();
    d.SetTextColour(c.attribute);
    d.Locate(c.row, c.column);
    d.PrintText(c.text, Ending::None);

    const int length = static_cast<int>(c.text.size());
    EXPECT_EQ(ReadText(d, 0, c.row, c.column, length), c.text);
    EXPECT_EQ(ReadRow(d, 0, c.row), std::string(c.column - 1, ' ') + c.text);
    EXPECT_EQ(TextAttributeAt(d, 0, c.row, c.column), c.attribute);
    EXPECT_EQ(TextAttributeAt(d, 0, c.row, c.column + length - 1), c.attribute);
    if (c.column > 1) {
      EXPECT_EQ(TextAttributeAt(d, 0, c.row, c.column - 1), -1);
    }
    for (int row = 1; row <= 25; ++row) {
      if (row == c.row) continue;
      EXPECT_EQ(ReadRow(d, 0, row), "") << "row " << row;
    }
  }
}

TEST(ScreenTextTest, EveryAsciiAndLatin1CharacterReadsBack) {
  Display d;
  std::string all;
  for (int code : PrintableCodes()) all += static_cast<char>(code);
  std::string read;
  for (size_t start = 0, row = 1; start < all.size(); start += 80, ++row) {
    const std::string line = all.substr(start, 80);
    d.Locate(static_cast<int>(row), 1);
    d.PrintText(line, Ending::None);
    read += ReadText(d, 0, static_cast<int>(row), 1, static_cast<int>(line.size()));
  }

  std::string expected = all;
  for (char& ch : expected) {
    // These two draw as the ASCII characters they stand for.
    if (ch == '\xa0') ch = ' ';
    if (ch == '\xad') ch = '-';
  }
  EXPECT_EQ(read, expected);
}

// Reading is unambiguous only when no two printable characters share a glyph.
TEST(ScreenTextTest, PrintableGlyphsAreDistinct) {
  const std::vector<int> codes = PrintableCodes();
  for (size_t i = 0; i < codes.size(); ++i) {
    for (size_t j = i + 1; j < codes.size(); ++j) {
      const int a = codes[i], b = codes[j];
      const bool same_character = (a == ' ' && b == 0xa0) || (a == '-' && b == 0xad);
      EXPECT_EQ(kFont[a] == kFont[b], same_character) << "codes " << a << " and " << b;
    }
  }
}

TEST(ScreenTextTest, CellsThatAreNoGlyphAreUnreadable) {
  Display d;
  d.SetTextColour(6);
  d.Locate(2, 1);
  d.PrintText("AB", Ending::None);
  d.SetPixel(8 + 7, 14 + 13, 6);     // a stray pixel in the corner of the 'B'
  d.SetPixel(2, 14 + 2, 3);          // the 'A' with one pixel of another attribute
  d.SetPixel(8 * 2 + 3, 14 + 5, 6);  // a lone pixel in the blank third cell

  const std::string expected = {kUnreadable, kUnreadable, kUnreadable, ' '};
  EXPECT_EQ(ReadText(d, 0, 2, 1, 4), expected);
  EXPECT_EQ(TextAttributeAt(d, 0, 2, 1), -1);
  EXPECT_EQ(TextAttributeAt(d, 0, 2, 2), 6);
}

TEST(ScreenTextTest, ReadsTheGivenPage) {
  Display d;
  d.SetPages(1, 0);
  d.Locate(4, 2);
  d.PrintText("page one", Ending::None);
  EXPECT_EQ(ReadRow(d, 1, 4), " page one");
  EXPECT_EQ(ReadRow(d, 0, 4), "");
}

}  // namespace
}  // namespace kobi::testing
