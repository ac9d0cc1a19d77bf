// The 640 x 350 screen: pages, palette, drawing, images and text.
#include "display/display.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/font.h"
#include "platform/page_pixels.h"

namespace kobi {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// Zones start at columns 1, 15, 29, 43 and 57. One more, at 71, would have only 10 of its 14
// columns on the row, so from 57 on the next zone is on a new line.
constexpr int kZoneWidth = 14;
constexpr int kLastZoneStart = 57;

bool OnScreen(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }

// Callers check before they draw or store anything, so a refused attribute leaves the page as it
// was. Four bits a pixel leave no room for a value above 15.
void CheckAttribute(int attribute) {
  if (attribute < 0 || attribute > 15)
    throw std::invalid_argument("colour attribute " + std::to_string(attribute) + " is outside 0..15");
}

void CheckColour(int colour) {
  if (colour < 0 || colour > 63)
    throw std::invalid_argument("palette colour " + std::to_string(colour) + " is outside 0..63");
}

// The eight bits of one plane's byte, the leftmost pixel first, each in a
// byte of its own: four planes make eight attributes in a few operations.
constexpr std::array<uint64_t, 256> kSpreadBits = [] {
  std::array<uint64_t, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int u = 0; u < 8; ++u) {
      // Pixel u is the u-th byte in memory, whichever way round the machine keeps them.
      const int shift = 8 * (std::endian::native == std::endian::little ? u : 7 - u);
      // Each byte is only 0 or 1, so PutImage can shift an entry left by a plane number up to 3
      // without spilling into the next pixel. Bits 0xA0 give the bytes 1, 0, 1, 0, 0, 0, 0, 0 in
      // memory.
      if (bits & (0x80 >> u)) table[bits] |= uint64_t{1} << shift;
    }
  }
  return table;
}();

// The four bytes of the page a row of a glyph covers: all four bits of a
// pixel set where the glyph's bit is, the leftmost pixel first.
constexpr std::array<uint32_t, 256> kGlyphRowMasks = [] {
  std::array<uint32_t, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int u = 0; u < 8; ++u) {
      // Pixel u is in byte u / 2 in memory, its low four bits when u is even.
      const int byte = std::endian::native == std::endian::little ? u / 2 : 3 - u / 2;
      // The left pixel of a pair takes the low four bits: a row of 0x80 gives the bytes 0F 00 00
      // 00 in memory, and 0xC0 gives FF 00 00 00.
      if (bits & (0x80 >> u)) table[bits] |= uint32_t{0xF} << (8 * byte + 4 * (u % 2));
    }
  }
  return table;
}();

}  // namespace

Display::Display() { OpenDisplay(); }

// Relies on drawing code taking its pointer from Active(), which drops the blank mark. Pixels
// written by another route would survive the early return here.
void Display::ClearPage(int page) {
  if (blank_[page]) return;
  blank_[page] = true;
  // A row that is blank already is only read, and stays as it was given.
  uint8_t* pixels = pages_.data() + page * kPageBytes;
  for (int y = 0; y < kScreenHeight; ++y) {
    uint8_t* row = PageRow(pixels, y);
    if (!BlankPixels::Blank(row, kPageRowBytes)) std::memset(row, 0, kPageRowBytes);
  }
}

// Puts pages, text grids, palette and cursor back to their starting state; the text colour and the
// last point keep their values. Touch comes last because it ignores a page that is not yet the
// visible one.
void Display::OpenDisplay() {
  ClearPage(0);
  ClearPage(1);
  for (auto& grid : text_)
    for (auto& row : grid) row.fill(' ');
  active_ = 0;
  visible_ = 0;
  for (int a = 0; a < 16; ++a) palette_[a] = static_cast<uint8_t>(kDefaultPalette[a]);
  row_ = 1;
  column_ = 1;
  Touch(visible_);
}

