// The keyboard as the game reads it: one key at a time from the pending keys.
#include "devices/keyboard.h"

namespace kobi {

int KeyCode(const std::string& key_text) {
  const char code = key_text.size() >= 2 ? key_text[1] : key_text[0];
  return static_cast<unsigned char>(code);
}

std::string TakeKeyText(Machine& machine) {
  machine.CheckQuit();
  std::string text = machine.platform().TakeKeyText();
  if (!text.empty()) machine.KeyTaken();
  return text;
}

std::optional<int> PollKey(Machine& machine) {
  std::string text = TakeKeyText(machine);
  if (text.empty()) {
    machine.Idle();
    return std::nullopt;
  }
  return KeyCode(text);
}

void DiscardKeys(Machine& machine) {
  while (!TakeKeyText(machine).empty()) {
  }
  // A click the game did not look for goes with the keys; a button still
  // held is still seen.
  machine.platform().ForgetButtonPresses();
}

int GetKey(Machine& machine) {
  DiscardKeys(machine);
  while (true)
    if (auto code = PollKey(machine)) return *code;
}

}  // namespace kobi
