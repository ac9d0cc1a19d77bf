// What follows a won or lost game: the tune, the board shown, the best time.
#include <array>
#include <string>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "game/game.h"
#include "game/name_entry.h"
#include "settings/settings_file.h"

namespace kobi {

namespace {

// The game picks from these by number, so the array size must agree with the 9 in MessageNumber.
// The trailing blanks pad the texts so that a short one also covers its stretch of the row.
constexpr std::array<const char*, 9> WinnerMessages = {
    " A Winner!   Just Dumb Luck.                ", " Were you born Lucky?                       ",
    " Don't you ever lose?                       ", " A Winner!   Take your luck away.           ",
    " A Winner!   So you are good for something! ", " Another Winner!  Geez!                     ",
    " A Winner!   Who cares!                     ", " Again a Winner!                            ",
    " A Winner every time!                       "};

constexpr std::array<const char*, 9> LoserMessages = {
    " Loser!!  Loser!!  Loser!!                  ", " Another Loser!!                            ",
    " Lost Again!!  Sheesh!!                     ", " You can't win for losing!!                 ",
    " Gad!!  What a loser you are!!              ", " So Sorry, You have lost!                   ",
    " Lucky in love, unlucky at KOBI!!           ", " All the world hates a Loser!!              ",
    " You're a loser!!  Oh yes you are!!         "};

constexpr const char* kPressAnyKey = " Press any key to continue                  ";
constexpr const char* kCongratulations = " Congratulations!!  You are the low scorer. ";

int MessageNumber(Session& s) { return static_cast<int>(9 * s.random.Next()) + 1; }

void PressAnyKey(Display& d) {
  d.Locate(22, 22);
  d.PrintText(kPressAnyKey, Ending::Newline);
}

}  // namespace

Next LoseGame(Session& s) {
  Board& b = s.board;
  Display& d = s.display();
  for (int x = 1; x <= b.BoardWidth; ++x)
    for (int y = 1; y <= b.BoardHeight; ++y) {
      // The order of these two tests matters. A flagged cat is first drawn as a wrong mark and
      // then painted over by the cat, so only flags on cells without a cat keep the wrong mark.
      if (b.CellState[x][y] == Flag) PutCellSprite(s, x, y, s.sprites.WrongMarkSprite, PutMode::Pset);
      if (b.CellContent[x][y] == CatCode) PutCellSprite(s, x, y, s.sprites.CatSprite, PutMode::Pset);
    }
  PlayEffect(s.machine, s.speaker, s.settings.SoundOn, kEffectLoss);
  d.Locate(21, 22);
  const int n = MessageNumber(s);
  d.SetTextColour(12);
  d.PrintText(LoserMessages[n - 1], Ending::Newline);
  PressAnyKey(d);
  return WaitToContinue(s);
}

Next WinGame(Session& s) {
  Board& b = s.board;
  Display& d = s.display();
  b.StartTime = ElapsedTime(s);
  const int32_t score = b.StartTime;
  PlayEffect(s.machine, s.speaker, s.settings.SoundOn, kEffectWin);
  d.SetTextColour(12);
  // Only the three fixed difficulties keep a low score, and only a strictly
  // lower time counts. A time beyond what the record holds is never lower.
  if (s.MenuChoice >= 1 && s.MenuChoice <= 3 && s.settings.LowScore[s.MenuChoice - 1] > score) {
    s.settings.LowScore[s.MenuChoice - 1] = static_cast<int16_t>(score);
    d.Locate(19, 22);
    d.PrintText(kCongratulations, Ending::Newline);
    d.Locate(20, 22);
    ReadName(s.machine, s.settings.LowName[s.MenuChoice - 1], s.name_entry);
    // The new best time is kept at once, not only when the game ends: a
    // game killed or crashed later keeps it. Should this save fail, the
    // one at the end tries again and tells the player.
    SaveSettings(s.settings, s.files / kSettingsFileName);
    if (s.best_time_kept) s.best_time_kept();
  }
  const int n = MessageNumber(s);
  d.Locate(21, 22);
  d.PrintText(WinnerMessages[n - 1], Ending::Newline);
  PressAnyKey(d);
  return WaitToContinue(s);
}

// Keys still queued from play are dropped first, so that they cannot dismiss the closing screen
// before it is seen.
Next WaitToContinue(Session& s) {
  DiscardKeys(s.machine);
  while (true) {
    const std::string key = TakeKeyText(s.machine);
    // An extended key arrives as two characters, so the size test keeps its parts from being taken
    // for Esc. Every key but Esc leads to the menu.
    if (!key.empty()) return key.size() == 1 && key[0] == kKeyEsc ? Next::Exit : Next::Menu;
    if (MouseRead(s.machine).buttons != 0) return Next::Menu;
    s.machine.Idle();
  }
}

}  // namespace kobi
