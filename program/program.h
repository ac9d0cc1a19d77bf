// One run of the game, from the title screen to the exit, on any platform:
// the flow that every front end's entry calls.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "game/session.h"
#include "platform/platform.h"
#include "platform/sleeping_hook.h"

namespace kobi {

// The exit status when the display went away (the settings were saved
// first if they had been read).
inline constexpr int kExitDisplayLost = 3;

// What a front end changes in the run; the defaults are the desktop's.
struct RunHooks {
  // Where the title's pictures are; empty: the data directory.
  std::filesystem::path pictures;
  // Whether only one copy of the game may use the data directory at a time.
  bool lock_directory = true;
  // Runs once the session exists, before the title screen begins.
  std::function<void(Session&)> starting;
  // Runs when another copy of the game holds the data directory, before
  // the run ends with its message: a copy that was refused writes nothing.
  std::function<void()> refused;
  // Runs when the title has ended, before the settings file is read (the
  // web page sleeps there until the browser's storage is read).
  SleepingHook after_title;
  // Runs instead of the title and the settings file when the run goes on
  // from a state kept at a menu (a replay that begins there): puts the
  // session as it was, and the run goes on with that menu.
  std::function<void(Session&)> resume;
  // Runs once the settings are read and the menus begin, and again with
  // nullptr when they have ended, before the last save.
  std::function<void(Session*)> playing;
  // Observers of the run, each told before every screen of the menus begins
  // (and with Next::Exit when they have ended): replays and speech follow
  // the game through these, without the game knowing.
  std::vector<std::function<void(Session&, Next)>> screen_observers;
  // Told when a new best time has its name and kobi4.dat holds it (its
  // replay is written then).
  std::vector<std::function<void(Session&)>> best_time_kept;
};

// The files a run reads and writes in its data directory `dir`: the
// settings file and the title's pictures.
std::vector<std::filesystem::path> GameFiles(const std::filesystem::path& dir);

// Runs the game with its files in `dir` and gives the exit status: 0, 1
// when something failed (the player was told what), kExitDisplayLost.
int RunGame(Platform& platform, const std::filesystem::path& dir, const RunHooks& hooks = {});

// The start-up before the first menu: the title screen, the settings file
// and the sprite set. Gives the exit status when the game ends there.
std::optional<int> StartUp(Session& session, const RunHooks& hooks = {});

// The part of StartUp after the title screen: the settings file and the
// sprite set.
std::optional<int> StartUpAfterTitle(Session& session);

// Runs one screen and gives the one that comes next.
Next RunScreen(Session& session, Next screen);

// What the player is told, before the reason, when the scores and settings
// could not be written; the page's storage says it with this text too.
inline constexpr std::string_view kSettingsNotSaved = "Your scores and settings could not be saved: ";

// Saves the settings file; when that fails, tells the player so and why,
// and gives false.
bool SaveSettingsOrTell(Session& session);

// Saves the settings and gives the program's exit status: 0, or 1 after
// telling the player that the save failed.
int SaveAndExit(Session& session);

}  // namespace kobi