// Both numbers are checked before either is stored. A flip marks all rows as changed, since
// drawing on the hidden page was never recorded in row_versions_. The cursor is shared by the two
// pages and does not move.
void Display::SetPages(int active, int visible) {
  if (active < 0 || active > 1 || visible < 0 || visible > 1)
    throw std::invalid_argument("display page must be 0 or 1");
  active_ = active;
  const bool flipped = visible_ != visible;
  visible_ = visible;
  if (flipped) Touch(visible_);
}

// Raises the version before stamping the rows, so they compare as newer than any version a caller
// has read earlier. Rows are clamped, so callers may pass a y off the screen: 400..400 becomes
// 400..349, which stamps nothing though the version still rises.
void Display::Touch(int page, int first_row, int last_row) {
  if (page != visible_) return;
  ++visible_version_;
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, kScreenHeight - 1);
  for (int y = first_row; y <= last_row; ++y) row_versions_[y] = visible_version_;
}

// Gives one span from the first changed row to the last, with the unchanged rows between them:
// changes in rows 10 and 200 give 10..200. The starting value is the empty range. A palette change
// stamps no row, so by itself it leaves the range empty while VisibleVersion() has risen.
RowRange Display::ChangedRowsSince(uint64_t since) const {
  RowRange rows{kScreenHeight, -1};
  for (int y = 0; y < kScreenHeight; ++y) {
    if (row_versions_[y] <= since) continue;
    rows.first = std::min(rows.first, y);
    rows.last = y;
  }
  return rows;
}

void Display::ClearScreen() {
  ClearPage(active_);
  for (auto& row : text_[active_]) row.fill(' ');
  row_ = 1;
  column_ = 1;
  Touch(active_);
}

// Clips a single pixel. It neither checks the attribute nor calls Touch; the shapes built on it do
// both once for the whole shape.
void Display::Plot(int x, int y, int attribute) {
  if (OnScreen(x, y)) SetPixelAt(Active(), x, y, attribute);
}

// The corners may come in any order, and the box is cut to the screen first. A box wholly outside
// returns before Active(), so a blank page keeps its mark.
void Display::FillBox(int x1, int y1, int x2, int y2, int attribute) {
  CheckAttribute(attribute);
  int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kScreenWidth - 1);
  int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
  if (left > right || top > bottom) return;
  uint8_t* page = Active();
  // Whole bytes between the ends, a pixel of a byte at an odd left or an even right end.
  const int first_whole = (left + 1) / 2, past_whole = (right + 1) / 2;
  for (int y = top; y <= bottom; ++y) {
    if ((left & 1) != 0) SetPixelAt(page, left, y, attribute);
    if (past_whole > first_whole)
      std::memset(PageRow(page, y) + first_whole, TwoPixels(attribute), static_cast<size_t>(past_whole - first_whole));
    if ((right & 1) == 0) SetPixelAt(page, right, y, attribute);
  }
  Touch(active_, top, bottom);
}

// Clips pixel by pixel instead of clamping the corners, so a side that lies off the screen is left
// out rather than drawn along the screen's edge.
void Display::DrawBox(int x1, int y1, int x2, int y2, int attribute) {
  CheckAttribute(attribute);
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  for (int x = left; x <= right; ++x) {
    Plot(x, top, attribute);
    Plot(x, bottom, attribute);
  }
  for (int y = top; y <= bottom; ++y) {
    Plot(left, y, attribute);
    Plot(right, y, attribute);
  }
  Touch(active_);
}

