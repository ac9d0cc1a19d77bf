// Where the picture lies in the window, screen and window points converted,
// and the game's mouse pointer drawn into the screen.
#include "platform/window_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/page_pixels.h"

namespace kobi {

PictureRect LetterboxRect(int window_w, int window_h) {
  // A window without area gives the zero rectangle, which WindowToScreen checks for before it
  // divides by the sides.
  if (window_w <= 0 || window_h <= 0) return {};
  PictureRect rect;
  if (window_w * 3 >= window_h * 4) {  // wider than 4:3: bars left and right
    rect.h = window_h;
    // The added 1 rounds the third to the nearest whole: a 641 x 480 window gives 1921 / 3 = 640,
    // and the odd column left over goes to the right, since x is 1 / 2 = 0.
    rect.w = std::min(window_w, (window_h * 4 + 1) / 3);
  } else {  // bars above and below
    rect.w = window_w;
    rect.h = std::min(window_h, (window_w * 3 + 2) / 4);
  }
  rect.x = (window_w - rect.w) / 2;
  rect.y = (window_h - rect.h) / 2;
  return rect;
}

namespace {

// The largest rectangle of shape ratio_w : ratio_h centred in the window.
PictureRect CentredRect(int window_w, int window_h, int ratio_w, int ratio_h) {
  if (window_w <= 0 || window_h <= 0) return {};
  PictureRect rect;
  // The two shapes are compared by cross-multiplying, in 64 bits, so no division blurs a window
  // that fits the ratio exactly.
  if (static_cast<int64_t>(window_w) * ratio_h >= static_cast<int64_t>(window_h) * ratio_w) {
    rect.h = window_h;
    rect.w = std::min(window_w, (window_h * ratio_w + ratio_h / 2) / ratio_h);
  } else {
    rect.w = window_w;
    rect.h = std::min(window_h, (window_w * ratio_h + ratio_w / 2) / ratio_w);
  }
  rect.x = (window_w - rect.w) / 2;
  rect.y = (window_h - rect.h) / 2;
  return rect;
}

}  // namespace

PixelBlock IntegerBlock(Aspect aspect, int window_w, int window_h) {
  // A screen pixel at 4:3 is 4/3 * 350/640 as wide as tall: down/across = 48/35.
  const double wanted = aspect == Aspect::Square ? 1.0 : 48.0 / 35.0;
  PixelBlock best;
  double best_error = 0;
  for (int across = 1; across * kScreenWidth <= window_w; ++across) {
    for (int down = 1; down * kScreenHeight <= window_h; ++down) {
      // The logarithm makes a block too tall by some factor as wrong as one too wide by the same
      // factor.
      const double error = std::abs(std::log(static_cast<double>(down) / across / wanted));
      // An across of 0 means that nothing has been chosen yet; it is also what the caller gets
      // when not even a 1 x 1 block fits. Equal errors go to the larger block: at 4:3 in 1280 x
      // 960, 1 x 1 and 2 x 2 both miss by about 0.316 and 1 x 2 by 0.377, so 2 x 2 wins.
      const bool closer = best.across == 0 || error < best_error - 1e-9;
      const bool as_close_and_larger =
          std::abs(error - best_error) <= 1e-9 && across * down > best.across * best.down;
      if (closer || as_close_and_larger) {
        best = {across, down};
        best_error = error;
      }
    }
  }
  return best;
}

PictureRect PictureRectFor(const PictureMode& mode, int window_w, int window_h) {
  if (mode.scaling == Scaling::Integer) {
    const PixelBlock block = IntegerBlock(mode.aspect, window_w, window_h);
    if (block.across > 0) {
      const int w = block.across * kScreenWidth, h = block.down * kScreenHeight;
      return {(window_w - w) / 2, (window_h - h) / 2, w, h};
    }
    // Too small a window for whole blocks: shrunk as the sharp mode does.
  }
  if (mode.aspect == Aspect::Square) return CentredRect(window_w, window_h, kScreenWidth, kScreenHeight);
  return LetterboxRect(window_w, window_h);
}

MouseSample WindowToScreen(const PictureRect& rect, double window_x, double window_y) {
  MouseSample sample;
  if (rect.w <= 0 || rect.h <= 0) return sample;
  double x = std::floor((window_x - rect.x) * kScreenWidth / rect.w);
  double y = std::floor((window_y - rect.y) * kScreenHeight / rect.h);
  // Clamped while still a double, so that a point far outside the picture can't overflow the int;
  // points in the bars take the nearest edge pixel.
  sample.x = static_cast<int>(std::clamp(x, 0.0, kScreenWidth - 1.0));
  sample.y = static_cast<int>(std::clamp(y, 0.0, kScreenHeight - 1.0));
  return sample;
}

namespace {

// The middle one of the window columns (or rows) that show screen pixel
// `pixel` when `size` window pixels show `screen_size` screen pixels.
int MiddleOfPixel(int pixel, int size, int screen_size) {
  pixel = std::clamp(pixel, 0, screen_size - 1);
  // Both divisions round up, to match the floor in WindowToScreen. With 1920 columns for 640
  // pixels, pixel 1 has columns 3 to 5 and the result is 4.
  int first = (pixel * size + screen_size - 1) / screen_size;
  int last = ((pixel + 1) * size + screen_size - 1) / screen_size - 1;
  // In a picture smaller than the screen a pixel may have no column of its own; last is then first
  // - 1 and first is returned.
  return first + std::max(0, (last - first) / 2);
}

}  // namespace

WindowPoint ScreenToWindow(const PictureRect& rect, int screen_x, int screen_y) {
  return {rect.x + MiddleOfPixel(screen_x, rect.w, kScreenWidth),
          rect.y + MiddleOfPixel(screen_y, rect.h, kScreenHeight)};
}

// The ranges count in the pointer's own 16 x 16 cells and exclude their ends. With left at 637,
// col_to is 3 and columns 0 to 2 are drawn.
PointerSquare PointerOnScreen(const PointerPicture& pointer) {
  PointerSquare square{};
  square.top = pointer.y - pointer.hot_y;
  square.left = pointer.x - pointer.hot_x;
  square.col_from = std::max(0, -square.left);
  square.col_to = std::min(16, kScreenWidth - square.left);
  square.row_from = std::max(0, -square.top);
  // With no column on the screen the rows are emptied too.
  square.row_to = square.col_from < square.col_to ? std::min(16, kScreenHeight - square.top) : 0;
  return square;
}

void DrawPointer(const PointerPicture& pointer, uint8_t* page, int first_row, int last_row) {
  const PointerSquare square = PointerOnScreen(pointer);
  const int row_from = std::max(square.row_from, first_row - square.top);
  // last_row is itself drawn, hence the + 1.
  const int row_to = std::min(square.row_to, last_row - square.top + 1);
  for (int row = row_from; row < row_to; ++row) {
    const int y = square.top + row;
    const unsigned screen = pointer.screen_mask[row], drawn = pointer.pointer_mask[row];
    for (int col = square.col_from; col < square.col_to; ++col) {
      const unsigned bit = 0x8000u >> col;
      const int kept = (screen & bit) ? 15 : 0;
      const int flipped = (drawn & bit) ? 15 : 0;
      const int x = square.left + col;
      // The page is changed in place, so drawing the same pointer twice turns inverted pixels
      // back: 5 becomes 10, then 5 again.
      SetPixelAt(page, x, y, (PixelAt(page, x, y) & kept) ^ flipped);
    }
  }
}

}  // namespace kobi
