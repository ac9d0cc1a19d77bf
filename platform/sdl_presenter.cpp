// The game's picture in the window: only what changed is scaled and sent.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "platform/sdl_backend.h"

namespace kobi::sdl {

// Compares each frame with the copy in page_ and sends the changed rows on to the window. Present
// collects them as one span, first_row to last_row, and adds the rows of the pointer's old and new
// places. Redraw settles whether the pointer shows, then DrawPicture puts page and pointer
// together in composed_, scales the span and updates that part of the window. A new palette, a new
// surface size or redraw_needed_ widens the span to the whole screen.
void SdlPlatform::Present(const Frame& frame) {
  if (frame.pixels == nullptr) return;
  // Only the rows that changed are copied, scaled and sent to the window:
  // the title's pointer moves a pixel a frame.
  int first_row = kScreenHeight, last_row = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = frame.pixels + y * kScreenWidth;
    uint8_t* kept = page_.data() + y * kScreenWidth;
    if (std::memcmp(row, kept, kScreenWidth) == 0) continue;
    std::memcpy(kept, row, kScreenWidth);
    first_row = std::min(first_row, y);
    last_row = std::max(last_row, y);
  }
  // The rows the pointer left count as well as those it enters, or its old picture would stay
  // behind. Near an edge these rows can lie off the screen, such as -3 to 12; DrawPicture cuts
  // them to 0 to 12.
  if (!SamePointer(frame.pointer, pointer_)) {
    PointerRows(pointer_, first_row, last_row);
    PointerRows(frame.pointer, first_row, last_row);
  }
  pointer_ = frame.pointer;
  // A new palette recolours pixels whose bytes are the same, so the row comparison cannot notice
  // it.
  if (frame.palette != palette_) redraw_needed_ = true;
  palette_ = frame.palette;
  if (redraw_needed_ || last_row >= first_row) Redraw(first_row, last_row);
}

PictureRect SdlPlatform::WindowPictureRect() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return PictureRectFor(scaler_.mode(), w, h);
}

void SdlPlatform::Redraw(int first_row, int last_row) {
  // The pointer is the game's stand-in for the desktop's: it shows only
  // while that is over the window (always on a window no one can see).
  const bool pointer_visible = pointer_.shown && (pointer_inside_ || !real_display_);
  DrawPicture(page_.data(), palette_, pointer_visible, first_row, last_row);
}

void SdlPlatform::DrawPicture(const uint8_t* pixels, const std::array<uint8_t, 16>& palette, bool with_pointer,
                              int first_row, int last_row) {
  bool whole = redraw_needed_ || message_shown_;
  redraw_needed_ = false;
  message_shown_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;

  SDL_Surface* target = surface;
  // The scaler writes 32-bit pixels. A surface of another depth gets them through staging_, which
  // is kept until the surface's size changes, and the blit converts them.
  if (surface->format->BytesPerPixel != 4) {
    if (staging_ == nullptr || staging_->w != surface->w || staging_->h != surface->h) {
      SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (staging_ == nullptr) return;
    }
    target = staging_;
  }

  whole = whole || palette != shown_palette_ || surface->w != shown_w_ || surface->h != shown_h_;
  if (whole) {
    first_row = 0;
    last_row = kScreenHeight - 1;
  }
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, kScreenHeight - 1);
  if (last_row < first_row) return;
  // Fresh rows must replace the old ones before the pointer is drawn, and over the same span: its
  // masks can flip pixels, so drawing it twice on one row would flip them back.
  std::memcpy(composed_.data() + first_row * kScreenWidth, pixels + first_row * kScreenWidth,
              static_cast<size_t>(last_row - first_row + 1) * kScreenWidth);
  if (with_pointer) DrawPointer(pointer_, composed_.data(), first_row, last_row);
  shown_palette_ = palette;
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
  // SDL's pitch is in bytes, while the scaler steps through 32-bit pixels, hence the division by
  // 4.
  const RowSpan rows = scaler_.Scale(composed_.data(), colours, black, static_cast<uint32_t*>(target->pixels),
                                     target->w, target->h, target->pitch / 4, first_row, last_row);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (whole) {
    if (target != surface) SDL_BlitSurface(staging_, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window_);
  } else if (rows.count > 0) {
    SDL_Rect changed{0, rows.first, surface->w, rows.count};
    if (target != surface) SDL_BlitSurface(staging_, &changed, surface, &changed);
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
}

}  // namespace kobi::sdl