// Steps along the longer axis and lets the error term e decide when to step along the shorter one.
// That happens once the true line is a quarter pixel past the current row or column, not half.
// From (0, 0) to (8, 2), y becomes 1 at x = 1 and 2 at x = 5.
void Display::DrawLine(int x1, int y1, int x2, int y2, int attribute) {
  CheckAttribute(attribute);
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  // The line runs from the end with the smaller x; a vertical one from its first point.
  int sx = x1, sy = y1, ex = x2, ey = y2;
  // The quarter-pixel rule is not symmetric, so a fixed starting end makes a line come out the
  // same whichever end is given first.
  if (x2 < x1) std::swap(sx, ex), std::swap(sy, ey);
  const bool long_is_x = dy < dx;
  const int long_len = std::max(dx, dy), short_len = std::min(dx, dy);
  const int step_x = ex > sx ? 1 : (ex < sx ? -1 : 0);
  const int step_y = ey > sy ? 1 : (ey < sy ? -1 : 0);
  int e = 4 * short_len - long_len;
  int x = sx, y = sy;
  for (int i = 0; i <= long_len; ++i) {
    Plot(x, y, attribute);
    if (long_is_x)
      x += step_x;
    else
      y += step_y;
    if (e >= 0) {
      if (long_is_x)
        y += step_y;
      else
        x += step_x;
      e += 4 * (short_len - long_len);
    } else {
      e += 4 * short_len;
    }
  }
  // The end as the caller gave it, not the possibly swapped ex and ey, so that DrawLineTo carries
  // on from the right point.
  last_x_ = x2;
  last_y_ = y2;
  Touch(active_);
}

void Display::DrawLineTo(int x2, int y2, int attribute) { DrawLine(last_x_, last_y_, x2, y2, attribute); }

// A point off the screen draws nothing but still becomes the start of the next DrawLineTo.
void Display::SetPixel(int x, int y, int attribute) {
  CheckAttribute(attribute);
  Plot(x, y, attribute);
  last_x_ = x;
  last_y_ = y;
  Touch(active_, y, y);
}

// Fills outward through the four direct neighbours until it meets the border colour or the
// screen's edge, painting over all other colours. A border that touches only at corners still
// holds the fill in.
void Display::Paint(int x, int y, int fill, int border) {
  CheckAttribute(fill);
  CheckAttribute(border);
  if (!OnScreen(x, y)) return;
  uint8_t* page = Active();
  if (PixelAt(page, x, y) == border) return;
  std::vector<bool> seen(kPagePixels, false);
  std::vector<int> pending{y * kScreenWidth + x};
  // Marked when queued, not when painted, so a pixel enters the list at most once. The fill colour
  // could not serve as the mark, because pixels that had it beforehand must still be passed
  // through.
  seen[pending.back()] = true;
  while (!pending.empty()) {
    int at = pending.back();
    pending.pop_back();
    int px = at % kScreenWidth, py = at / kScreenWidth;
    SetPixelAt(page, px, py, fill);
    const int neighbours[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& n : neighbours) {
      if (!OnScreen(n[0], n[1])) continue;
      int next = n[1] * kScreenWidth + n[0];
      if (seen[next] || PixelAt(page, n[0], n[1]) == border) continue;
      seen[next] = true;
      pending.push_back(next);
    }
  }
  Touch(active_);
}

// Follows one eighth of the circle, with p rising from 0 and q falling from the radius, and
// mirrors each point into the other seven. The sign of d tells whether q must shrink. Heights are
// squashed only when plotted: radius 100 reaches 100 pixels sideways and 73 up and down.
void Display::DrawCircle(int x, int y, int radius, int attribute) {
  CheckAttribute(attribute);
  // Pixels are taller than wide: the vertical half-axis is shortened by 187/256.
  auto squash = [](int t) { return (187 * t + 128) / 256; };
  int p = 0, q = radius, d = 1 - radius;
  while (true) {
    for (int sign_x : {-1, 1})
      for (int sign_y : {-1, 1}) {
        Plot(x + sign_x * q, y + sign_y * squash(p), attribute);
        Plot(x + sign_x * p, y + sign_y * squash(q), attribute);
      }
    // Tested after plotting, so a radius of 0 still gives its one pixel.
    if (p >= q) break;
    if (d >= 0) {
      d = d - 2 * q + 2;
      --q;
    }
    d = d + 2 * p + 3;
    ++p;
  }
  Touch(active_);
}

