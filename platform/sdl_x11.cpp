// What SDL does not tell about the X server beneath it: the window's real
// size, and the end of the connection. Xlib is reached through the copy SDL
// loaded itself, so the game needs no X library of its own.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sdl_backend.h"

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

}  // namespace kobi::sdl
