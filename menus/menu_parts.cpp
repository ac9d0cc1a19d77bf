// The pieces the menu screens share: the cursor frame and the help lines.
#include "menus/menu_parts.h"

namespace kobi {

void ToggleFrame(Session& s, int top) {
  s.display().PutImage(220, 14 * s.MenuChoice + top, s.sprites.CursorSprite, PutMode::Xor);
}

void MoveFrame(Session& s, int item, int top) {
  ToggleFrame(s, top);
  s.MenuChoice = static_cast<int16_t>(item);
  ToggleFrame(s, top);
}

void WriteHelpLine(Display& d, const char* keys, const char* rest) {
  d.PrintText("                     Use ", Ending::None);
  d.SetTextColour(12);
  d.PrintText(keys, Ending::None);
  d.SetTextColour(6);
  d.PrintText(rest, Ending::Newline);
}

}  // namespace kobi
