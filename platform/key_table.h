// What a key press means to the game, whichever backend saw it: the keys
// that type no character (their character codes and PC scan codes), the
// keypad's second meanings, Ctrl with a letter, and the keys the backend
// keeps for itself (Alt+Enter, Print Screen). Each backend only names the
// key that was pressed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kobi {

enum class KeyAction { None, Key, ToggleFullscreen, Screenshot };

struct KeyDown {
  KeyAction action = KeyAction::None;
  std::string key_text;      // for KeyAction::Key
  bool blocks_text = false;  // text typed by this press would be a second key
  // A keypad key taken as an arrow (or Home, Ins, ...) because Num Lock
  // looked off: if the press types a digit after all, the digit is the key.
  bool yields_to_text = false;
};

// The keys that type nothing (or whose character code is not their text).
enum class NamedKey {
  None,
  Enter,
  Escape,
  Tab,
  Backspace,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  PrintScreen,
};

// The keypad's keys that have a second meaning without Num Lock.
enum class KeypadKey { None, K0, K1, K2, K3, K4, K5, K6, K7, K8, K9, Point };

struct KeyPress {
  NamedKey named = NamedKey::None;
  KeypadKey keypad = KeypadKey::None;
  char letter = 0;  // 'a'..'z' for a letter key, else 0
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool num_lock = false;
};

// Keys that type a character give KeyAction::None here: their key comes
// with the typed text.
KeyDown ClassifyKey(const KeyPress& press);

// The keys of typed UTF-8 text: one Latin-1 character each; characters
// outside 32..255 and broken sequences are left out.
std::vector<std::string> KeyTextsFromTypedText(std::string_view utf8);

}  // namespace kobi
