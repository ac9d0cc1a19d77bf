// The game's picture in the window: only what changed is scaled and sent.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "platform/page_pixels.h"
#include "sdl/sdl_backend.h"

namespace kobi::sdl {

namespace {

// Changed rows closer than this may be sent as one region.
constexpr int kRegionGap = 4;
// What sending a region on its own costs beyond its pixels (a request to
// the window, a pass of the scaler), in screen pixels: about one row's worth.
constexpr int kRegionCost = 640;

void AddRegion(std::vector<ScreenRegion>& regions, int first_row, int last_row, int first_col, int last_col) {
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, kScreenHeight - 1);
  first_col = std::max(first_col, 0);
  last_col = std::min(last_col, kScreenWidth - 1);
  if (first_row > last_row || first_col > last_col) return;
  regions.push_back({first_row, last_row, first_col, last_col});
}

void AddPointer(std::vector<ScreenRegion>& regions, const PointerPicture& pointer) {
  if (!pointer.shown) return;
  const int top = pointer.y - pointer.hot_y, left = pointer.x - pointer.hot_x;
  AddRegion(regions, top, top + 15, left, left + 15);
}

int Area(const ScreenRegion& region) {
  return (region.last_row - region.first_row + 1) * (region.last_col - region.first_col + 1);
}

// Regions on nearly the same rows become one when the box around both costs
// no more than sending them apart: the lines of a text do, the title's
// pointer beside its tail does not (the box would be four times the tail's change).
void MergeRegions(std::vector<ScreenRegion>& regions) {
  std::sort(regions.begin(), regions.end(),
            [](const ScreenRegion& a, const ScreenRegion& b) { return a.first_row < b.first_row; });
  size_t kept = 0;
  for (const ScreenRegion& region : regions) {
    bool joined = false;
    for (size_t i = kept; i-- > 0 && !joined;) {
      ScreenRegion& earlier = regions[i];
      if (region.first_row > earlier.last_row + kRegionGap) continue;
      const ScreenRegion box{earlier.first_row, std::max(earlier.last_row, region.last_row),
                             std::min(earlier.first_col, region.first_col),
                             std::max(earlier.last_col, region.last_col)};
      if (Area(box) > Area(earlier) + Area(region) + kRegionCost) continue;
      earlier = box;
      joined = true;
    }
    if (!joined) regions[kept++] = region;
  }
  regions.resize(kept);
}

// Whether any of the row's pixels is drawn in `attribute`, sixteen at a time.
bool RowHolds(const uint8_t* row, uint8_t attribute) {
  constexpr uint64_t kOnes = 0x1111111111111111u;
  const uint64_t wanted = kOnes * attribute;
  static_assert(kPageRowBytes % 8 == 0);
  for (int i = 0; i < kPageRowBytes; i += 8) {
    uint64_t sixteen = 0;
    std::memcpy(&sixteen, row + i, sizeof sixteen);
    const uint64_t differ = sixteen ^ wanted;  // a zero nibble where it is drawn
    if (((differ - kOnes) & ~differ & (kOnes * 0x8)) != 0) return true;
  }
  return false;
}

}  // namespace

void SdlPlatform::AddRecoloured(std::vector<ScreenRegion>& regions,
                                const std::array<uint8_t, 16>& palette) const {
  // A new colour for one attribute (the title's shimmer) changes only the
  // pixels drawn in it: those rows, not the whole window.
  std::array<bool, 16> recoloured{};
  std::vector<uint8_t> attributes;
  for (size_t i = 0; i < recoloured.size(); ++i) {
    recoloured[i] = palette[i] != palette_[i];
    if (recoloured[i]) attributes.push_back(static_cast<uint8_t>(i));
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = PageRow(page_.data(), y);
    // Most rows hold none of them: a quick look first.
    if (std::none_of(attributes.begin(), attributes.end(), [&](uint8_t a) { return RowHolds(row, a); }))
      continue;
    int first = 0, last = kScreenWidth - 1;
    while (!recoloured[PixelOfRow(row, first)]) ++first;
    while (!recoloured[PixelOfRow(row, last)]) --last;
    AddRegion(regions, y, y, first, last);
  }
  // Under the pointer too, where it lets the page show through.
  AddPointer(regions, pointer_);
}

