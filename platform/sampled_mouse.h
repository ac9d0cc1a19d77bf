// A mouse known by its samples (a script's, a recording's): where it is,
// the buttons down, and the presses the game has not read yet.
#pragma once

#include <algorithm>

#include "platform/platform.h"

namespace kobi {

class SampledMouse {
 public:
  // The mouse as sampled now; a button down in it counts as pressed until read.
  void Sample(const MouseSample& sample) {
    now_ = sample;
    pressed_ |= sample.buttons;
  }
  void Press(int buttons) { Sample({now_.buttons | buttons, now_.x, now_.y}); }
  void ReleaseAll() { now_.buttons = 0; }
  void MoveTo(int x, int y) {
    now_.x = std::clamp(x, 0, kScreenWidth - 1);
    now_.y = std::clamp(y, 0, kScreenHeight - 1);
  }
  // What the game reads: where the mouse is, the buttons down and those
  // pressed since the last read.
  MouseSample Read() {
    MouseSample sample = now_;
    sample.buttons |= pressed_;
    pressed_ = 0;
    return sample;
  }
  // As the game throws away pending keys: a press already let go is
  // forgotten, a button still held keeps its press.
  void ForgetPresses() { pressed_ &= now_.buttons; }
  ButtonsWaiting Waiting() const { return {pressed_ != 0, now_.buttons != 0}; }
  const MouseSample& now() const { return now_; }
  int pressed() const { return pressed_; }
  // Takes up a mouse as it stood elsewhere (a replay that begins mid-run).
  void Restore(const MouseSample& now, int pressed) {
    now_ = now;
    pressed_ = pressed;
  }

 private:
  MouseSample now_;
  int pressed_ = 0;
};

}  // namespace kobi
