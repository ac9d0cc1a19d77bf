// Pieces the menu screens share: the cursor frame on the selected label and
// the help lines with their highlighted key names.
#pragma once

#include "game/session.h"

namespace kobi {

// The frame of the row selected in MenuChoice stands on its label's first
// character (column 29) at y = 14 x MenuChoice + top. Drawing it twice
// removes it.
void ToggleFrame(Session& session, int top);
// Selects `item`: the frame leaves the old row and is drawn on the new one.
void MoveFrame(Session& session, int item, int top);

// "                     Use " in the text colour, `keys` highlighted, then `rest`.
void WriteHelpLine(Display& display, const char* keys, const char* rest);

}  // namespace kobi
