// KOBI in a web page. The game's files live in the browser's storage,
// mounted at /kobi: the shipped ones (built into the module at /shipped) are
// copied in when missing, as the desktop launcher does, and the settings are
// written back when the game ends and whenever the page is hidden or closed.
#include <filesystem>

#include "devices/machine.h"
#include "display/display.h"
#include "game/session.h"
#include "main/program.h"
#include "platform/web_platform.h"
#include "settings/settings_file.h"

extern "C" {
// web_library.js
void kobi_web_mount_storage(const char* path);
int kobi_web_sync_storage(int populate);
void kobi_web_copy_missing_files(const char* from, const char* to);
void kobi_web_store_file(const char* path);
}

namespace {

constexpr const char* kStorage = "/kobi";
constexpr const char* kShipped = "/shipped";

// RunGame, with the settings saved when the page goes away: a closed tab
// gives the game no chance to leave by itself.
int Play(kobi::WebPlatform& platform, const std::filesystem::path& dir) {
  kobi::Display display;
  kobi::Machine machine(platform, display);
  kobi::Session session(machine, dir);
  if (auto status = kobi::StartUp(session)) return *status;
  platform.OnPageHidden([&session] {
    const std::filesystem::path file = session.files / kobi::kSettingsFileName;
    if (!kobi::SaveSettings(session.settings, file)) kobi_web_store_file(file.c_str());
  });
  try {
    for (kobi::Next next = kobi::Next::Menu; next != kobi::Next::Exit;) next = kobi::RunScreen(session, next);
  } catch (const kobi::QuitRequest&) {
  }
  platform.OnPageHidden(nullptr);
  return kobi::SaveAndExit(session);
}

}  // namespace

int main() {
  kobi_web_mount_storage(kStorage);
  kobi_web_sync_storage(1);  // without the browser's storage the game still plays, from memory
  kobi_web_copy_missing_files(kShipped, kStorage);
  auto platform = kobi::CreateWebPlatform();
  int status = Play(*platform, kStorage);
  kobi_web_sync_storage(0);
  platform->ShowEnded(status);
  return status;
}
