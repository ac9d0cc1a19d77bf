// How SDL's key presses and typed text become the game's key texts: one
// character for an ordinary key, a zero and the PC scan code for an
// extended key.
#include <SDL.h>

#include "platform/sdl_platform.h"

namespace kobi::sdl {

namespace {

struct KeyCodeMapping {
  SDL_Keycode keycode;
  bool extended;  // a zero and the scan code, else the character code
  int code;
};

// Keys that type nothing but have a character code of their own, and the
// extended keys.
constexpr KeyCodeMapping kKeyCodes[] = {
    {SDLK_RETURN, false, 13}, {SDLK_RETURN2, false, 13}, {SDLK_KP_ENTER, false, 13},
    {SDLK_ESCAPE, false, 27}, {SDLK_TAB, false, 9},      {SDLK_BACKSPACE, false, 8},
    {SDLK_UP, true, 72},      {SDLK_DOWN, true, 80},     {SDLK_LEFT, true, 75},
    {SDLK_RIGHT, true, 77},   {SDLK_HOME, true, 71},     {SDLK_END, true, 79},
    {SDLK_PAGEUP, true, 73},  {SDLK_PAGEDOWN, true, 81}, {SDLK_INSERT, true, 82},
    {SDLK_DELETE, true, 83},  {SDLK_F1, true, 59},       {SDLK_F2, true, 60},
    {SDLK_F3, true, 61},      {SDLK_F4, true, 62},       {SDLK_F5, true, 63},
    {SDLK_F6, true, 64},      {SDLK_F7, true, 65},       {SDLK_F8, true, 66},
    {SDLK_F9, true, 67},      {SDLK_F10, true, 68},      {SDLK_F11, true, 133},
};

struct KeypadMapping {
  SDL_Scancode scancode;
  int scan_code;
};

// The keypad's second meanings, while Num Lock is off. With Num Lock on
// these keys type their digit or point, which arrives as text. SDL's idea of
// Num Lock can be wrong (it may miss a change made while another window
// had the keyboard), so a typed digit still wins over the arrow.
constexpr KeypadMapping kKeypad[] = {
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_2, 80},      {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_1, 79},      {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
};

std::string ExtendedKey(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

KeyDown Key(std::string text) { return {KeyAction::Key, std::move(text), true}; }

}  // namespace

GamepadKey GamepadButtonKey(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return {ExtendedKey(72), true};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return {ExtendedKey(80), true};
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return {ExtendedKey(75), true};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return {ExtendedKey(77), true};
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
      return {ExtendedKey(0)};
  }
}

std::string StickKey(bool horizontal, int direction) {
  if (direction == 0) return "";
  if (horizontal) return ExtendedKey(direction < 0 ? 75 : 77);
  return ExtendedKey(direction < 0 ? 72 : 80);
}

int StickDirection(int previous, int value) {
  constexpr int kPressed = 16000;  // of 32767
  constexpr int kLetGo = 10000;
  if (value >= kPressed) return 1;
  if (value <= -kPressed) return -1;
  if (previous != 0 && value * previous > kLetGo) return previous;
  return 0;
}

KeyDown ClassifyKeyDown(int32_t keycode, int scancode, uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool num_lock = (modifiers & KMOD_NUM) != 0;

  if (alt && (keycode == SDLK_RETURN || keycode == SDLK_RETURN2 || keycode == SDLK_KP_ENTER)) {
    return {KeyAction::ToggleFullscreen, "", true};
  }
  // Most desktops take Print Screen for their own screenshots; F12 they
  // leave alone, and the game has no use for it.
  if (keycode == SDLK_PRINTSCREEN || keycode == SDLK_F12) return {KeyAction::Screenshot, "", true};

  for (const KeypadMapping& key : kKeypad) {
    if (key.scancode != scancode) continue;
    if (num_lock) return {};
    return {KeyAction::Key, ExtendedKey(key.scan_code), false, true};
  }
  for (const KeyCodeMapping& key : kKeyCodes) {
    if (key.keycode != keycode) continue;
    return Key(key.extended ? ExtendedKey(key.code) : std::string(1, static_cast<char>(key.code)));
  }
  // Ctrl with Alt may be AltGr, which types characters of its own.
  const bool control_key = ctrl && !alt;
  if (control_key && keycode >= SDLK_a && keycode <= SDLK_z) {
    return Key(std::string(1, static_cast<char>(keycode - SDLK_a + 1)));
  }
  // Ctrl with a character key types nothing, as on the PC.
  return {KeyAction::None, "", control_key};
}

std::vector<std::string> KeyTextsFromTypedText(std::string_view utf8) {
  std::vector<std::string> keys;
  size_t i = 0;
  while (i < utf8.size()) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    int length = byte < 0x80                   ? 1
                 : byte >= 0xc2 && byte < 0xe0 ? 2
                 : byte >= 0xe0 && byte < 0xf0 ? 3
                 : byte >= 0xf0 && byte < 0xf5 ? 4
                                               : 0;
    if (length == 0 || i + length > utf8.size()) {  // not the start of a character
      ++i;
      continue;
    }
    char32_t code = length == 1 ? byte : byte & (0x7f >> length);
    bool whole = true;
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xc0) != 0x80) {
        whole = false;
        break;
      }
      code = code << 6 | (next & 0x3f);
    }
    if (!whole) {
      ++i;
      continue;
    }
    i += length;
    // Three bytes or more are always above 255 (or an overlong form).
    if (length <= 2 && code >= 32 && code <= 255) keys.emplace_back(1, static_cast<char>(code));
  }
  return keys;
}

}  // namespace kobi::sdl
