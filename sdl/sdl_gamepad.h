// What SDL's game controllers mean to the game: buttons and sticks as keys.
#pragma once

#include <string>

namespace kobi::sdl {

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

}  // namespace kobi::sdl
