// The whole state of one run of the game, owned by the entry point and
// passed by reference to every screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "devices/machine.h"
#include "devices/sound.h"
#include "display/sprites.h"
#include "game/board.h"
#include "game/random.h"
#include "settings/settings.h"

namespace kobi {

// The main menu's rows, top to bottom. The first four are also the rows of
// the difficulty table that a game from them plays.
namespace MenuRow {
inline constexpr int16_t kEasy = 1;
inline constexpr int16_t kMedium = 2;
inline constexpr int16_t kHard = 3;
inline constexpr int16_t kCustom = 4;
inline constexpr int16_t kLowScores = 5;
inline constexpr int16_t kColours = 6;
inline constexpr int16_t kSound = 7;
inline constexpr int16_t kQuit = 8;
}  // namespace MenuRow

// The custom game screen's rows.
namespace CustomRow {
inline constexpr int16_t kWidth = 1;
inline constexpr int16_t kHeight = 2;
inline constexpr int16_t kCats = 3;
}  // namespace CustomRow

// The name entry of a best time while it reads a line: where the line
// begins on the screen and what is typed so far. Speech and the web page's
// on-screen keyboard follow it.
struct NameEntry {
  bool typing = false;
  int row = 0;
  int column = 0;
  std::string line;
};

struct Session {
  Session(Machine& m, std::filesystem::path dir) : machine(m), files(std::move(dir)) {}

  Display& display() { return machine.display(); }

  Machine& machine;
  std::filesystem::path files;  // where the settings and picture files are
  SettingsRecord settings;
  Board board;
  SpriteSet sprites;
  // The row framed on the screen that shows: a MenuRow on the main menu
  // (and the game's difficulty row while it plays), a CustomRow on the
  // custom game screen, a palette role 0..14 on the colours screen.
  int16_t MenuChoice = MenuRow::kEasy;
  Random random;
  Speaker speaker;
  NameEntry name_entry;
  // Told when a new best time has its name and kobi4.dat holds it.
  std::function<void()> best_time_kept;
};

// What a screen leads to.
enum class Next { Menu, Game, CustomGame, LowScores, Colours, Exit };

}  // namespace kobi
