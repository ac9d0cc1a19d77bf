// The page of attributes scaled into the window's 32-bit pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include "platform/changed_rows.h"
#include "platform/platform.h"
#include "platform/window_options.h"
#include "platform/window_picture.h"

namespace kobi {

// Output rows first .. first + count - 1.
struct RowSpan {
  int first = 0;
  int count = 0;
  // The output columns drawn on those rows: x .. x + w - 1.
  int x = 0;
  int w = 0;
};

// Scales a page of attributes (two to a byte) into a 32-bit picture of any size, in the
// rectangle PictureRectFor gives. Sharp: enlarged by the largest whole factor
// each way that fits, then filtered linearly to the exact size, so that every
// screen row and column has the same weight. Nearest: each window pixel the
// screen pixel under it. Integer: nearest on whole-factor blocks. Keeps its
// maps of columns and rows between calls.
class Scaler {
 public:
  explicit Scaler(PictureMode mode = {}) : mode_(mode) {}
  const PictureMode& mode() const { return mode_; }

  // `colours` are the output pixel values of the 16 attributes, `black` that
  // of the bars; `pitch` counts pixels from one output row to the next.
  // Only the output pixels showing screen rows first_row..last_row, columns
  // first_col..last_col, are drawn (the bars too when that is the whole
  // screen); gives the rows and columns drawn.
  RowSpan Scale(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black, uint32_t* out,
                int out_w, int out_h, int pitch, int first_row = 0, int last_row = kScreenHeight - 1,
                int first_col = 0, int last_col = kScreenWidth - 1);

  // One output column (or row) of sharp scaling: screen pixel `first`,
  // blended with the next one by weight / 256. Small, as a page reads
  // a million of them.
  struct Tap {
    uint16_t first = 0;
    uint16_t weight = 0;
  };
  // The taps for `size` output pixels showing `screen_size` screen pixels.
  static std::vector<Tap> SharpTaps(int size, int screen_size);

 private:
  // The screen pixels asked for, in screen rows and columns.
  RowSpan ScaleNearest(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black,
                       uint32_t* out, int out_w, int pitch, const PictureRect& rect,
                       const ScreenRegion& area);
  RowSpan ScaleSharp(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black,
                     uint32_t* out, int out_w, int pitch, const PictureRect& rect, const ScreenRegion& area);
  // Screen row `row` filtered across, picture columns from..to - 1.
  const uint32_t* SharpLine(const uint8_t* page, const std::array<uint32_t, 16>& colours, int row, int from,
                            int to);

  PictureMode mode_;
  std::vector<int> column_source_;  // screen column of each picture column
  int mapped_width_ = -1;
  std::vector<Tap> column_taps_;
  std::vector<Tap> row_taps_;
  int tapped_w_ = -1;
  int tapped_h_ = -1;
  std::array<std::vector<uint32_t>, 2> lines_;  // two screen rows, filtered across
  std::array<int, 2> line_rows_{-1, -1};
  std::array<uint32_t, kScreenWidth> row_colours_{};
  std::array<uint8_t, kScreenWidth> row_attributes_{};  // a screen row, one attribute a byte
};

}  // namespace kobi