// Writes width and height as 16-bit little-endian words, then for each row its four planes in
// turn, plane 0 first. Nothing is clipped. A 15 x 15 image has 2 bytes to a plane row and takes 4
// + 15 * 4 * 2 = 124 bytes.
int Display::CaptureImage(int x1, int y1, int x2, int y2, std::span<uint8_t> buffer) const {
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (!OnScreen(left, top) || !OnScreen(right, bottom))
    throw std::invalid_argument("capture rectangle is not on the screen");
  const int w = right - left + 1, h = bottom - top + 1;
  const int bytes = ImageBytes(w, h);
  if (bytes > static_cast<int>(buffer.size()))
    throw std::invalid_argument("image of " + std::to_string(bytes) + " bytes does not fit a buffer of " +
                                std::to_string(buffer.size()));
  const uint8_t* page = PagePixels(active_);
  const int row_bytes = (w + 7) / 8;
  buffer[0] = static_cast<uint8_t>(w & 0xFF);
  buffer[1] = static_cast<uint8_t>(w >> 8);
  buffer[2] = static_cast<uint8_t>(h & 0xFF);
  buffer[3] = static_cast<uint8_t>(h >> 8);
  // The loop below only sets bits, so old contents must go first. Bytes of the buffer beyond the
  // image are left alone.
  std::fill(buffer.begin() + 4, buffer.begin() + bytes, 0);
  for (int v = 0; v < h; ++v)
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t* out = &buffer[4 + (v * 4 + plane) * row_bytes];
      for (int u = 0; u < w; ++u)
        if ((PixelAt(page, left + u, top + v) >> plane) & 1) out[u / 8] |= 0x80 >> (u % 8);
    }
  return bytes;
}

// The inverse of CaptureImage. With Xor, putting the same image twice at one place restores what
// was there.
void Display::PutImage(int x, int y, std::span<const uint8_t> image, PutMode mode) {
  if (image.size() < 4) throw std::invalid_argument("image is shorter than its header");
  const int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8;
  if (ImageBytes(w, h) > static_cast<int>(image.size()))
    throw std::invalid_argument("image of " + std::to_string(w) + " x " + std::to_string(h) +
                                " pixels is longer than its buffer");
  if (x < 0 || y < 0 || x + w > kScreenWidth || y + h > kScreenHeight)
    throw std::invalid_argument("image of " + std::to_string(w) + " x " + std::to_string(h) + " at (" +
                                std::to_string(x) + ", " + std::to_string(y) +
                                ") would not lie wholly on the screen");
  uint8_t* page = Active();
  const int row_bytes = (w + 7) / 8;
  bool changed = false;
  // A row of the image at a time, one attribute a byte, then into the page.
  std::array<uint8_t, kScreenWidth + 8> line{};
  std::array<uint8_t, kScreenWidth> under{};
  for (int v = 0; v < h; ++v) {
    const uint8_t* planes = &image[4 + v * 4 * row_bytes];
    for (int byte = 0; byte < row_bytes; ++byte) {
      uint64_t eight = 0;
      // Plane n supplies bit n of the attribute: a pixel set in planes 0 and 2 comes out as 5.
      for (int plane = 0; plane < 4; ++plane) eight |= kSpreadBits[planes[plane * row_bytes + byte]] << plane;
      std::memcpy(&line[static_cast<size_t>(byte) * 8], &eight, sizeof eight);
    }
    uint8_t* row = PageRow(page, y + v);
    if (mode == PutMode::Xor) {
      UnpackRow(row, x, x + w - 1, under.data());
      for (int u = 0; u < w; ++u) line[static_cast<size_t>(u)] ^= under[static_cast<size_t>(u)];
    }
    // The |= runs the call for every row; a short-circuiting || would stop drawing after the first
    // row that changed.
    changed |= PutRowPixels(row, x, line.data(), w);
  }
  if (changed) Touch(active_, y, y + h - 1);
}

