// Keys as the game reads them: one code per key, ordinary keys by their
// character code and extended keys by their scan code, sharing one space.
#pragma once

#include <optional>
#include <string>

#include "devices/machine.h"

namespace kobi {

inline constexpr int kKeyUp = 72;
inline constexpr int kKeyDown = 80;
inline constexpr int kKeyLeft = 75;
inline constexpr int kKeyRight = 77;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeySmallR = 114;

// The code of a non-empty key text.
int KeyCode(const std::string& key_text);

// One key text from the buffer, "" when none; never waits.
std::string TakeKeyText(Machine& machine);
// Nothing, or the code of one key. An empty poll idles the machine until
// input or the next frame, so loops built on it do not burn the processor.
std::optional<int> PollKey(Machine& machine);
// Throws away every key already waiting.
void DiscardKeys(Machine& machine);
// Discards pending keys, then waits for a fresh key and gives its code.
int GetKey(Machine& machine);

}  // namespace kobi
