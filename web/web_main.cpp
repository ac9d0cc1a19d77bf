// KOBI in a web page. The title's pictures are built into the module as
// their pixels and written into /shipped at the start (web_pictures.h),
// beside the shipped kobi4.dat (web_files.h); the settings live in the
// browser's storage, read into /kobi while the title shows. The shipped
// kobi4.dat is copied in when the storage has none, as the desktop launcher
// does, and the settings are written back when the game ends and whenever
// the page is hidden or closed. One tab plays at a time; the game can be
// played again without a reload.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game/session.h"
#include "program/program.h"
#include "speech/spoken_run.h"
#include "web/web_files.h"
#include "web/web_pictures.h"
#include "web/web_platform.h"
#include "web/web_speech.h"
#include "web/web_screens.h"
#include "web/web_replays.h"
#include "replay/session_replays.h"

extern "C" {
// web_storage.js
void kobi_web_take_lock();
void kobi_web_release_lock();
void kobi_web_start_loading_storage(const char* path);
int kobi_web_wait_for_storage();
void kobi_web_tell_not_saved(const char* message);
int kobi_web_store_storage(char* reason, int reason_size);
// web_library.js
void kobi_web_wait_to_play_again();
}

namespace {

constexpr const char* kStorage = "/kobi";
constexpr const char* kShipped = "/shipped";

// Writes what the game saved into memory to the browser's storage; a
// failure is told as the desktop tells a failed save, and gives status 1.
// The files stay in memory for the next attempt.
int StoreSettings(kobi::Platform& platform, int status) {
  char reason[512] = {};
  if (kobi_web_store_storage(reason, sizeof reason) == 0) return status;
  platform.ShowError("KOBI", std::string(kobi::kSettingsNotSaved) + reason);
  return 1;
}

// One run of the game from its title, recorded into memory so that a new
// best time keeps its replay, and followed by the announcer.
int PlayOnce(kobi::WebPlatform& page, kobi::PageSpeech& speech) {
  kobi::SessionRecording recording(page, kStorage, KOBI_VERSION, std::nullopt);
  // The title is drawn from the shipped pictures while the browser's
  // storage loads; the settings are read from it when the title ends, and
  // saved whenever the page goes away: a closed tab gives the game no chance
  // to leave by itself. The lock on the storage is the tab's (web_storage.js).
  kobi::RunHooks hooks;
  hooks.pictures = kShipped;
  hooks.lock_directory = false;
  hooks.after_title = [&recording] {
    kobi_web_wait_for_storage();  // without the browser's storage the game still plays, from memory
    kobi::CopyMissingFiles(kShipped, kStorage);
    recording.ReadStartSettings();
  };
  recording.Observe(hooks);
  // The game saves into memory when the page is hidden; the page then
  // writes every file of the storage's folder, best times' replays too.
  hooks.playing = [&page](kobi::Session* session) {
    if (session == nullptr) {
      page.WatchForNameEntry(nullptr);
      page.WatchPlayArea(nullptr);
      return page.OnPageHidden(nullptr);
    }
    // The name entry says when it reads a name.
    page.WatchForNameEntry([session] { return session->name_entry.typing; });
    page.WatchPlayArea([session] { return kobi::PlayAreaShown(*session); });
    page.OnPageHidden([session] { kobi::SaveSettingsOrTell(*session); });
  };
  hooks.screen_observers.push_back([&page](kobi::Session&, kobi::Next next) {
    using Screen = kobi::WebPlatform::Screen;
    const bool keys = next == kobi::Next::Colours || next == kobi::Next::CustomGame;
    page.OnScreen(next == kobi::Next::Game ? Screen::Game : keys ? Screen::Keys : Screen::Other);
  });
  // The page looks for a new build of itself when the menu comes back.
  hooks.screen_observers.push_back([](kobi::Session&, kobi::Next next) { kobi::TellPageTheScreen(next); });
  kobi::SpokenRun spoken(recording.platform(), &speech, hooks);
  return StoreSettings(spoken.platform(), kobi::RunGame(spoken.platform(), kStorage, hooks));
}

}  // namespace

int main() {
  // Without them the title says which picture it lacks.
  if (auto failure = kobi::WriteShippedPictures(kShipped))
    std::fputs(("KOBI: the title's pictures were not written: " + *failure + "\n").c_str(), stderr);
  auto platform = kobi::CreateWebPlatform();
  kobi::WebPlatform& page = *platform;
  // The storage's own saves tell a failure with the game's words.
  kobi_web_tell_not_saved(std::string(kobi::kSettingsNotSaved).c_str());
  // The announcer always follows the game; the page's checkbox decides
  // whether its live region passes them on.
  kobi::PageSpeech speech;
  // A replay the player chose on the page plays first, instead of a game.
  if (auto status = kobi::PlayChosenReplay(page, kShipped, speech)) {
    page.ShowEnded(*status);
    kobi_web_wait_to_play_again();
    page.StartAgain();
  }
  for (;;) {
    kobi_web_take_lock();  // sleeps while another tab plays
    ::mkdir(kStorage, 0755);  // there already when the game is played again
    kobi_web_start_loading_storage(kStorage);
    const int status = PlayOnce(page, speech);
    kobi_web_release_lock();
    page.ShowEnded(status);
    kobi_web_wait_to_play_again();
    page.StartAgain();
  }
}

