// The low scores screen, and the reset of the scores.
#include <array>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "menus/menus.h"

namespace kobi {

namespace {

// Shows three scores with their names, then takes one key or click: Escape exits, the R resets,
// anything else returns to the menu. A click is first turned into a key code, so both inputs share
// the tests at the end. A reset overwrites the scores in the settings and leaves at once, without
// drawing the emptied list.
constexpr std::array<const char*, 3> kScoreLabels = {
    "             EASY  GAME = ", "            MEDIUM GAME = ", "              HARD GAME = "};

// The inner of the two frames around the R.
bool InResetArea(const MouseReading& mouse) {
  // The edges count as inside and match the inner box in Draw; a click between the two frames is
  // outside and just returns to the menu.
  return mouse.x >= 170 && mouse.x <= 190 && mouse.y >= 165 && mouse.y <= 185;
}

void Draw(Session& s) {
  Display& d = s.display();
  d.ClearScreen();
  for (int row = 1; row <= 3; ++row) d.PrintText("", Ending::Newline);
  d.PrintText("               LOW SCORES", Ending::Newline);
  for (int n = 0; n < 3; ++n) {
    d.PrintText("", Ending::Newline);
    d.PrintText(kScoreLabels[n], Ending::NextZone);
    d.PrintNumber(s.settings.LowScore[n], Ending::NextZone);
    d.PrintText(s.settings.LowName[n], Ending::Newline);
  }
  d.PrintText("", Ending::Newline);
  d.PrintText("", Ending::Newline);
  d.PrintText("          Press the   R   to reset scores.", Ending::Newline);
  d.PrintText("", Ending::Newline);
  d.PrintText("          Press any other key to return to menu", Ending::Newline);
  d.PrintText("", Ending::Newline);
  d.SetTextColour(5);
  d.PrintText("          ESCape to Quit", Ending::Newline);
  d.SetTextColour(6);
  d.DrawBox(170, 165, 190, 185, 12);
  d.DrawBox(168, 163, 192, 187, 12);
}

}  // namespace

Next ShowLowScores(Session& s) {
  // The click that chose this screen must be over, or the loop would read it as the answer and
  // leave at once.
  WaitForButtonRelease(s.machine);
  Draw(s);
  MouseShow(s.machine);
  DiscardKeys(s.machine);
  int code = 0;
  while (true) {
    if (auto key = PollKey(s.machine)) {
      code = *key;
      break;
    }
    MouseReading mouse = MouseRead(s.machine);
    if (mouse.buttons == 0) continue;
    code = InResetArea(mouse) ? kKeySmallR : 0;
    break;
  }
  MouseHide(s.machine);
  if (code == kKeyEsc) return Next::Exit;
  if (code == kKeySmallR) {
    s.settings.LowScore.fill(kNoScore);
    s.settings.LowName.fill(" ");
  }
  return Next::Menu;
}

}  // namespace kobi
