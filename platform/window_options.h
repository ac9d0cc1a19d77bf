// How the window shows the game, as the player chose it on the command line
// or the game remembered from the last run. Plain values: no SDL here.
#pragma once

#include "platform/speech_mode.h"

namespace kobi {

// How the 640 x 350 screen is enlarged to the window.
enum class Scaling {
  Sharp,    // by whole factors, then linear filtering to the exact size
  Nearest,  // each window pixel the screen pixel under it
  Integer,  // each screen pixel a block of whole size, black borders round it
};

// The shape of the picture.
enum class Aspect {
  FourToThree,  // as on the game's monitor
  Square,       // one window pixel a screen pixel, times a factor
};

struct PictureMode {
  Scaling scaling = Scaling::Sharp;
  Aspect aspect = Aspect::FourToThree;
  bool operator==(const PictureMode&) const = default;
};

struct WindowSettings {
  int width = 0;  // the window's size when not fullscreen; 0 x 0: the default for the screen
  int height = 0;
  bool fullscreen = false;
  PictureMode picture;
  Speech speech = Speech::Off;  // kept in the window's file, though the window ignores it
  bool operator==(const WindowSettings&) const = default;
};

// The smallest window the game opens.
inline constexpr int kMinimumWindowWidth = 320;
inline constexpr int kMinimumWindowHeight = 240;
inline constexpr int kLargestWindowSide = 16384;

struct PlatformOptions {
  WindowSettings window;
  bool mute = false;  // no sound this run; the game's waits stay the same
  // Where the desktop's input devices appear, watched for a game controller
  // (the tests plug theirs in elsewhere).
  const char* input_devices = "/dev/input";
};

}  // namespace kobi
