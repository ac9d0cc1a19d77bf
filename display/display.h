// The 640 x 350 screen of 16 colour attributes: two pages, a palette over
// 64 colours, drawing, images and the 80 x 25 text grid.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/blank_pixels.h"
#include "platform/page_pixels.h"
#include "platform/platform.h"

namespace kobi {

enum class PutMode { Pset, Xor };
enum class Ending { Newline, None, NextZone };

using PaletteColours = std::array<int16_t, 16>;

// The palette loaded by OpenDisplay.
inline constexpr PaletteColours kDefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Bytes an image of w x h pixels takes in the capture layout.
inline constexpr int ImageBytes(int w, int h) { return 4 + h * 4 * ((w + 7) / 8); }

class Display {
 public:
  Display();

  void OpenDisplay();
  void SetPages(int active, int visible);
  void ClearScreen();
  void FillBox(int x1, int y1, int x2, int y2, int attribute);
  void DrawBox(int x1, int y1, int x2, int y2, int attribute);
  void DrawBox(int x1, int y1, int x2, int y2) { DrawBox(x1, y1, x2, y2, text_attribute_); }
  void DrawLine(int x1, int y1, int x2, int y2, int attribute);
  void DrawLineTo(int x2, int y2, int attribute);  // from the last point
  void SetPixel(int x, int y, int attribute);
  void Paint(int x, int y, int fill, int border);
  void DrawCircle(int x, int y, int radius, int attribute);
  // Writes the rectangle into `buffer`; throws std::invalid_argument when the
  // rectangle is off the screen or the buffer is too small. Returns the bytes used.
  int CaptureImage(int x1, int y1, int x2, int y2, std::span<uint8_t> buffer) const;
  // Throws std::invalid_argument, changing nothing, when the image is
  // malformed, longer than its buffer or would not lie wholly on the screen.
  void PutImage(int x, int y, std::span<const uint8_t> image, PutMode mode);

  void SetTextColour(int attribute);
  void Locate(int row, int column);
  void PrintText(std::string_view text, Ending ending);  // Latin-1 bytes
  void PrintNumber(long value, Ending ending);

  // Throws std::invalid_argument for an attribute outside 0..15 or a colour
  // outside 0..63.
  void SetPaletteEntry(int attribute, int colour);
  void ApplyPalette(const PaletteColours& table);

  int ActivePage() const { return active_; }
  int VisiblePage() const { return visible_; }
  int TextAttribute() const { return text_attribute_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  int Attribute(int page, int x, int y) const { return PixelAt(PagePixels(page), x, y); }
  // A page's pixels, two to a byte (platform/page_pixels.h).
  const uint8_t* PagePixels(int page) const { return pages_.data() + page * kPageBytes; }
  const std::array<uint8_t, 16>& Palette() const { return palette_; }
  // The characters printed on text row 1..25 of a page since it was last
  // cleared, blanks where none was: what a listener is told the screen says.
  std::string_view TextRow(int page, int row) const;

  // Bumped whenever something the player can see may have changed.
  uint64_t VisibleVersion() const { return visible_version_; }
  // The rows of the visible page that may have changed after version
  // `since`; none when first > last.
  RowRange ChangedRowsSince(uint64_t since) const;

 private:
  // Every drawing goes through here.
  uint8_t* Active() {
    blank_[active_] = false;
    return pages_.data() + active_ * kPageBytes;
  }
  // Blanks a page, writing only to the rows that hold something.
  void ClearPage(int page);
  void Plot(int x, int y, int attribute);
  bool DrawChar(uint8_t ch);  // true when a pixel changed
  void NewLine();
  void Touch(int page, int first_row = 0, int last_row = kScreenHeight - 1);

  // The two pages, 112,000 bytes each, off the stack and resident only
  // where the game draws.
  BlankPixels pages_{2 * kPageBytes};
  // Whether nothing was drawn on a page since it was last cleared: clearing
  // it again costs nothing.
  std::array<bool, 2> blank_{true, true};
  std::array<uint8_t, 16> palette_{};
  // The text grid of each page, kept beside the pixels and never drawn from.
  std::array<std::array<std::array<char, 80>, 25>, 2> text_{};
  int active_ = 0;
  int visible_ = 0;
  int text_attribute_ = 15;
  int row_ = 1;
  int column_ = 1;
  int last_x_ = 0;
  int last_y_ = 0;
  uint64_t visible_version_ = 1;
  // The version at which each row of the visible page last changed: a
  // frame need not compare the rows that did not.
  std::array<uint64_t, kScreenHeight> row_versions_{};
};

}  // namespace kobi
