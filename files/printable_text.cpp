// Text from outside shown with no byte a terminal would act on.
#include "files/printable_text.h"

#include <cstdint>

namespace kobi {

namespace {

// The length of the UTF-8 sequence that starts `text` when it is a whole
// one for a printing character (not one of the C1 controls); 0 otherwise.
size_t PrintingUtf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                        : 0;
  if (length == 0 || text.size() < length) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    size_t length = c >= 0x20 && c < 0x7F ? 1 : PrintingUtf8Length(text);
    if (length > 0) {
      shown.append(text.substr(0, length));
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      length = 1;
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace kobi
