// What a gamepad's buttons and left stick mean to the game: keys, the same
// on every backend.
#pragma once

#include <string>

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

}  // namespace kobi
