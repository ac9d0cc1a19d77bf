// Text from outside (a typed option, a file's contents) as it may be put
// on a terminal or in a message.
#pragma once

#include <string>
#include <string_view>

namespace kobi {

// A byte that does not print (an escape sequence, say) becomes \xNN;
// printing ASCII and well-formed printing UTF-8 stay as they are.
std::string Printable(std::string_view text);

}  // namespace kobi
