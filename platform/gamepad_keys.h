// What a gamepad's buttons and left stick mean to the game: keys, the same
// on every backend.
#pragma once

#include <array>
#include <string>

#include "platform/key_repeat.h"

namespace kobi {

// A gamepad's buttons by their place on the usual layout: the four face
// buttons by compass point, Back (Select), Start and the directional pad.
enum class PadButton { South, East, West, North, Back, Start, Up, Down, Left, Right, Other };

// What a button means to the game: the key text it gives, and whether it is
// a direction, which repeats while held. Every button gives a key, so that
// any of them ends the title screen.
struct GamepadKey {
  std::string key_text;
  bool repeats = false;
};
GamepadKey GamepadButtonKey(PadButton button);

// The key a stick's axis (left or up negative) gives past the dead zone.
std::string StickKey(bool horizontal, int direction);

// Where a stick's axis (-32767 to 32767) points, -1, 0 or 1, given where it
// pointed: it must go well past the middle to count, and come well back to stop.
int StickDirection(int previous, int value);

// A gamepad as the keys it gives: a button's or the stick's key when it is
// pressed, and a held direction repeated as a keyboard repeats a held key.
class GamepadKeys {
 public:
  // The key a button gives (none when it is let go).
  std::string Button(PadButton button, bool down, double now);
  // The key the left stick's axis gives when it comes to point another way.
  std::string Stick(bool across, int value, double now);
  // How many repeats of the held direction (`held()`) are due by `now`.
  int RepeatsDue(double now) { return repeat_.Due(now); }
  const std::string& held() const { return repeat_.held(); }
  // When the next repeat is due; -1 when nothing is held.
  double next_repeat_at() const { return repeat_.next_at(); }
  // No repeat of what was held; the stick's place is kept.
  void ReleaseHeld() { repeat_.ReleaseAll(); }
  // Nothing held or pointing: the pad went away, or a new run begins.
  void Reset() {
    repeat_.ReleaseAll();
    stick_ = {};
  }

 private:
  KeyRepeat repeat_;
  std::array<int, 2> stick_{};  // where the left stick points, across and down
};

}  // namespace kobi