void SdlPlatform::Present(const Frame& frame) {
  if (frame.pixels == nullptr) return;
  if (!presented_) {
    // The first picture is drawn whole: there is nothing to compare it with.
    // Its blank rows are left as they are, blank already.
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* row = PageRow(frame.pixels, y);
      if (!BlankPixels::Blank(row, kPageRowBytes)) std::memcpy(PageRow(page_.data(), y), row, kPageRowBytes);
    }
    pointer_ = frame.pointer;
    palette_ = frame.palette;
    presented_ = true;
    ShowWindow();
    redraw_needed_ = true;
    Redraw();
    // The game draws its own pointer; hiding the desktop's costs a round
    // trip, as does telling the desktop the window's smallest size; drawing
    // the icon and looking for gamepads a few milliseconds: all wait until
    // the first picture is on its way.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
    SetIcon();
    WatchForGamepads();
    return;
  }
  // Only what changed is copied, scaled and sent to the window, each
  // changed region on its own: a click changes a cell and the counts on
  // the top line, the title's pointer a small square.
  std::vector<ScreenRegion> regions;
  // The title moves its pointer every frame and its picture ten times a
  // second: most frames need no look at the page at all.
  if (frame.page_changed) CopyChangedRows(frame.pixels, page_.data(), frame.changed_rows, regions);
  // A pointer that is not drawn (the desktop's is outside the window)
  // changes nothing in the window when it moves.
  if (!SamePointer(frame.pointer, pointer_) && PointerVisible()) {
    AddPointer(regions, pointer_);
    AddPointer(regions, frame.pointer);
  }
  pointer_ = frame.pointer;
  if (frame.palette != palette_) AddRecoloured(regions, frame.palette);
  palette_ = frame.palette;
  if (redraw_needed_) {
    Redraw();
  } else if (!regions.empty()) {
    MergeRegions(regions);
    Redraw(regions);
  }
}

PictureRect SdlPlatform::WindowPictureRect() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return PictureRectFor(scaler_.mode(), w, h);
}

void SdlPlatform::Redraw(std::span<const ScreenRegion> regions) {
  // Nothing is sent before the game has shown its first picture: an empty
  // page would only delay it.
  if (!presented_) return;
  if (!pointer_.shown || !PointerVisible()) {
    DrawPicture(page_.data(), palette_, regions);
    return;
  }
  // The pointer goes into the page itself for the moment of drawing (a
  // second page for it would cost as much memory as the page), and what it
  // covered comes back at once.
  // Sixteen pixels lie in nine bytes at most.
  constexpr int kCoveredBytes = 9;
  std::array<uint8_t, 16 * kCoveredBytes> covered{};
  const PointerSquare square = PointerOnScreen(pointer_);
  const int first_byte = (square.left + square.col_from) / 2;
  const int past_byte = (square.left + square.col_to - 1) / 2 + 1;
  auto each_row = [&](auto&& copy) {
    for (int row = square.row_from; row < square.row_to; ++row)
      copy(&covered[static_cast<size_t>(row * kCoveredBytes)], PageRow(page_.data(), square.top + row) + first_byte,
           static_cast<size_t>(past_byte - first_byte));
  };
  each_row([](uint8_t* kept, const uint8_t* page, size_t n) { std::memcpy(kept, page, n); });
  DrawPointer(pointer_, page_.data());
  DrawPicture(page_.data(), palette_, regions);
  each_row([](const uint8_t* kept, uint8_t* page, size_t n) { std::memcpy(page, kept, n); });
}

bool SdlPlatform::PointerVisible() const {
  // The pointer is the game's stand-in for the desktop's: it shows only
  // while that is over the window (always on a window no one can see).
  return pointer_inside_ || !real_display_;
}

void SdlPlatform::DrawPicture(const uint8_t* pixels, const std::array<uint8_t, 16>& palette,
                              std::span<const ScreenRegion> regions) {
  bool whole = redraw_needed_ || message_shown_ || regions.empty();
  // While the window's size keeps changing, a redraw now and then only:
  // each new size costs SDL a new framebuffer. The last size is drawn once
  // its time comes (NextDuty wakes the wait for it).
  const double now = Clock();
  if (whole && resizing_ && now < redraw_held_until_) {
    redraw_needed_ = true;
    return;
  }
  redraw_needed_ = false;
  message_shown_ = false;
  if (resizing_) redraw_held_until_ = now + kResizeRedrawPeriod;
  resizing_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;

  SDL_Surface* target = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (staging_ == nullptr || staging_->w != surface->w || staging_->h != surface->h) {
      SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (staging_ == nullptr) return;
    }
    target = staging_;
  }

  whole = whole || surface->w != shown_w_ || surface->h != shown_h_;
  const ScreenRegion everything{0, kScreenHeight - 1, 0, kScreenWidth - 1};
  if (whole) regions = std::span<const ScreenRegion>(&everything, 1);
  shown_w_ = surface->w;
  shown_h_ = surface->h;

  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = ColourToRgb(palette[i]);
    colours[i] = SDL_MapRGB(target->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                            static_cast<Uint8>(rgb));
  }
  uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);

  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  std::vector<SDL_Rect> sent;
  for (const ScreenRegion& region : regions) {
    const RowSpan rows = scaler_.Scale(pixels, colours, black, static_cast<uint32_t*>(target->pixels),
                                       target->w, target->h, target->pitch / 4, region.first_row,
                                       region.last_row, region.first_col, region.last_col);
    if (rows.count <= 0 || rows.w <= 0) continue;
    sent.push_back({rows.x, rows.first, rows.w, rows.count});
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface) {
    for (SDL_Rect& rect : sent) SDL_BlitSurface(staging_, &rect, surface, &rect);
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!sent.empty() && !picture_sender_.Send(window_, surface, sent)) {
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  }
}
}  // namespace kobi::sdl
