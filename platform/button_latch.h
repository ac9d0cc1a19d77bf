// The mouse buttons as the game reads them, short clicks included.
#pragma once


namespace kobi {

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

}  // namespace kobi
