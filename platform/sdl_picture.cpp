// The window's picture: the 4:3 letterbox, the mouse pointer drawn into the
// screen, and the nearest-neighbour scaling.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl_platform.h"

namespace kobi::sdl {

namespace {

// Room left around a new window for its frame and the desktop's panels.
constexpr int kFrameMarginX = 32;
constexpr int kFrameMarginY = 64;

constexpr std::array<WindowSize, 3> kWindowSizes = {{{1280, 960}, {960, 720}, {640, 480}}};

}  // namespace

WindowSize DefaultWindowSize(int usable_w, int usable_h) {
  for (const WindowSize& size : kWindowSizes) {
    if (size.w + kFrameMarginX <= usable_w && size.h + kFrameMarginY <= usable_h) return size;
  }
  return kWindowSizes.back();
}

PictureRect LetterboxRect(int window_w, int window_h) {
  if (window_w <= 0 || window_h <= 0) return {};
  PictureRect rect;
  if (window_w * 3 >= window_h * 4) {  // wider than 4:3: bars left and right
    rect.h = window_h;
    rect.w = std::min(window_w, (window_h * 4 + 1) / 3);
  } else {  // bars above and below
    rect.w = window_w;
    rect.h = std::min(window_h, (window_w * 3 + 2) / 4);
  }
  rect.x = (window_w - rect.w) / 2;
  rect.y = (window_h - rect.h) / 2;
  return rect;
}

MouseSample WindowToScreen(const PictureRect& rect, double window_x, double window_y) {
  MouseSample sample;
  if (rect.w <= 0 || rect.h <= 0) return sample;
  double x = std::floor((window_x - rect.x) * kScreenWidth / rect.w);
  double y = std::floor((window_y - rect.y) * kScreenHeight / rect.h);
  sample.x = static_cast<int>(std::clamp(x, 0.0, kScreenWidth - 1.0));
  sample.y = static_cast<int>(std::clamp(y, 0.0, kScreenHeight - 1.0));
  return sample;
}

namespace {

// The middle one of the window columns (or rows) that show screen pixel
// `pixel` when `size` window pixels show `screen_size` screen pixels.
int MiddleOfPixel(int pixel, int size, int screen_size) {
  pixel = std::clamp(pixel, 0, screen_size - 1);
  int first = (pixel * size + screen_size - 1) / screen_size;
  int last = ((pixel + 1) * size + screen_size - 1) / screen_size - 1;
  return first + std::max(0, (last - first) / 2);
}

}  // namespace

WindowPoint ScreenToWindow(const PictureRect& rect, int screen_x, int screen_y) {
  return {rect.x + MiddleOfPixel(screen_x, rect.w, kScreenWidth),
          rect.y + MiddleOfPixel(screen_y, rect.h, kScreenHeight)};
}

void DrawPointer(const PointerPicture& pointer, uint8_t* page, int first_row, int last_row) {
  for (int row = 0; row < 16; ++row) {
    int y = pointer.y - pointer.hot_y + row;
    if (y < std::max(0, first_row) || y > std::min(kScreenHeight - 1, last_row)) continue;
    for (int col = 0; col < 16; ++col) {
      int x = pointer.x - pointer.hot_x + col;
      if (x < 0 || x >= kScreenWidth) continue;
      unsigned bit = 0x8000u >> col;
      uint8_t& pixel = page[y * kScreenWidth + x];
      int kept = (pointer.screen_mask[row] & bit) ? 15 : 0;
      int flipped = (pointer.pointer_mask[row] & bit) ? 15 : 0;
      pixel = static_cast<uint8_t>((pixel & kept) ^ flipped);
    }
  }
}

RowSpan Scaler::Scale(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black,
                      uint32_t* out, int out_w, int out_h, int pitch, int first_row, int last_row) {
  const PictureRect rect = LetterboxRect(out_w, out_h);
  auto row_at = [&](int y) { return out + static_cast<std::ptrdiff_t>(y) * pitch; };
  const bool whole = first_row <= 0 && last_row >= kScreenHeight - 1;
  if (whole) {
    for (int y = 0; y < rect.y; ++y) std::fill_n(row_at(y), out_w, black);
    for (int y = rect.y + rect.h; y < out_h; ++y) std::fill_n(row_at(y), out_w, black);
  }
  if (rect.w <= 0 || rect.h <= 0) return whole ? RowSpan{0, out_h} : RowSpan{};

  if (rect.w != mapped_width_) {
    column_source_.resize(rect.w);
    for (int col = 0; col < rect.w; ++col) column_source_[col] = col * kScreenWidth / rect.w;
    mapped_width_ = rect.w;
  }
  // The picture rows that show the screen rows asked for.
  const int from = (std::max(first_row, 0) * rect.h + kScreenHeight - 1) / kScreenHeight;
  const int to = std::min(
      rect.h, ((std::min(last_row, kScreenHeight - 1) + 1) * rect.h + kScreenHeight - 1) / kScreenHeight);
  int previous_source_row = -1;
  for (int row = from; row < to; ++row) {
    uint32_t* line = row_at(rect.y + row);
    int source_row = row * kScreenHeight / rect.h;
    if (source_row == previous_source_row) {
      // Most screen rows show as two window rows or more: copy the last one.
      std::memcpy(line, line - pitch, static_cast<size_t>(out_w) * sizeof(uint32_t));
      continue;
    }
    previous_source_row = source_row;
    const uint8_t* source = page + source_row * kScreenWidth;
    std::fill_n(line, rect.x, black);
    uint32_t* picture = line + rect.x;
    for (int col = 0; col < rect.w; ++col) picture[col] = colours[source[column_source_[col]] & 15];
    std::fill(picture + rect.w, line + out_w, black);
  }
  return whole ? RowSpan{0, out_h} : RowSpan{rect.y + from, to - from};
}

}  // namespace kobi::sdl
