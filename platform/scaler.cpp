// The page of attributes scaled into window pixels: sharp, nearest or integer.
#include "platform/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/page_pixels.h"
#include "platform/window_picture.h"

namespace kobi {

RowSpan Scaler::Scale(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black,
                      uint32_t* out, int out_w, int out_h, int pitch, int first_row, int last_row,
                      int first_col, int last_col) {
  const PictureRect rect = PictureRectFor(mode_, out_w, out_h);
  auto row_at = [&](int y) { return out + static_cast<std::ptrdiff_t>(y) * pitch; };
  const bool whole =
      first_row <= 0 && last_row >= kScreenHeight - 1 && first_col <= 0 && last_col >= kScreenWidth - 1;
  if (whole) {
    for (int y = 0; y < rect.y; ++y) std::fill_n(row_at(y), out_w, black);
    for (int y = rect.y + rect.h; y < out_h; ++y) std::fill_n(row_at(y), out_w, black);
  }
  if (rect.w <= 0 || rect.h <= 0) return whole ? RowSpan{0, out_h, 0, out_w} : RowSpan{};
  const ScreenRegion area{std::max(first_row, 0), std::min(last_row, kScreenHeight - 1),
                          std::max(first_col, 0), std::min(last_col, kScreenWidth - 1)};
  const RowSpan rows = mode_.scaling == Scaling::Sharp
                           ? ScaleSharp(page, colours, black, out, out_w, pitch, rect, area)
                           : ScaleNearest(page, colours, black, out, out_w, pitch, rect, area);
  return whole ? RowSpan{0, out_h, 0, out_w} : rows;
}

RowSpan Scaler::ScaleNearest(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black,
                             uint32_t* out, int out_w, int pitch, const PictureRect& rect,
                             const ScreenRegion& area) {
  const int first_row = area.first_row, last_row = area.last_row;
  if (rect.w != mapped_width_) {
    column_source_.resize(rect.w);
    for (int col = 0; col < rect.w; ++col) column_source_[col] = col * kScreenWidth / rect.w;
    mapped_width_ = rect.w;
  }
  // The picture rows that show the screen rows asked for.
  const int from = (first_row * rect.h + kScreenHeight - 1) / kScreenHeight;
  const int to = std::min(rect.h, ((last_row + 1) * rect.h + kScreenHeight - 1) / kScreenHeight);
  // The picture columns that show the screen columns asked for.
  const auto column_from =
      static_cast<int>(std::lower_bound(column_source_.begin(), column_source_.end(), area.first_col) -
                       column_source_.begin());
  const auto column_to = static_cast<int>(
      std::upper_bound(column_source_.begin(), column_source_.end(), area.last_col) - column_source_.begin());
  const bool full_width = column_from == 0 && column_to == rect.w;
  const int x = full_width ? 0 : rect.x + column_from;
  const int w = full_width ? out_w : column_to - column_from;
  int previous_source_row = -1;
  for (int row = from; row < to; ++row) {
    uint32_t* line = out + static_cast<std::ptrdiff_t>(rect.y + row) * pitch;
    int source_row = row * kScreenHeight / rect.h;
    if (source_row == previous_source_row) {
      // Most screen rows show as two window rows or more: copy the last one.
      std::memcpy(line + x, line + x - pitch, static_cast<size_t>(w) * sizeof(uint32_t));
      continue;
    }
    previous_source_row = source_row;
    UnpackRow(PageRow(page, source_row), 0, kScreenWidth - 1, row_attributes_.data());
    uint32_t* picture = line + rect.x;
    for (int col = column_from; col < column_to; ++col)
      picture[col] = colours[row_attributes_[static_cast<size_t>(column_source_[col])]];
    if (full_width) {
      std::fill_n(line, rect.x, black);
      std::fill(picture + rect.w, line + out_w, black);
    }
  }
  return {rect.y + from, to - from, x, w};
}

std::vector<Scaler::Tap> Scaler::SharpTaps(int size, int screen_size) {
  // The screen enlarged `factor` times is `big` pixels, no more than `size`.
  // Output pixel i covers [i, i + 1) * big / size of them, so one or two;
  // each counts by the part it covers, so that every screen pixel weighs
  // size / screen_size in all. Positions are in units of 1 / size.
  const int factor = std::max(1, size / screen_size);
  const int64_t big = static_cast<int64_t>(screen_size) * factor;
  std::vector<Tap> taps(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    Tap& tap = taps[static_cast<size_t>(i)];
    const int64_t start = i * big, end = start + big;
    const int64_t left = start / size;
    const int64_t boundary = (left + 1) * size;
    const int64_t first = left / factor, second = std::min(left + 1, big - 1) / factor;
    // A window smaller than the screen: the pixel covers more than two, and
    // the two it starts in stand for them.
    const int64_t beyond = std::min(end - boundary, static_cast<int64_t>(size));
    int64_t weight = beyond <= 0 || second == first ? 0 : (beyond * 256 + (end - start) / 2) / (end - start);
    tap.first = static_cast<uint16_t>(weight >= 256 ? second : first);
    tap.weight = static_cast<uint16_t>(weight >= 256 ? 0 : weight);
  }
  return taps;
}

namespace {

// Each of the four bytes of a and b mixed, b by weight / 256.
inline uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  const uint32_t keep = static_cast<uint32_t>(256 - weight), take = static_cast<uint32_t>(weight);
  const uint32_t low = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * take) >> 8) & 0x00FF00FFu;
  const uint32_t high = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * take) & 0xFF00FF00u;
  return low | high;
}

