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
#include "platform/window_options.h"

namespace kobi {

// The machine on a desktop, which can also tell how its window ended up.
class DesktopPlatform : public Platform {
 public:
  // The window's size when not fullscreen, whether it is fullscreen now,
  // and how its picture is scaled.
  virtual WindowSettings Window() const = 0;
};

// Opens the window, the keyboard, the mouse and the sound device. Gives
// nullptr, after telling why on stderr, when no window can be opened.
std::unique_ptr<DesktopPlatform> CreateSdlPlatform(const PlatformOptions& options = {});

// Makes the process safe to run whatever started it: file descriptors 0 to 2
// open (on /dev/null when they were closed, so that no window connection
// takes them over), and a broken stderr no reason to die.
void PrepareProcess();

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

// A remembered window size made to fit the usable area of the screen it
// opens on (keeping its shape), and no smaller than the smallest window.
WindowSize FitWindowSize(WindowSize wanted, int usable_w, int usable_h);

// The 4:3 picture centred in a window (or output) of the given size.
PictureRect LetterboxRect(int window_w, int window_h);

// Whole factors for integer scaling: each screen pixel `across` window
// pixels wide and `down` tall.
struct PixelBlock {
  int across = 0;
  int down = 0;
};

// The largest block of the shape closest to the aspect's pixel (taller than
// wide for 4:3) with which the screen fits in the window; 0 x 0 when even
// 1 x 1 does not fit.
PixelBlock IntegerBlock(Aspect aspect, int window_w, int window_h);

// Where the picture lies in a window of the given size in this mode:
// centred, with black bars or borders around it.
PictureRect PictureRectFor(const PictureMode& mode, int window_w, int window_h);

// The screen pixel under a window point, clamped to the screen.
MouseSample WindowToScreen(const PictureRect& rect, double window_x, double window_y);

// A window point over the middle of a screen pixel, so that WindowToScreen
// gives the pixel back.
WindowPoint ScreenToWindow(const PictureRect& rect, int screen_x, int screen_y);

// The part of the pointer's 16 x 16 square that lies on the screen: its rows
// row_from .. row_to - 1 and columns col_from .. col_to - 1 (none when it
// lies off the screen), the square's top left at screen (left, top).
struct PointerSquare {
  int top, left;
  int row_from, row_to, col_from, col_to;
};
PointerSquare PointerOnScreen(const PointerPicture& pointer);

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

// A rectangle of the screen, in screen pixels, both ends included.
struct ScreenRegion {
  int first_row = 0;
  int last_row = kScreenHeight - 1;
  int first_col = 0;
  int last_col = kScreenWidth - 1;
};

// Copies into `kept` (a page) what differs in `now` among `rows`, and appends a region
// for each run of changed rows, as wide as their changed columns.
void CopyChangedRows(const uint8_t* now, uint8_t* kept, RowRange rows, std::vector<ScreenRegion>& regions);

// Output rows first .. first + count - 1.
struct RowSpan {
  int first = 0;
  int count = 0;
  // The output columns drawn on those rows: x .. x + w - 1.
  int x = 0;
  int w = 0;
};

// Scales a page of attributes into a 32-bit picture of any size, in the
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

// --- The gamepad ---

// What a button of SDL's game controller means to the game, by its
// SDL_GameControllerButton: the key text it gives, and whether it is a
// direction, which repeats while held. Every button gives a key, so that any
// of them ends the title screen.
struct GamepadKey {
  std::string key_text;
  bool repeats = false;
};
GamepadKey GamepadButtonKey(int button);

// The key a stick's axis (left or up negative) gives past the dead zone.
std::string StickKey(bool horizontal, int direction);

// Where a stick's axis points, -1, 0 or 1, given where it pointed: it must go
// well past the middle to count, and come well back to stop.
int StickDirection(int previous, int value);

// A held direction's key, repeated as a keyboard repeats a held key: once at
// the press, again after kDelay, then every kInterval until let go.
class KeyRepeat {
 public:
  static constexpr double kDelay = 0.4;
  static constexpr double kInterval = 0.1;

  void Press(std::string key_text, double now) {
    held_ = std::move(key_text);
    next_at_ = now + kDelay;
  }
  // Lets go of `key_text`, if it is the one held.
  void Release(const std::string& key_text) {
    if (key_text == held_) held_.clear();
  }
  void ReleaseAll() { held_.clear(); }
  // The repeats due by `now`.
  int Due(double now) {
    if (held_.empty()) return 0;
    int count = 0;
    while (next_at_ <= now && count < 10) {
      ++count;
      next_at_ += kInterval;
    }
    if (next_at_ <= now) next_at_ = now + kInterval;  // a long sleep repeats a few, not all
    return count;
  }
  const std::string& held() const { return held_; }
  // When the next repeat is due; -1 when nothing is held.
  double next_at() const { return held_.empty() ? -1 : next_at_; }

 private:
  std::string held_;
  double next_at_ = 0;
};

// --- The mouse ---

// Button bits as the game reads them. A press is reported by the next
// Take() even when the button was let go before it, unless ForgetPresses()
// came between.
class ButtonLatch {
 public:
  void Press(int bits) {
    held_ |= bits;
    pressed_ |= bits;
  }
  void Release(int bits) { held_ &= ~bits; }
  void ReleaseAll() { held_ = 0; }
  // Drops presses already let go, as the game throws away pending keys:
  // only a button still held is reported then.
  void ForgetPresses() { pressed_ = 0; }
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

// What a screenshot holds: each pixel's attribute, and the colour each
// attribute shows.
struct ScreenshotPicture {
  std::vector<uint8_t> indices;              // 640 x 350 attributes 0..15, row by row
  std::array<uint8_t, 16 * 3> colour_map{};  // red, green and blue of each attribute
};
ScreenshotPicture ScreenshotPictureOf(const uint8_t* page, const std::array<uint8_t, 16>& palette);

// Writes the page as a palette-indexed PNG into `directory` under the first
// ScreenshotName that is not taken, and gives the path written. Throws
// std::runtime_error, with a message for the player, when it cannot.
std::string SaveScreenshot(const std::string& directory, const std::tm& local_time, const uint8_t* page,
                           const std::array<uint8_t, 16>& palette);

}  // namespace sdl
}  // namespace kobi
