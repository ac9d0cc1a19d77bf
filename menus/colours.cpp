// The colours screen: each role's colour chosen with the arrows.
#include <array>
#include <utility>

#include "devices/keyboard.h"
#include "menus/menu_parts.h"
#include "menus/menus.h"

namespace kobi {

namespace {

// Lets the player recolour the fifteen palette roles by keyboard and see the effect on a block of
// sample sprites. Draw lays out the text and samples a single time; after that EditColours only
// moves the cursor frame or changes a palette entry. MenuChoice holds the framed role, counted
// from 0, and doubles as the index into the settings' palette table and the display's palette.
constexpr int kRoles = 15;
constexpr int kFrameTop = 55;

// Indexed by role. The space that ends label 3 makes it 16 characters, as long as label 2, so the
// two halves of the mouse notice in Draw line up.
constexpr std::array<const char*, kRoles> kRoleLabels = {
    "0  BACKGROUND",           "1  BUTTON",        "2  BUTTON BORDER", "3  SYMBOL 1,4,7 ", "4  SYMBOL 2,5,8",
    "5  SYMBOL ? X",           "6  TEXT",          "7  SYMBOL 3,6",    "8  CURSOR",        "9  HILITE BUTTON",
    "A  HILITE BUTTON BORDER", "B  CHEESE BORDER", "C  CHEESE",        "D  FLAG",          "E  CAT FACE"};

void DrawSampleBlock(Session& s) {
  Display& d = s.display();
  const SpriteSet& sp = s.sprites;
  auto cell = [&](int i, int j, const SpriteBuffer& sprite, bool framed) {
    d.PutImage(16 * i, 16 * j, sprite, PutMode::Pset);
    if (framed) d.PutImage(16 * i, 16 * j, sp.CursorSprite, PutMode::Xor);
  };
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 8; ++j) cell(i, j, sp.ButtonSprite, false);
  // Every sprite plain on the left, and under the cursor frame on the right.
  for (auto [column, framed] : {std::pair{1, false}, std::pair{8, true}}) {
    cell(column, 1, sp.FlagSprite, framed);
    for (int j = 2; j <= 8; ++j) cell(column, j, sp.DigitSprite[j - 1], framed);
  }
  // Rows 6 and 7 of these columns are skipped and keep the plain buttons laid down first.
  for (auto [column, framed] : {std::pair{2, false}, std::pair{7, true}}) {
    cell(column, 1, sp.DigitSprite[8], framed);
    cell(column, 2, sp.CatSprite, framed);
    cell(column, 3, sp.WrongMarkSprite, framed);
    cell(column, 4, sp.QuerySprite, framed);
    cell(column, 5, sp.ButtonSprite, framed);
    cell(column, 8, sp.CheeseSprite, framed);
  }
}

void Draw(Session& s) {
  Display& d = s.display();
  d.ClearScreen();
  d.PrintText("", Ending::Newline);
  WriteHelpLine(d, "UP/DOWN", " to select palette");
  WriteHelpLine(d, "LEFT/RIGHT", " to change color");
  d.PrintText("", Ending::Newline);
  for (int role = 0; role < kRoles; ++role) {
    d.PrintText("", Ending::NextZone);
    d.PrintText("", Ending::NextZone);
    d.PrintText(kRoleLabels[role], Ending::None);
    if (role == 2 || role == 3) {
      d.SetTextColour(12);
      d.PrintText(role == 2 ? "      Mouse is not available" : "           for this menu", Ending::None);
      d.SetTextColour(6);
    }
    d.PrintText("", Ending::Newline);
  }
  d.SetTextColour(4);
  d.PrintText("", Ending::NextZone);
  d.PrintText("", Ending::NextZone);
  d.PrintText("                 Press any other key to quit this screen", Ending::Newline);
  d.PrintText("", Ending::Newline);
  d.SetTextColour(5);
  d.PrintText("", Ending::NextZone);
  d.PrintText("", Ending::NextZone);
  d.PrintText("      ESCape to Quit", Ending::Newline);
  d.SetTextColour(6);
  // Comes after the text because the help lines start with 21 spaces, which reach x = 167 and
  // would blank part of a block that begins at x = 16.
  DrawSampleBlock(s);
}

}  // namespace

// MenuChoice is not set on entry, so a 6 (kColours) still there from the main menu frames role 6,
// TEXT, first.
Next EditColours(Session& s) {
  Display& d = s.display();
  Draw(s);
  ToggleFrame(s, kFrameTop);
  auto& table = s.settings.PaletteTable;
  while (true) {
    const int code = GetKey(s.machine);
    const int role = s.MenuChoice;
    switch (code) {
      case kKeyUp:
        MoveFrame(s, role == 0 ? kRoles - 1 : role - 1, kFrameTop);
        break;
      case kKeyDown:
        MoveFrame(s, role == kRoles - 1 ? 0 : role + 1, kFrameTop);
        break;
      case kKeyLeft:
        // Colours run from 0 to 63 and wrap: Left on 0 gives 63, Right on 63 gives 0. The value
        // goes straight into the settings, so leaving the screen does not undo it.
        table[role] = static_cast<int16_t>(table[role] == 0 ? 63 : table[role] - 1);
        d.SetPaletteEntry(role, table[role]);
        break;
      case kKeyRight:
        table[role] = static_cast<int16_t>(table[role] == 63 ? 0 : table[role] + 1);
        d.SetPaletteEntry(role, table[role]);
        break;
      case kKeyEsc:
        return Next::Exit;
      default:
        s.MenuChoice = MenuRow::kColours;  // the menu comes back framing this screen's row
        return Next::Menu;
    }
  }
}

}  // namespace kobi
