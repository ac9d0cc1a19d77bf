// The main menu: its items, the cursor and the choice.
#include <array>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "menus/menu_parts.h"
#include "menus/menus.h"

namespace kobi {

namespace {

// Shows the main menu and turns a key or a click into the next screen. MainMenu draws once, then
// loops: Up and Down move the frame, Left and Right do nothing, Escape exits, and other keys act
// on the framed row. A click first moves the frame and then passes for a space, so mouse and
// keyboard share one path. MenuChoice keeps the chosen row on return, which tells the game its
// difficulty.
constexpr int kFrameTop = 55;  // the frame reaches one pixel above the row

constexpr std::array<const char*, 6> kItemLabels = {
    "                            Easy Game ( 8 x 8 )",
    "                            Intermediate Game ( 16 x 16 )",
    "                            Hard Game ( 32 x 16 )",
    "                            Customized Game",
    "                            Show Low Scores",
    "                            Change Colors"};

// The blank that ends " ON " covers the second F when it is written over " OFF ".
const char* SoundLabel(int sound_on) { return sound_on == 1 ? " ON " : " OFF "; }

void Draw(Session& s) {
  Display& d = s.display();
  Machine& m = s.machine;
  // Clears whichever page is active on entry (the title leaves page 1 active); the second call
  // clears page 0 once it is both active and visible.
  d.ClearScreen();
  d.SetPages(0, 0);
  d.SetTextColour(6);
  d.ClearScreen();

  MouseSetShape(m, PointerShape());
  // Puts the pointer inside the framed row, so a click without moving picks that row: row 1 gives
  // y = 81, and (81 - 55) / 14 = 1.
  MouseMoveTo(m, 232, 14 * s.MenuChoice + 67);
  MouseSetPage(m, 0);

  // Also replaces the colour that the title screen kept changing in palette entry 11.
  d.ApplyPalette(s.settings.PaletteTable);

  d.PrintText("", Ending::Newline);
  d.PrintText("                            Let's Play KOBI!!", Ending::Newline);
  d.PrintText("", Ending::Newline);
  d.PrintText("", Ending::Newline);
  d.PrintText("                      What is your pleasure?", Ending::Newline);
  for (const char* label : kItemLabels) d.PrintText(label, Ending::Newline);
  d.PrintText("                            SOUND is", Ending::None);
  d.SetTextColour(12);
  d.PrintText(SoundLabel(s.settings.SoundOn), Ending::Newline);
  d.SetTextColour(5);
  d.PrintText("                            ESCape = QUIT", Ending::Newline);
  d.SetTextColour(6);
  d.PrintText("                      Use the UP/DOWN keys to select your choice", Ending::Newline);
  d.PrintText("                      Press any other key when you are ready.", Ending::Newline);

  d.DrawBox(219, 70, 460, 182);
  // Drawn once on a cleared screen, since a second XOR would erase it; MoveFrame relies on the
  // frame being there.
  ToggleFrame(s, kFrameTop);
}

// Waits for a key, or a click on an item (which selects it and counts as a space).
int WaitForChoice(Session& s) {
  while (true) {
    if (auto key = PollKey(s.machine)) return *key;
    MouseReading mouse = MouseRead(s.machine);
    if (mouse.buttons == 0 || mouse.x < 220 || mouse.x > 460 || mouse.y < 69 || mouse.y > 180) continue;
    MouseHide(s.machine);
    // The bounds above keep the row within 1 to 8: y = 69 to 82 gives 1, 83 gives 2, and 180 gives
    // 125 / 14 = 8.
    MoveFrame(s, (mouse.y - 55) / 14, kFrameTop);
    MouseShow(s.machine);
    return kKeySpace;
  }
}

void FlipSound(Session& s) {
  Display& d = s.display();
  // Without the wait, a button still held could be read as a new click and flip the sound again.
  WaitForButtonRelease(s.machine);
  s.settings.SoundOn = static_cast<int16_t>(1 - s.settings.SoundOn);
  // Column 37 follows the 28 spaces and "SOUND is" that Draw printed on row 12.
  d.Locate(12, 37);
  d.SetTextColour(12);
  d.PrintText(SoundLabel(s.settings.SoundOn), Ending::Newline);
  d.SetTextColour(6);
}

}  // namespace

Next MainMenu(Session& s) {
  Draw(s);
  while (true) {
    MouseShow(s.machine);
    // Drops keys typed while the last choice was carried out, so that they do not act on the menu.
    DiscardKeys(s.machine);
    const int code = WaitForChoice(s);
    MouseHide(s.machine);
    switch (code) {
      case kKeyUp:
        MoveFrame(s, s.MenuChoice == MenuRow::kEasy ? MenuRow::kQuit : s.MenuChoice - 1, kFrameTop);
        continue;
      case kKeyDown:
        MoveFrame(s, s.MenuChoice == MenuRow::kQuit ? MenuRow::kEasy : s.MenuChoice + 1, kFrameTop);
        continue;
      case kKeyLeft:
      case kKeyRight:
        continue;
      case kKeyEsc:
        return Next::Exit;
      default:
        break;
    }
    switch (s.MenuChoice) {
      case MenuRow::kEasy:
      case MenuRow::kMedium:
      case MenuRow::kHard:
        return Next::Game;
      case MenuRow::kCustom:
        return Next::CustomGame;
      case MenuRow::kLowScores:
        return Next::LowScores;
      case MenuRow::kColours:
        return Next::Colours;
      case MenuRow::kSound:
        FlipSound(s);
        continue;
      case MenuRow::kQuit:
      default:
        return Next::Exit;
    }
  }
}

}  // namespace kobi
