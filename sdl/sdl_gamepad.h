// What SDL's game controllers mean to the game: their buttons on the shared
// layout (platform/gamepad_keys.h), whose keys every backend gives alike.
#pragma once

#include "platform/gamepad_keys.h"

namespace kobi::sdl {

using kobi::GamepadKey;
using kobi::StickDirection;
using kobi::StickKey;

// The place of SDL's SDL_GameControllerButton on the shared layout.
PadButton PadButtonOf(int button);

// What a button of SDL's game controller means to the game, by its
// SDL_GameControllerButton.
inline GamepadKey GamepadButtonKey(int button) { return kobi::GamepadButtonKey(PadButtonOf(button)); }

}  // namespace kobi::sdl
