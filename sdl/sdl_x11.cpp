// What SDL does not tell about the X server beneath it: the window's real
// size, and the end of the connection. Xlib is reached through the copy SDL
// loaded itself, so the game needs no X library of its own.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sdl/sdl_backend.h"

// Last: Xlib's macros (None, Bool) would break the game's own names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace kobi::sdl {

namespace {

// Xlib calls its I/O error handler once the connection is gone and ends the
// process if the handler returns; the handler gets nothing but the
// connection, so what to do then is kept here. Set while the window is open.
std::function<int()>* lost_display_action = nullptr;

int OnLostDisplay(::Display*) {
  std::fflush(nullptr);
  const int status = lost_display_action != nullptr && *lost_display_action ? (*lost_display_action)() : 1;
  std::fflush(nullptr);
  std::_Exit(status);
}

template <typename Function>
Function* XlibFunction(const char* name) {
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  auto* function = reinterpret_cast<Function*>(::dlsym(xlib, name));
  ::dlclose(xlib);  // SDL keeps it loaded
  return function;
}

}  // namespace

void WatchForLostDisplay(std::function<int()>* action) {
  lost_display_action = action;
  if (auto* set = XlibFunction<decltype(XSetIOErrorHandler)>("XSetIOErrorHandler")) {
    set(action != nullptr ? OnLostDisplay : nullptr);
  }
}

bool RealWindowSize(SDL_Window* window, int& w, int& h) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  auto* get = XlibFunction<decltype(XGetWindowAttributes)>("XGetWindowAttributes");
  XWindowAttributes attributes{};
  if (get == nullptr || get(info.info.x11.display, info.info.x11.window, &attributes) == 0) return false;
  w = attributes.width;
  h = attributes.height;
  return true;
}

X11Connection X11ConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  auto* number = XlibFunction<decltype(XConnectionNumber)>("XConnectionNumber");
  auto* queued = XlibFunction<decltype(XEventsQueued)>("XEventsQueued");
  if (number == nullptr || queued == nullptr) return {};
  return {info.info.x11.display, number(info.info.x11.display),
          reinterpret_cast<int (*)(void*, int)>(queued)};
}

bool X11EventsWaiting(const X11Connection& connection) {
  return connection.events_queued != nullptr &&
         connection.events_queued(connection.display, QueuedAlready) > 0;
}

bool X11EventsPending(const X11Connection& connection) {
  return connection.events_queued != nullptr &&
         connection.events_queued(connection.display, QueuedAfterFlush) > 0;
}

constexpr int kLargestBandBytes = 32 * 1024;

struct X11PictureSender::Connection {
  decltype(XCreateImage)* create_image = XlibFunction<decltype(XCreateImage)>("XCreateImage");
  decltype(XPutImage)* put_image = XlibFunction<decltype(XPutImage)>("XPutImage");
  decltype(XFlush)* flush = XlibFunction<decltype(XFlush)>("XFlush");
  ::Display* display = nullptr;
  ::Window window = 0;
  ::GC gc = nullptr;
  ::Visual* visual = nullptr;
  int depth = 0;
  XImage* image = nullptr;  // describes the surface's pixels, which stay SDL's

  // Null without X11 or without the calls needed.
  static std::unique_ptr<Connection> Open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto connection = std::make_unique<Connection>();
    auto* attributes_of = XlibFunction<decltype(XGetWindowAttributes)>("XGetWindowAttributes");
    auto* create_gc = XlibFunction<decltype(XCreateGC)>("XCreateGC");
    if (connection->create_image == nullptr || connection->put_image == nullptr ||
        connection->flush == nullptr || attributes_of == nullptr || create_gc == nullptr)
      return nullptr;
    connection->display = info.info.x11.display;
    connection->window = info.info.x11.window;
    XWindowAttributes attributes{};
    if (attributes_of(connection->display, connection->window, &attributes) == 0) return nullptr;
    connection->visual = attributes.visual;
    connection->depth = attributes.depth;
    connection->gc = create_gc(connection->display, connection->window, 0, nullptr);
    if (connection->gc == nullptr) return nullptr;
    return connection;
  }
  ~Connection() { ForgetImage(); }
  void ForgetImage() {
    if (image == nullptr) return;
    image->data = nullptr;  // not Xlib's to free
    image->f.destroy_image(image);
    image = nullptr;
  }
  bool Describe(SDL_Surface* surface) {
    if (image != nullptr && image->data == static_cast<char*>(surface->pixels) &&
        image->width == surface->w && image->height == surface->h && image->bytes_per_line == surface->pitch)
      return true;
    ForgetImage();
    image = create_image(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                         static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                         static_cast<unsigned>(surface->h), 32, surface->pitch);
    // SDL made its framebuffer for this same visual; anything else is left to SDL.
    if (image != nullptr && (image->bits_per_pixel != 32 || image->bytes_per_line != surface->pitch))
      ForgetImage();
    return image != nullptr;
  }
};

X11PictureSender::X11PictureSender() = default;
X11PictureSender::~X11PictureSender() { Close(); }

// The GC goes with the connection when SDL closes it.
void X11PictureSender::Close() { connection_.reset(); }

bool X11PictureSender::Send(SDL_Window* window, SDL_Surface* surface, std::span<const SDL_Rect> rects) {
  if (!tried_) {
    // Looked up at the first small change, after the first picture: the
    // window's visual costs a round trip.
    tried_ = true;
    connection_ = Connection::Open(window);
  }
  if (connection_ == nullptr || surface->format->BytesPerPixel != 4 || !connection_->Describe(surface))
    return false;
  for (const SDL_Rect& rect : rects) {
    SDL_Rect shown{};
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    if (!SDL_IntersectRect(&rect, &whole, &shown)) continue;
    // Xlib copies a part of a wider picture into a scratch buffer that it
    // keeps at its largest: sent in bands, that stays small.
    const int band = std::max(1, kLargestBandBytes / (shown.w * 4));
    for (int y = shown.y; y < shown.y + shown.h; y += band) {
      const int rows = std::min(band, shown.y + shown.h - y);
      connection_->put_image(connection_->display, connection_->window, connection_->gc, connection_->image,
                             shown.x, y, shown.x, y, static_cast<unsigned>(shown.w),
                             static_cast<unsigned>(rows));
    }
  }
  connection_->flush(connection_->display);
  return true;
}

}  // namespace kobi::sdl
