// Numbers written as digits without printf: a run's hexadecimal words and
// the dates and times in the files' lines and names. printf would bring its
// whole formatting core, floating point included, into the web page's module.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace kobi {

// The sixteen lower-case hexadecimal digits of `value`, as "%016llx".
inline std::string HexWord(uint64_t value) {
  char digits[16];
  const auto length = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value, 16).ptr - digits);
  return std::string(sizeof digits - length, '0').append(digits, length);
}

// `value` in decimal, zeros put after its sign up to `width` characters in
// all, as "%0*lld".
inline std::string ZeroPadded(long long value, int width) {
  char digits[24];
  std::string text(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  const size_t sign = value < 0 ? 1 : 0;
  if (static_cast<int>(text.size()) < width) text.insert(sign, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

}  // namespace kobi
