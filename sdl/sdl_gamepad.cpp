// SDL's game controller buttons on the shared gamepad layout.
#include "sdl/sdl_gamepad.h"

#include <SDL.h>

namespace kobi::sdl {

// Turns SDL's button number into a place on the shared layout, keeping no state;
// SdlPlatform::GamepadButton hands the result to gamepad_keys_, which gives the key to push.
PadButton PadButtonOf(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::Right;
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::North;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    // Shoulder buttons, stick clicks, the guide button and numbers unknown to this switch land
    // here, so whatever int comes in yields a PadButton.
    default:
      return PadButton::Other;
  }
}

}  // namespace kobi::sdl
