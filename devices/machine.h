// The game's view of the machine: the platform, the screen, and the mouse
// driver's state. Every waiting loop idles through here, so that the screen
// is presented when it changed and the processor sleeps until input.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "display/display.h"
#include "platform/platform.h"

namespace kobi {

// Thrown from any wait when the window was closed or a signal asked the
// program to end; the session catches it and leaves as Esc does.
struct QuitRequest {};

// The register blocks of the mouse driver calls: ax, bx, cx, dx, bp, si, di, flags.
struct MouseRegisters {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};
struct MouseRegs {
  MouseRegisters in;
  MouseRegisters out;
};

using PointerShapeBytes = std::array<uint8_t, 64>;

// What the mouse driver keeps for itself.
struct MouseDriverState {
  int visibility = -1;  // the pointer is drawn only at 0
  int page = 0;
  int x = 0;
  int y = 0;
  int hot_x = 7;
  int hot_y = 0;
  const PointerShapeBytes* shape = nullptr;
};

class Machine {
 public:
  static constexpr double kFramePeriod = 1.0 / 60;

  Machine(Platform& platform, Display& display) : platform_(platform), display_(display) {}

  Platform& platform() { return platform_; }
  Display& display() { return display_; }
  double Clock() { return platform_.Clock(); }

  // Nothing to do this pass: present what changed, then sleep until input,
  // a quit request or the time given to WakeAt; with nothing due, for as
  // long as that takes. A press the game has not read yet ends the pass at
  // once, a button held by the next display frame.
  void Idle();
  // The screen will change by itself at `clock` (a new second, an animation
  // frame): the next Idle wakes then, and the change is shown at once.
  void WakeAt(double clock) { wake_at_ = std::min(wake_at_, clock); }
  // Lets time pass until the clock reaches `deadline`; the window stays live
  // and keys collect in the buffer.
  void WaitUntil(double deadline);
  // Throws QuitRequest once the platform has asked to end.
  void CheckQuit();
  // Presents the picture now if it changed since the last present.
  void PresentIfChanged();
  // The mouse driver read the buttons: a press that comes later ends the
  // next Idle at once again. A press or a release seen is the player's.
  void ButtonsRead(int buttons) {
    press_passed_ = false;
    if (buttons != buttons_read_) answer_input_ = true;
    buttons_read_ = buttons;
  }
  // The game took a key: what it draws for it is shown by the next Idle,
  // whenever the last frame was shown.
  void KeyTaken() { answer_input_ = true; }

  // How the presents and wakes stand: a run that goes on from a state kept
  // between two screens (a replay that begins at a menu) takes them up as
  // they were, so that it waits and presents exactly as the run did.
  struct Pacing {
    double last_present = -1e9;
    double wake_at = std::numeric_limits<double>::infinity();
    double woken_for = std::numeric_limits<double>::infinity();
    bool press_passed = false;
    bool page_presented = false;  // the visible page is as last presented
    PointerPicture presented_pointer;
  };
  Pacing pacing() const;
  void SetPacing(const Pacing& pacing);

  int16_t MousePresent = 0;
  MouseRegs regs;
  MouseDriverState mouse;

 private:
  Frame CurrentFrame() const;
  // Whether the picture changed since the frames' pace last presented it.
  bool Changed(const Frame& frame) const;
  // Hands the platform the picture if it differs from what it shows.
  void Show(Frame frame);

  Platform& platform_;
  Display& display_;
  // The picture as the frames' pace last presented it, and as the platform
  // shows it (sooner, when it answered a key or a click).
  uint64_t presented_version_ = 0;
  PointerPicture presented_pointer_;
  uint64_t shown_version_ = 0;
  PointerPicture shown_pointer_;
  double last_present_ = -1e9;
  double wake_at_ = std::numeric_limits<double>::infinity();
  // The time of its own change the screen was last woken for.
  double woken_for_ = std::numeric_limits<double>::infinity();
  // Whether an Idle returned at once for a press not read since.
  bool press_passed_ = false;
  // The buttons as last read, and whether a key or a button was taken since
  // the last present.
  int buttons_read_ = 0;
  bool answer_input_ = false;
};

}  // namespace kobi
