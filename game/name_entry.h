// The low scorer types a name: a line of input echoed on the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "devices/machine.h"
#include "game/session.h"

namespace kobi {

// The line as one text item: leading blanks dropped; a text that begins with
// a double quotation mark runs to the closing one and may hold commas.
// Nothing when the line holds more than one item (an unquoted comma).
std::optional<std::string> ParseNameItem(std::string_view line);

// Writes the prompt at the text cursor and reads a line ended by Enter,
// asking again after "Redo from start" while it is refused. `name` holds the
// name as typed so far at every moment, so a quit request keeps it, and
// `entry` says where the line is read and what it holds.
void ReadName(Machine& machine, std::string& name, NameEntry& entry);

}  // namespace kobi