void Display::SetTextColour(int attribute) {
  CheckAttribute(attribute);
  text_attribute_ = attribute;
}

// Clamps rather than refuses: (0, 90) becomes row 1, column 80.
void Display::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void Display::NewLine() {
  column_ = 1;
  // No screen writes below row 25; a newline there stays on the last row.
  row_ = std::min(row_ + 1, kRows);
}

bool Display::DrawChar(uint8_t ch) {
  // The wrap waits for the next character, so a text that ends in column 80 leaves the cursor at
  // 81 on the same row.
  if (column_ > kColumns) NewLine();
  bool changed = false;
  const Glyph& glyph = kFont[ch];
  uint8_t* page = Active();
  const int left = (column_ - 1) * kGlyphWidth, top = (row_ - 1) * kGlyphHeight;
  static_assert(kGlyphWidth == 8);  // a cell's row is four whole bytes of the page
  uint32_t lit = 0;
  std::memset(&lit, TwoPixels(text_attribute_), sizeof lit);
  for (int v = 0; v < kGlyphHeight; ++v) {
    uint8_t* out = PageRow(page, top + v) + left / 2;
    // Pixels outside the glyph become attribute 0, so a character replaces its whole cell and
    // needs no clearing first.
    const uint32_t drawn = kGlyphRowMasks[glyph[v]] & lit;
    uint32_t before = 0;
    std::memcpy(&before, out, sizeof before);
    changed |= before != drawn;
    std::memcpy(out, &drawn, sizeof drawn);
  }
  text_[active_][row_ - 1][column_ - 1] = static_cast<char>(ch);
  ++column_;
  return changed;
}

// The view is always 80 characters, trailing blanks included, and points into the grid itself, so
// later printing or clearing shows through it.
std::string_view Display::TextRow(int page, int row) const {
  const auto& line = text_[std::clamp(page, 0, 1)][std::clamp(row, 1, kRows) - 1];
  return std::string_view(line.data(), line.size());
}

void Display::PrintText(std::string_view text, Ending ending) {
  const int room = kColumns - column_ + 1;
  // A text that does not fit in the rest of the row starts on a new one: at column 75 there is
  // room for 6 characters. From column 1 a longer text just wraps in DrawChar.
  if (column_ != 1 && static_cast<int>(text.size()) > room) NewLine();
  // The play loop rewrites its time field on every pass; only a real change
  // makes the picture worth presenting again.
  bool changed = false;
  const int first_row = row_;
  for (char ch : text) changed |= DrawChar(static_cast<uint8_t>(ch));
  if (changed) Touch(active_, (first_row - 1) * kGlyphHeight, row_ * kGlyphHeight - 1);
  switch (ending) {
    case Ending::Newline:
      NewLine();
      break;
    case Ending::None:
      break;
    case Ending::NextZone:
      if (column_ >= kLastZoneStart)
        NewLine();
      else
        column_ = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
      break;
  }
}

// 7 prints as " 7 " and -7 as "-7 ", so both take the same width.
void Display::PrintNumber(long value, Ending ending) {
  // A blank where a minus sign would go (appended: GCC warns of overlaps
  // with a text put in front, -Wrestrict, that are not there).
  std::string text = value < 0 ? "" : " ";
  text += std::to_string(value);
  text += ' ';
  PrintText(text, ending);
}

void Display::SetPaletteEntry(int attribute, int colour) {
  CheckAttribute(attribute);
  CheckColour(colour);
  // Pixels hold attributes, not colours, so a new colour raises the version without marking any
  // row.
  if (palette_[attribute] != colour) ++visible_version_;
  palette_[attribute] = static_cast<uint8_t>(colour);
}

void Display::ApplyPalette(const PaletteColours& table) {
  // The whole table is checked first, so a bad entry leaves the palette untouched instead of half
  // replaced.
  for (int colour : table) CheckColour(colour);
  for (int a = 0; a < 16; ++a) SetPaletteEntry(a, table[a]);
}

}  // namespace kobi
