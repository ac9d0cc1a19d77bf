// The game's key texts: one character for an ordinary key, a zero and the
// PC scan code for an extended key.
#include "platform/key_table.h"

namespace kobi {

namespace {

struct KeyCodeMapping {
  NamedKey key;
  bool extended;  // a zero and the scan code, else the character code
  int code;
};

// Keys that type nothing but have a character code of their own, and the
// extended keys.
constexpr KeyCodeMapping kKeyCodes[] = {
    {NamedKey::Enter, false, 13},    {NamedKey::Escape, false, 27}, {NamedKey::Tab, false, 9},
    {NamedKey::Backspace, false, 8}, {NamedKey::Up, true, 72},      {NamedKey::Down, true, 80},
    {NamedKey::Left, true, 75},      {NamedKey::Right, true, 77},   {NamedKey::Home, true, 71},
    {NamedKey::End, true, 79},       {NamedKey::PageUp, true, 73},  {NamedKey::PageDown, true, 81},
    {NamedKey::Insert, true, 82},    {NamedKey::Delete, true, 83},  {NamedKey::F1, true, 59},
    {NamedKey::F2, true, 60},        {NamedKey::F3, true, 61},      {NamedKey::F4, true, 62},
    {NamedKey::F5, true, 63},        {NamedKey::F6, true, 64},      {NamedKey::F7, true, 65},
    {NamedKey::F8, true, 66},        {NamedKey::F9, true, 67},      {NamedKey::F10, true, 68},
    {NamedKey::F11, true, 133},      {NamedKey::F12, true, 134},
};

struct KeypadMapping {
  KeypadKey key;
  int scan_code;
};

// The keypad's second meanings, while Num Lock is off. With Num Lock on
// these keys type their digit or point, which arrives as text. A backend's
// idea of Num Lock can be wrong (it may miss a change made while another
// window had the keyboard), so a typed digit still wins over the arrow.
constexpr KeypadMapping kKeypad[] = {
    {KeypadKey::K8, 72}, {KeypadKey::K2, 80},    {KeypadKey::K4, 75}, {KeypadKey::K6, 77},
    {KeypadKey::K7, 71}, {KeypadKey::K1, 79},    {KeypadKey::K9, 73}, {KeypadKey::K3, 81},
    {KeypadKey::K0, 82}, {KeypadKey::Point, 83},
};

constexpr int kShiftTabScanCode = 15;

std::string ExtendedKey(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

KeyDown Key(std::string text) { return {KeyAction::Key, std::move(text), true}; }

}  // namespace

KeyDown ClassifyKey(const KeyPress& press) {
  if (press.alt && press.named == NamedKey::Enter) return {KeyAction::ToggleFullscreen, "", true};
  // Most desktops take Print Screen for their own screenshots; F12 they
  // leave alone, and the game has no use for it.
  if (press.named == NamedKey::PrintScreen || press.named == NamedKey::F12) return {KeyAction::Screenshot, "", true};

  for (const KeypadMapping& key : kKeypad) {
    if (key.key != press.keypad || press.keypad == KeypadKey::None) continue;
    if (press.num_lock) return {};
    return {KeyAction::Key, ExtendedKey(key.scan_code), false, true};
  }
  // Shift+Tab is an extended key of its own on the PC, which the game
  // does nothing with; Tab alone is its mark key.
  if (press.named == NamedKey::Tab && press.shift) return Key(ExtendedKey(kShiftTabScanCode));
  for (const KeyCodeMapping& key : kKeyCodes) {
    if (key.key != press.named) continue;
    return Key(key.extended ? ExtendedKey(key.code) : std::string(1, static_cast<char>(key.code)));
  }
  // Ctrl with Alt may be AltGr, which types characters of its own.
  const bool control_key = press.ctrl && !press.alt;
  if (control_key && press.letter >= 'a' && press.letter <= 'z') {
    return Key(std::string(1, static_cast<char>(press.letter - 'a' + 1)));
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

}  // namespace kobi
