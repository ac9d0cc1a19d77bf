// The machine the game runs on: clock, keyboard buffer, mouse, window and
// speaker. The game reaches the outside world only through this interface.
// Three backends implement it: the desktop window on SDL2 (sdl/), the web
// page on Emscripten (web/) and the scripted headless player (headless/);
// what they share lies beside this file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kobi {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kPagePixels = kScreenWidth * kScreenHeight;
// A page holds two pixels to a byte, the left one in the low four bits
// (platform/page_pixels.h reads and writes them).
inline constexpr int kPageRowBytes = kScreenWidth / 2;
inline constexpr int kPageBytes = kPageRowBytes * kScreenHeight;

// The game's own mouse pointer, drawn over the picture by the presenter.
struct PointerPicture {
  bool shown = false;
  int x = 0;  // position of the hot spot, screen pixels
  int y = 0;
  int hot_x = 7;
  int hot_y = 0;
  std::array<uint16_t, 16> screen_mask{};  // bit 15 is the leftmost pixel
  std::array<uint16_t, 16> pointer_mask{};
};

// Whether two pointers look the same on the screen.
inline bool SamePointer(const PointerPicture& a, const PointerPicture& b) {
  if (a.shown != b.shown) return false;
  return !a.shown || (a.x == b.x && a.y == b.y && a.hot_x == b.hot_x && a.hot_y == b.hot_y &&
                      a.screen_mask == b.screen_mask && a.pointer_mask == b.pointer_mask);
}

// Screen rows first .. last; none when first > last.
struct RowRange {
  int first = 0;
  int last = kScreenHeight - 1;
};

// 24-bit RGB of one of the monitor's 64 colours: bits 0..2 blue, green, red
// at 2/3, bits 3..5 blue, green, red at 1/3.
constexpr uint32_t ColourToRgb(int colour) {
  auto channel = [colour](int two_thirds_bit, int one_third_bit) -> uint32_t {
    const int level = 2 * ((colour >> two_thirds_bit) & 1) + ((colour >> one_third_bit) & 1);
    return static_cast<uint32_t>(level * 0x55);
  };
  return channel(2, 5) << 16 | channel(1, 4) << 8 | channel(0, 3);
}

// One picture as the player should see it.
struct Frame {
  const uint8_t* pixels = nullptr;    // 640 x 350 attributes 0..15, two to a byte, row by row
  std::array<uint8_t, 16> palette{};  // colour number 0..63 of each attribute
  PointerPicture pointer;
  // False when only the pointer moved since the last frame presented: the
  // pixels and the palette are as they were then.
  bool page_changed = true;
  // The rows that may differ from the last frame presented.
  RowRange changed_rows;
};

struct MouseSample {
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int x = 0;        // screen pixels, clamped to 0..639
  int y = 0;        // 0..349
};

// What of the buttons the game has still to look at.
struct ButtonsWaiting {
  bool pressed = false;  // a press that ReadMouse has not reported yet
  bool held = false;     // a button down now
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Seconds since the local midnight of the day the program started, with
  // a fraction. It keeps counting past the next midnight instead of wrapping.
  virtual double Clock() = 0;

  // One key from the pending-key buffer: "" when none is waiting, one
  // character for an ordinary key, a zero character and the PC scan code
  // for an extended key.
  virtual std::string TakeKeyText() = 0;

  // Whether a pointing device was found when the program started.
  virtual bool HasMouse() = 0;
  virtual MouseSample ReadMouse() = 0;
  // A button pressed and let go between two ReadMouse calls is reported by
  // the second; this forgets such presses (the game throws away pending
  // keys), so that only a button still held counts: its press is kept,
  // and is reported even if it is let go before the next ReadMouse.
  virtual void ForgetButtonPresses() = 0;
  // Whether a press is waiting to be read or a button is held, without
  // taking anything: a waiting game must not sleep past either.
  virtual ButtonsWaiting WaitingButtons() = 0;
  // Puts the game's pointer at a screen position. The desktop's own pointer
  // stays where the player left it; their next motion moves the game's
  // pointer back under it.
  virtual void MoveMouse(int x, int y) = 0;

  // The window's close button or a signal asked the program to end.
  virtual bool QuitRequested() = 0;

  // Shows the frame. Called only when the picture or the pointer changed.
  virtual void Present(const Frame& frame) = 0;

  // Sleeps until a new input event arrives (key, mouse motion or button,
  // quit) or Clock() reaches `deadline`, handling window events meanwhile.
  // Keys already waiting in the buffer do not cut the sleep short: a tune
  // waits with keys pending and must not spin. Returns at once after a quit
  // request.
  virtual void WaitForInput(double deadline) = 0;

  // Appends a square-wave tone of `hz` (0 = silence) lasting `seconds` to the
  // speaker's queue, to start when everything queued before it has played.
  virtual void QueueSound(int hz, double seconds) = 0;

  // Tells the player something went wrong (stderr, and a message box when a
  // window is open).
  virtual void ShowError(const std::string& title, const std::string& text) = 0;

  // What to do should the display go away for good (the X server ends):
  // `action` does what must not be lost and gives the exit status, with
  // which the platform then ends the process, as no call into the window
  // can return. Platforms whose display cannot be lost ignore it.
  virtual void OnDisplayLost(std::function<int()> action) = 0;
};

}  // namespace kobi
