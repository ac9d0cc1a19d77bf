// How SDL's key presses and typed text become the game's key texts: SDL
// names the key, the shared key table (platform/key_table.h) gives its meaning.
#include <SDL.h>

#include "platform/key_table.h"
#include "sdl/sdl_platform.h"

namespace kobi::sdl {

namespace {

// Translates an SDL key press into the KeyPress that the shared ClassifyKey judges. Two constant
// tables pair SDL's codes with the game's names, and NameOf searches either one. ClassifyKeyDown
// fills in the name, keypad key, letter and modifiers independently, and leaves the decision
// between them to ClassifyKey. No state is kept from one press to the next.
template <typename Code, typename Name>
struct Naming {
  Code code;
  Name name;
};

// SDL's names of the keys that the shared key table knows.
constexpr Naming<SDL_Keycode, NamedKey> kNamedKeys[] = {
    {SDLK_RETURN, NamedKey::Enter},
    {SDLK_RETURN2, NamedKey::Enter},
    {SDLK_KP_ENTER, NamedKey::Enter},
    {SDLK_ESCAPE, NamedKey::Escape},
    {SDLK_TAB, NamedKey::Tab},
    {SDLK_BACKSPACE, NamedKey::Backspace},
    {SDLK_UP, NamedKey::Up},
    {SDLK_DOWN, NamedKey::Down},
    {SDLK_LEFT, NamedKey::Left},
    {SDLK_RIGHT, NamedKey::Right},
    {SDLK_HOME, NamedKey::Home},
    {SDLK_END, NamedKey::End},
    {SDLK_PAGEUP, NamedKey::PageUp},
    {SDLK_PAGEDOWN, NamedKey::PageDown},
    {SDLK_INSERT, NamedKey::Insert},
    {SDLK_DELETE, NamedKey::Delete},
    {SDLK_F1, NamedKey::F1},
    {SDLK_F2, NamedKey::F2},
    {SDLK_F3, NamedKey::F3},
    {SDLK_F4, NamedKey::F4},
    {SDLK_F5, NamedKey::F5},
    {SDLK_F6, NamedKey::F6},
    {SDLK_F7, NamedKey::F7},
    {SDLK_F8, NamedKey::F8},
    {SDLK_F9, NamedKey::F9},
    {SDLK_F10, NamedKey::F10},
    {SDLK_F11, NamedKey::F11},
    {SDLK_F12, NamedKey::F12},
    {SDLK_PRINTSCREEN, NamedKey::PrintScreen},
};

// Matched by scancode, the key's physical place, which stays the same whatever Num Lock or the
// layout makes of it. Keypad Enter is not here: it counts as a plain Enter in the table above.
constexpr Naming<SDL_Scancode, KeypadKey> kKeypadKeys[] = {
    {SDL_SCANCODE_KP_0, KeypadKey::K0},         {SDL_SCANCODE_KP_1, KeypadKey::K1},
    {SDL_SCANCODE_KP_2, KeypadKey::K2},         {SDL_SCANCODE_KP_3, KeypadKey::K3},
    {SDL_SCANCODE_KP_4, KeypadKey::K4},         {SDL_SCANCODE_KP_5, KeypadKey::K5},
    {SDL_SCANCODE_KP_6, KeypadKey::K6},         {SDL_SCANCODE_KP_7, KeypadKey::K7},
    {SDL_SCANCODE_KP_8, KeypadKey::K8},         {SDL_SCANCODE_KP_9, KeypadKey::K9},
    {SDL_SCANCODE_KP_PERIOD, KeypadKey::Point},
};

// A linear search that gives Name::None for a code not in the table, so each enum used here needs
// a None.
template <typename Code, typename Name, size_t N>
Name NameOf(const Naming<Code, Name> (&table)[N], Code code) {
  for (const auto& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return Name::None;
}

}  // namespace

KeyDown ClassifyKeyDown(int32_t keycode, int scancode, uint16_t modifiers) {
  KeyPress press;
  press.named = NameOf(kNamedKeys, static_cast<SDL_Keycode>(keycode));
  press.keypad = NameOf(kKeypadKeys, static_cast<SDL_Scancode>(scancode));
  // SDL's letter keycodes run in sequence and ignore Shift, so the letter is lower-case even when
  // Shift is held: SDLK_c is SDLK_a + 2 and gives 'c'.
  if (keycode >= SDLK_a && keycode <= SDLK_z) press.letter = static_cast<char>('a' + (keycode - SDLK_a));
  // The Alt, Ctrl and Shift masks each cover the left and right key, so either one sets the flag.
  press.alt = (modifiers & KMOD_ALT) != 0;
  press.ctrl = (modifiers & KMOD_CTRL) != 0;
  press.shift = (modifiers & KMOD_SHIFT) != 0;
  // This is the lock's state, not whether the Num Lock key is held down.
  press.num_lock = (modifiers & KMOD_NUM) != 0;
  return ClassifyKey(press);
}

}  // namespace kobi::sdl