// Two lines of pixels mixed byte by byte, in 16-bit steps that vectorize.
void BlendLines(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int width, int weight) {
  const auto* __restrict a = reinterpret_cast<const uint8_t*>(upper);
  const auto* __restrict b = reinterpret_cast<const uint8_t*>(lower);
  auto* __restrict mixed = reinterpret_cast<uint8_t*>(out);
  const auto keep = static_cast<uint16_t>(256 - weight), take = static_cast<uint16_t>(weight);
  for (size_t i = 0, bytes = static_cast<size_t>(width) * 4; i < bytes; ++i)
    mixed[i] = static_cast<uint8_t>((a[i] * keep + b[i] * take) >> 8);
}

}  // namespace

const uint32_t* Scaler::SharpLine(const uint8_t* page, const std::array<uint32_t, 16>& colours, int row,
                                  int from, int to) {
  for (size_t i = 0; i < 2; ++i) {
    if (line_rows_[i] == row) return lines_[i].data();
  }
  // Rows are asked for top to bottom: the lower-numbered one is done with.
  const size_t slot = line_rows_[0] <= line_rows_[1] ? 0 : 1;
  const int kept_row = line_rows_[1 - slot];
  line_rows_[slot] = row;
  std::vector<uint32_t>& line = lines_[slot];
  line.resize(column_taps_.size());
  const uint8_t* source = PageRow(page, row);
  const int first_source = column_taps_[static_cast<size_t>(from)].first;
  const int last_source =
      std::min<int>(kScreenWidth - 1, column_taps_[static_cast<size_t>(to - 1)].first + 1);
  // A row like the one kept beside it (made for the same columns, in the
  // same pass) scales to the same line.
  if (kept_row >= 0 &&
      std::memcmp(source + first_source / 2, PageRow(page, kept_row) + first_source / 2,
                  static_cast<size_t>(last_source / 2 - first_source / 2 + 1)) == 0) {
    const std::vector<uint32_t>& kept = lines_[1 - slot];
    std::copy(kept.begin() + from, kept.begin() + to, line.begin() + from);
    return line.data();
  }
  // The row's colours straight from the page's bytes, two pixels at a time
  // (spreading the row out first costs the first picture a tenth more).
  int x = first_source;
  if ((x & 1) != 0) row_colours_[x] = colours[PixelOfRow(source, x)], ++x;
  for (; x < last_source; x += 2) {
    const uint8_t two = source[x / 2];
    row_colours_[x] = colours[two & 15];
    row_colours_[x + 1] = colours[two >> 4];
  }
  if (x == last_source) row_colours_[x] = colours[PixelOfRow(source, x)];
  for (size_t col = static_cast<size_t>(from); col < static_cast<size_t>(to); ++col) {
    const Tap tap = column_taps_[col];
    const uint32_t first = row_colours_[tap.first];
    if (tap.weight == 0) {
      line[col] = first;
      continue;
    }
    // Inside a patch of one colour there is nothing to mix.
    const uint32_t second = row_colours_[tap.first + 1u];
    line[col] = first == second ? first : Blend(first, second, tap.weight);
  }
  return line.data();
}

