// The game's window on an SDL2 desktop: the picture, the keyboard, the mouse
// and the speaker. The pieces in namespace sdl need no SDL at all; they are
// declared here so that they can be tested on their own.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_table.h"
#include "platform/platform.h"

namespace kobi {

// Opens the window, the keyboard, the mouse and the sound device. Gives
// nullptr, after telling why on stderr, when no window can be opened.
std::unique_ptr<Platform> CreateSdlPlatform();

namespace sdl {

// --- The picture in the window ---

struct WindowSize {
  int w = 0;
  int h = 0;
};

// The part of the window that shows the 640 x 350 screen at 4:3; the rest
// is black bars.
struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
};

// The largest of 1280 x 960, 960 x 720 and 640 x 480 that fits, with room
// for the window frame, in the usable area of the desktop.
WindowSize DefaultWindowSize(int usable_w, int usable_h);

// The 4:3 picture centred in a window (or output) of the given size.
PictureRect LetterboxRect(int window_w, int window_h);

// The screen pixel under a window point, clamped to the screen.
MouseSample WindowToScreen(const PictureRect& rect, double window_x, double window_y);

// A window point over the middle of a screen pixel, so that WindowToScreen
// gives the pixel back.
WindowPoint ScreenToWindow(const PictureRect& rect, int screen_x, int screen_y);

// Draws the pointer into a page of 640 x 350 attributes by the AND/XOR rule
// of its two masks, on the screen rows first_row..last_row only.
void DrawPointer(const PointerPicture& pointer, uint8_t* page, int first_row = 0,
                 int last_row = kScreenHeight - 1);

// The screen rows the pointer covers, when shown.
inline void PointerRows(const PointerPicture& pointer, int& first_row, int& last_row) {
  if (!pointer.shown) return;
  first_row = std::min(first_row, pointer.y - pointer.hot_y);
  last_row = std::max(last_row, pointer.y - pointer.hot_y + 15);
}

// Output rows first .. first + count - 1.
struct RowSpan {
  int first = 0;
  int count = 0;
};

// Scales a page of attributes into a 32-bit picture of any size,
// nearest neighbour, letterboxed. Keeps its column map between calls.
class Scaler {
 public:
  // `colours` are the output pixel values of the 16 attributes, `black` that
  // of the bars; `pitch` counts pixels from one output row to the next.
  // Only the output rows showing screen rows first_row..last_row are drawn
  // (the bars too when that is the whole screen); gives the rows drawn.
  RowSpan Scale(const uint8_t* page, const std::array<uint32_t, 16>& colours, uint32_t black, uint32_t* out,
                int out_w, int out_h, int pitch, int first_row = 0, int last_row = kScreenHeight - 1);

 private:
  std::vector<int> column_source_;  // screen column of each picture column
  int mapped_width_ = -1;
};

// --- The keyboard ---

// The press types as the backends share them (platform/key_table.h).
using kobi::KeyAction;
using kobi::KeyDown;

// What a key press means to the game. The arguments are the SDL_Keycode,
// SDL_Scancode and SDL_Keymod of the press. Keys that type a character give
// KeyAction::None here: their key comes with the typed text.
KeyDown ClassifyKeyDown(int32_t keycode, int scancode, uint16_t modifiers);

using kobi::KeyTextsFromTypedText;

// --- The mouse ---

// Button bits as the game reads them. A press is reported by the next
// Take() even when the button was let go before it.
class ButtonLatch {
 public:
  void Press(int bits) {
    held_ |= bits;
    pressed_ |= bits;
  }
  void Release(int bits) { held_ &= ~bits; }
  void ReleaseAll() { held_ = 0; }
  int Take() {
    int buttons = held_ | pressed_;
    pressed_ = 0;
    return buttons;
  }

 private:
  int held_ = 0;
  int pressed_ = 0;
};

// --- The speaker ---

inline constexpr int kSampleRate = 44100;
inline constexpr int16_t kToneAmplitude = 32767 / 5;

// Square-wave samples for a queue of tones. The fraction of a sample left
// over by one tone is carried to the next, so a long tune keeps its time.
class ToneGenerator {
 public:
  explicit ToneGenerator(int sample_rate) : sample_rate_(sample_rate) {}
  // Appends `seconds` of a `hz` square wave to `out`; hz 0, or one too high
  // for the sample rate, gives silence.
  void Append(int hz, double seconds, std::vector<int16_t>& out);

 private:
  int sample_rate_;
  double owed_samples_ = 0;
};

// --- Screenshots ---

// "kobi-YYYYMMDD-HHMMSS.png", and "-N" before ".png" for attempt N >= 2.
std::string ScreenshotName(const std::tm& local_time, int attempt);

// Writes the page as a palette-indexed PNG into `directory` under the first
// ScreenshotName that is not taken, and gives the path written. Throws
// std::runtime_error, with a message for the player, when it cannot.
std::string SaveScreenshot(const std::string& directory, const std::tm& local_time, const uint8_t* page,
                           const std::array<uint8_t, 16>& palette);

}  // namespace sdl
}  // namespace kobi
