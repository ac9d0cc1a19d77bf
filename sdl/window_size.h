// The size a new window opens at on a desktop of a given usable area.
#pragma once


namespace kobi::sdl {

struct WindowSize {
  int w = 0;
  int h = 0;
};

// The largest of 1280 x 960, 960 x 720 and 640 x 480 that fits, with room
// for the window frame, in the usable area of the desktop; on a smaller one
// the smallest of them made to fit as FitWindowSize does.
WindowSize DefaultWindowSize(int usable_w, int usable_h);

// A remembered window size made to fit the usable area of the screen it
// opens on (keeping its shape), and no smaller than the smallest window.
WindowSize FitWindowSize(WindowSize wanted, int usable_w, int usable_h);

}  // namespace kobi::sdl