RowSpan Scaler::ScaleSharp(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black,
                           uint32_t* out, int out_w, int pitch, const PictureRect& rect,
                           const ScreenRegion& area) {
  const int first_row = area.first_row, last_row = area.last_row;
  if (rect.w != tapped_w_) {
    column_taps_ = SharpTaps(rect.w, kScreenWidth);
    tapped_w_ = rect.w;
  }
  if (rect.h != tapped_h_) {
    row_taps_ = SharpTaps(rect.h, kScreenHeight);
    tapped_h_ = rect.h;
  }
  line_rows_ = {-1, -1};  // the page or the colours may have changed since
  // The picture rows that take anything from the screen rows asked for, and
  // the same across (the taps run in order: a pointer's small square at the
  // bottom of the window needs no walk down all of them).
  auto taking = [](const std::vector<Tap>& taps, int first, int last) {
    auto last_taken = [](const Tap& tap) { return tap.first + (tap.weight > 0 ? 1 : 0); };
    const auto from = std::partition_point(taps.begin(), taps.end(),
                                           [&](const Tap& tap) { return last_taken(tap) < first; });
    const auto to = std::partition_point(from, taps.end(), [&](const Tap& tap) { return tap.first <= last; });
    return std::pair{static_cast<int>(from - taps.begin()), static_cast<int>(to - taps.begin())};
  };
  const auto [from, to] = taking(row_taps_, first_row, last_row);
  const auto [column_from, column_to] = taking(column_taps_, area.first_col, area.last_col);
  if (column_to <= column_from || to <= from) return {};
  const bool full_width = column_from == 0 && column_to == rect.w;
  const int width = column_to - column_from;
  const size_t bytes = static_cast<size_t>(width) * sizeof(uint32_t);
  // The screen columns the window's columns take from.
  const int first_source = column_taps_[static_cast<size_t>(column_from)].first;
  const int last_source =
      std::min<int>(kScreenWidth - 1, column_taps_[static_cast<size_t>(column_to - 1)].first + 1);
  const auto source_bytes = static_cast<size_t>(last_source / 2 - first_source / 2 + 1);
  for (int row = from; row < to; ++row) {
    uint32_t* line = out + static_cast<std::ptrdiff_t>(rect.y + row) * pitch;
    uint32_t* picture = line + rect.x;
    const Tap& tap = row_taps_[static_cast<size_t>(row)];
    const uint32_t* upper = SharpLine(page, colours, tap.first, column_from, column_to);
    // Two screen rows alike mix into the same line: most of a screen's rows
    // are (the black around a picture, the blank lines of text), and the
    // first picture is drawn whole.
    const uint8_t* upper_row = PageRow(page, tap.first) + first_source / 2;
    if (tap.weight == 0 || std::memcmp(upper_row, upper_row + kPageRowBytes, source_bytes) == 0) {
      std::memcpy(picture + column_from, upper + column_from, bytes);
    } else {
      const uint32_t* lower = SharpLine(page, colours, tap.first + 1, column_from, column_to);
      BlendLines(upper + column_from, lower + column_from, picture + column_from, width, tap.weight);
    }
    if (full_width) {
      std::fill_n(line, rect.x, black);
      std::fill(picture + rect.w, line + out_w, black);
    }
  }
  return full_width ? RowSpan{rect.y + from, to - from, 0, out_w}
                    : RowSpan{rect.y + from, to - from, rect.x + column_from, width};
}

}  // namespace kobi
