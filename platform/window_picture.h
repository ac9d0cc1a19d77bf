// Where the 640 x 350 picture lies in a window of any size, how points of
// the two convert, and the game's pointer drawn into a page.
#pragma once

#include <algorithm>
#include <cstdint>
#include "platform/platform.h"
#include "platform/window_options.h"

namespace kobi {

// The part of the window that shows the 640 x 350 screen at 4:3; the rest
// is black bars.
struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
};

// The 4:3 picture centred in a window (or output) of the given size.
PictureRect LetterboxRect(int window_w, int window_h);

// Whole factors for integer scaling: each screen pixel `across` window
// pixels wide and `down` tall.
struct PixelBlock {
  int across = 0;
  int down = 0;
};

// The largest block of the shape closest to the aspect's pixel (taller than
// wide for 4:3) with which the screen fits in the window; 0 x 0 when even
// 1 x 1 does not fit.
PixelBlock IntegerBlock(Aspect aspect, int window_w, int window_h);

// Where the picture lies in a window of the given size in this mode:
// centred, with black bars or borders around it.
PictureRect PictureRectFor(const PictureMode& mode, int window_w, int window_h);

// The screen pixel under a window point, clamped to the screen.
MouseSample WindowToScreen(const PictureRect& rect, double window_x, double window_y);

// A window point over the middle of a screen pixel, so that WindowToScreen
// gives the pixel back.
WindowPoint ScreenToWindow(const PictureRect& rect, int screen_x, int screen_y);

// The part of the pointer's 16 x 16 square that lies on the screen: its rows
// row_from .. row_to - 1 and columns col_from .. col_to - 1 (none when it
// lies off the screen), the square's top left at screen (left, top).
struct PointerSquare {
  int top, left;
  int row_from, row_to, col_from, col_to;
};
PointerSquare PointerOnScreen(const PointerPicture& pointer);

// Draws the pointer into a page (two pixels to a byte) by the AND/XOR rule
// of its two masks, on the screen rows first_row..last_row only.
void DrawPointer(const PointerPicture& pointer, uint8_t* page, int first_row = 0,
                 int last_row = kScreenHeight - 1);

// The screen rows the pointer covers, when shown.
inline void PointerRows(const PointerPicture& pointer, int& first_row, int& last_row) {
  if (!pointer.shown) return;
  first_row = std::min(first_row, pointer.y - pointer.hot_y);
  last_row = std::max(last_row, pointer.y - pointer.hot_y + 15);
}

}  // namespace kobi
