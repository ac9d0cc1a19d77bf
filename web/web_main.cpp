// KOBI in a web page. The title's pictures are built into the module at
// /shipped; the settings live in the browser's storage, mounted at /kobi,
// which loads while the title shows. The shipped kobi4.dat is copied in when
// the storage has none, as the desktop launcher does, and the settings are
// written back when the game ends and whenever the page is hidden or closed.
#include <filesystem>

#include "game/session.h"
#include "program/program.h"
#include "web/web_platform.h"
#include "web/web_replays.h"
#include "replay/session_replays.h"
#include "settings/settings_file.h"

extern "C" {
// web_library.js
void kobi_web_start_loading_storage(const char* path);
int kobi_web_wait_for_storage();
void kobi_web_copy_missing_files(const char* from, const char* to);
void kobi_web_store_file(const char* path);
int kobi_web_store_storage();
}

namespace {

constexpr const char* kStorage = "/kobi";
constexpr const char* kShipped = "/shipped";

}  // namespace

int main() {
  kobi_web_start_loading_storage(kStorage);
  auto platform = kobi::CreateWebPlatform();
  // A replay the player chose on the page plays instead of a game.
  if (auto status = kobi::PlayChosenReplay(*platform, kShipped)) {
    platform->ShowEnded(*status);
    return *status;
  }
  // Recorded into memory, so that a new best time keeps its replay.
  kobi::SessionRecording recording(*platform, kStorage, KOBI_VERSION, std::nullopt);
  // The title is drawn from the shipped pictures while the browser's
  // storage loads; the settings are read from it when the title ends, and
  // saved whenever the page goes away: a closed tab gives the game no chance
  // to leave by itself. The browser keeps one page per tab, so no lock.
  kobi::RunHooks hooks;
  hooks.pictures = kShipped;
  hooks.lock_directory = false;
  hooks.after_title = [&recording] {
    kobi_web_wait_for_storage();  // without the browser's storage the game still plays, from memory
    kobi_web_copy_missing_files(kShipped, kStorage);
    recording.ReadStartSettings();
  };
  recording.Observe(hooks);
  kobi::WebPlatform& page = *platform;
  hooks.playing = [&page](kobi::Session* session) {
    if (session == nullptr) return page.OnPageHidden(nullptr);
    page.OnPageHidden([session] {
      const std::filesystem::path file = session->files / kobi::kSettingsFileName;
      if (!kobi::SaveSettings(session->settings, file)) kobi_web_store_file(file.c_str());
      kobi::StoreBestTimeReplays(session->files);
    });
  };
  const int status = kobi::RunGame(recording.platform(), kStorage, hooks);
  kobi_web_store_storage();
  platform->ShowEnded(status);
  return status;
}
