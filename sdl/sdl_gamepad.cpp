// What the buttons and sticks of SDL's game controllers mean to the game.
#include "sdl/sdl_gamepad.h"

#include <SDL.h>

namespace kobi::sdl {

namespace {

std::string Extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

}  // namespace

GamepadKey GamepadButtonKey(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return {Extended(72), true};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return {Extended(80), true};
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return {Extended(75), true};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return {Extended(77), true};
    case SDL_CONTROLLER_BUTTON_A:
      return {" "};
    case SDL_CONTROLLER_BUTTON_X:
      return {"\t"};
    case SDL_CONTROLLER_BUTTON_START:
      return {"\r"};
    case SDL_CONTROLLER_BUTTON_BACK:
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
  if (previous != 0 && value * previous > kLetGo) return previous;
  return 0;
}

}  // namespace kobi::sdl
