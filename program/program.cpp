// The run of the game from the title to the way out, for every front end.
#include "program/program.h"

#include "devices/machine.h"
#include "display/display.h"
#include "display/sprites.h"
#include "menus/title.h"
#include "game/game.h"
#include "game/session.h"
#include "menus/menus.h"
#include "settings/directory_lock.h"
#include "settings/settings_file.h"

namespace kobi {

Next RunScreen(Session& session, Next screen) {
  switch (screen) {
    case Next::Menu:
      return MainMenu(session);
    case Next::Game:
      return PlayGame(session);
    case Next::CustomGame:
      return EditCustomGame(session);
    case Next::LowScores:
      return ShowLowScores(session);
    case Next::Colours:
      return EditColours(session);
    case Next::Exit:
      break;
  }
  return Next::Exit;
}

std::optional<int> StartUp(Session& session, const RunHooks& hooks) {
  Machine& machine = session.machine;
  Platform& platform = machine.platform();
  try {
    if (auto failure = ShowTitle(machine, hooks.pictures.empty() ? session.files : hooks.pictures)) {
      platform.ShowError("KOBI", *failure);
      return 1;
    }
  } catch (const QuitRequest&) {
    return 0;  // closed before the settings were read: there is nothing to save
  }
  if (hooks.after_title) hooks.after_title();
  return StartUpAfterTitle(session);
}

std::optional<int> StartUpAfterTitle(Session& session) {
  Platform& platform = session.machine.platform();
  if (auto failure = LoadSettings(session.settings, session.files / kSettingsFileName)) {
    platform.ShowError("KOBI", std::string(kSettingsFileName) + ": " + *failure);
    return 1;
  }
  BuildSprites(session.display(), session.sprites);
  session.MenuChoice = MenuRow::kEasy;
  return std::nullopt;
}

std::vector<std::filesystem::path> GameFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files = {dir / kSettingsFileName};
  for (const char* picture : kTitlePictureNames) files.push_back(dir / picture);
  return files;
}

bool SaveSettingsOrTell(Session& session) {
  if (auto reason = SaveSettings(session.settings, session.files / kSettingsFileName)) {
    session.machine.platform().ShowError("KOBI", std::string(kSettingsNotSaved) + *reason);
    return false;
  }
  return true;
}

int SaveAndExit(Session& session) { return SaveSettingsOrTell(session) ? 0 : 1; }

int RunGame(Platform& platform, const std::filesystem::path& dir, const RunHooks& hooks) {
  DirectoryLock lock;
  if (hooks.lock_directory) {
    if (auto running = DirectoryLock::Take(dir, lock)) {
      if (hooks.refused) hooks.refused();
      platform.ShowError("KOBI", *running);
      return 1;
    }
  }
  Display display;
  Machine machine(platform, display);
  Session session(machine, dir);
  platform.OnDisplayLost([&platform] {
    platform.ShowError("KOBI", "The display was lost before the settings were read; nothing was written.");
    return kExitDisplayLost;
  });
  if (!hooks.best_time_kept.empty())
    session.best_time_kept = [&hooks, &session] {
      for (const auto& told : hooks.best_time_kept) told(session);
    };
  if (hooks.starting) hooks.starting(session);
  if (hooks.resume)
    hooks.resume(session);
  else if (auto status = StartUp(session, hooks))
    return *status;
  // From here on the settings in memory are the player's: a lost display
  // ends the game as Esc does, with its own status.
  platform.OnDisplayLost([&platform, &session] {
    if (SaveAndExit(session) == 0)
      platform.ShowError("KOBI", "The display was lost; your scores and settings were saved.");
    else
      platform.ShowError("KOBI", "The display was lost.");
    return kExitDisplayLost;
  });

  // Every screen says what comes next; the window's close button or a
  // signal abandons whatever runs and leaves as Esc does.
  if (hooks.playing) hooks.playing(&session);
  try {
    for (Next next = Next::Menu; next != Next::Exit;) {
      for (const auto& observer : hooks.screen_observers) observer(session, next);
      next = RunScreen(session, next);
    }
  } catch (const QuitRequest&) {
  }
  for (const auto& observer : hooks.screen_observers) observer(session, Next::Exit);
  if (hooks.playing) hooks.playing(nullptr);
  // Saving is done before any message about it, which would show in the window.
  platform.OnDisplayLost([] { return 1; });
  return SaveAndExit(session);
}

}  // namespace kobi
