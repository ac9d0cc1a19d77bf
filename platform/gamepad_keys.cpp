// What a gamepad's buttons and left stick mean to the game.
#include "platform/gamepad_keys.h"

namespace kobi {

namespace {

// Turns pad events into the key texts a keyboard would give; an extended key is two characters, a
// zero and a scan code. Button and Stick return the key for a new press and hand directions to the
// shared repeat_, which holds one key at a time, so the latest direction replaces an earlier one.
// Later repeats come through RepeatsDue.
std::string Extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

}  // namespace

GamepadKey GamepadButtonKey(PadButton button) {
  switch (button) {
    case PadButton::Up:
      return {Extended(72), true};
    case PadButton::Down:
      return {Extended(80), true};
    case PadButton::Left:
      return {Extended(75), true};
    case PadButton::Right:
      return {Extended(77), true};
    case PadButton::South:
      return {" "};
    case PadButton::West:
      return {"\t"};
    case PadButton::Start:
      return {"\r"};
    case PadButton::Back:
      return {"\x1b"};
    default:
      // An extended key no keyboard gives: the game acts on it only where
      // any key will do.
      return {Extended(0)};
  }
}

std::string StickKey(bool horizontal, int direction) {
  if (direction == 0) return "";
  if (horizontal) return Extended(direction < 0 ? 75 : 77);
  return Extended(direction < 0 ? 72 : 80);
}

int StickDirection(int previous, int value) {
  constexpr int kPressed = 16000;  // of 32767
  constexpr int kLetGo = 10000;
  if (value >= kPressed) return 1;
  if (value <= -kPressed) return -1;
  // Between the two limits the old direction stands: 12000 stays 1 after 1, but stays 0 after 0.
  // Multiplying by previous lets one test serve both signs.
  if (previous != 0 && value * previous > kLetGo) return previous;
  return 0;
}

std::string GamepadKeys::Button(PadButton button, bool down, double now) {
  GamepadKey key = GamepadButtonKey(button);
  if (!down) {
    repeat_.Release(key.key_text);
    return "";
  }
  if (key.repeats) repeat_.Press(key.key_text, now);
  return key.key_text;
}

std::string GamepadKeys::Stick(bool across, int value, double now) {
  int& pointing = stick_[across ? 0 : 1];
  const int now_pointing = StickDirection(pointing, value);
  // A stick held steady gives its key once.
  if (now_pointing == pointing) return "";
  // The old key must be released before pointing, a reference into stick_, is overwritten. From
  // the middle the key is empty and nothing is let go.
  repeat_.Release(StickKey(across, pointing));
  pointing = now_pointing;
  if (pointing == 0) return "";
  std::string key = StickKey(across, pointing);
  repeat_.Press(key, now);
  return key;
}

}  // namespace kobi
