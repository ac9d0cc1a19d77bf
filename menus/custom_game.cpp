// The custom game screen: width, height and cats chosen with the arrows.
#include <algorithm>
#include <array>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "menus/menu_parts.h"
#include "menus/menus.h"

namespace kobi {

namespace {

// Lets the player set the width, height and cat count of a custom board, then leads to that game.
// EditCustomGame rewrites the numbers on every pass while it polls keyboard and mouse, and
// ChangeValue edits the settings' Custom record in place, so the next pass shows the result.
// MenuChoice serves as a CustomRow here and becomes a MenuRow again before the game starts.
constexpr int kFrameTop = 69;  // the frame reaches one pixel above the row

void Draw(Session& s) {
  Display& d = s.display();
  d.ClearScreen();
  d.PrintText("", Ending::Newline);
  WriteHelpLine(d, "UP/DOWN", " to select parameter");
  WriteHelpLine(d, "LEFT/RIGHT", " to change value");
  // These blanks put the labels on text rows 7 to 9, where WriteValues and kFrameTop expect them:
  // row 7 starts at y = 84 and its frame at 14 x 1 + 69 = 83.
  for (int row = 4; row <= 6; ++row) d.PrintText("", Ending::Newline);
  for (const char* label : {"1  Width", "2  Height", "3  No. of Cats"}) {
    d.PrintText("", Ending::NextZone);
    d.PrintText("", Ending::NextZone);
    d.PrintText(label, Ending::Newline);
  }
  d.PrintText("", Ending::Newline);
  d.PrintText("", Ending::Newline);
  d.SetTextColour(4);
  d.PrintText("", Ending::Newline);
  d.PrintText("                Press any other key or click the mouse", Ending::Newline);
  d.PrintText("                        when you are ready", Ending::Newline);
  d.Locate(22, 30);
  d.SetTextColour(5);
  d.PrintText("ESCape to quit", Ending::Newline);
  d.SetTextColour(6);
}

void WriteValues(Session& s) {
  Display& d = s.display();
  const Difficulty& custom = s.settings.Custom;
  const std::array<int, 3> values = {custom.width, custom.height, custom.cats};
  for (int p = 0; p < 3; ++p) {
    d.Locate(7 + p, 50);
    d.PrintNumber(values[p], Ending::None);
    // Wipes digits left over when a number gets shorter, as when 64 wraps to 1.
    d.PrintText("   ", Ending::None);
  }
}

// Left (-1) or Right (+1) on the selected parameter, wrapping at 1 and at
// the largest value; the largest cat count is width x height as they stand.
void ChangeValue(Session& s, int step) {
  Difficulty& custom = s.settings.Custom;
  // Capped because the count is stored in an int16_t.
  const int largest_cats = std::min(custom.width * custom.height, 32767);
  const int16_t row = s.MenuChoice;
  int16_t* value = row == CustomRow::kWidth ? &custom.width : row == CustomRow::kHeight ? &custom.height : &custom.cats;
  const int largest = row == CustomRow::kWidth ? kMaxBoardWidth : row == CustomRow::kHeight ? kMaxBoardHeight : largest_cats;
  // On an 8 x 8 board the cat limit is 64: Right on 64 gives 65, which becomes 1, and Left on 1
  // gives 0, which becomes 64.
  int next = *value + step;
  if (step < 0 && next < 1) next = largest;
  if (step > 0 && next > largest) next = 1;
  *value = static_cast<int16_t>(next);
}

}  // namespace

Next EditCustomGame(Session& s) {
  // The click that chose this screen may still be held; without the wait it could count as "ready"
  // and start the game at once.
  WaitForButtonRelease(s.machine);
  Draw(s);
  s.MenuChoice = CustomRow::kWidth;
  ToggleFrame(s, kFrameTop);
  DiscardKeys(s.machine);
  while (true) {
    int code = 0;
    while (true) {
      WriteValues(s);
      MouseShow(s.machine);
      if (auto key = PollKey(s.machine)) {
        code = *key;
        break;
      }
      if (MouseRead(s.machine).buttons != 0) {
        // A click stands in as Tab, which has no case below, so it takes the default branch and
        // starts the game.
        code = kKeyTab;
        break;
      }
    }
    MouseHide(s.machine);
    switch (code) {
      case kKeyUp:
        MoveFrame(s, s.MenuChoice == CustomRow::kWidth ? CustomRow::kCats : s.MenuChoice - 1, kFrameTop);
        break;
      case kKeyDown:
        MoveFrame(s, s.MenuChoice == CustomRow::kCats ? CustomRow::kWidth : s.MenuChoice + 1, kFrameTop);
        break;
      case kKeyLeft:
        ChangeValue(s, -1);
        break;
      case kKeyRight:
        ChangeValue(s, 1);
        break;
      case kKeyEsc:
        return Next::Exit;
      default:
        s.MenuChoice = MenuRow::kCustom;  // the game plays the custom row
        return Next::Game;
    }
  }
}

}  // namespace kobi
