// The mouse buttons as the game reads them, short clicks included.
#pragma once


namespace kobi {

// Button bits as the game reads them. A press is reported by the next
// Take() even when the button was let go before it, unless ForgetPresses()
// came between once it was let go.
class ButtonLatch {
 public:
  void Press(int bits) {
    held_ |= bits;
    pressed_ |= bits;
  }
  void Release(int bits) { held_ &= ~bits; }
  void ReleaseAll() { held_ = 0; }
  // Drops presses already let go, as the game throws away pending keys:
  // a button still held keeps its press, and is reported even when it is
  // let go before the next Take().
  void ForgetPresses() { pressed_ &= held_; }
  bool HasPress() const { return pressed_ != 0; }
  bool Held() const { return held_ != 0; }
  int Take() {
    int buttons = held_ | pressed_;
    pressed_ = 0;
    return buttons;
  }

 private:
  int held_ = 0;
  int pressed_ = 0;
};

}  // namespace kobi
