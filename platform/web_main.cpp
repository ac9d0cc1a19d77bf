// KOBI in a web page. The title's pictures are built into the module at
// /shipped; the settings live in the browser's storage, mounted at /kobi,
// which loads while the title shows. The shipped kobi4.dat is copied in when
// the storage has none, as the desktop launcher does, and the settings are
// written back when the game ends and whenever the page is hidden or closed.
#include <filesystem>

#include "devices/machine.h"
#include "display/display.h"
#include "display/title.h"
#include "game/session.h"
#include "main/program.h"
#include "platform/web_platform.h"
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

// StartUp, with the title drawn from the shipped pictures while the
// browser's storage loads, and the settings read from it when the title ends.
std::optional<int> StartUpInPage(kobi::Session& session) {
  kobi::Platform& platform = session.machine.platform();
  try {
    if (auto failure = kobi::ShowTitle(session.machine, kShipped)) {
      platform.ShowError("KOBI", *failure);
      return 1;
    }
  } catch (const kobi::QuitRequest&) {
    return 0;
  }
  kobi_web_wait_for_storage();  // without the browser's storage the game still plays, from memory
  kobi_web_copy_missing_files(kShipped, kStorage);
  return kobi::StartUpAfterTitle(session);
}

// RunGame, with the settings saved when the page goes away: a closed tab
// gives the game no chance to leave by itself.
int Play(kobi::WebPlatform& platform, const std::filesystem::path& dir) {
  kobi::Display display;
  kobi::Machine machine(platform, display);
  kobi::Session session(machine, dir);
  if (auto status = StartUpInPage(session)) return *status;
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
  kobi_web_start_loading_storage(kStorage);
  auto platform = kobi::CreateWebPlatform();
  int status = Play(*platform, kStorage);
  kobi_web_store_storage();
  platform->ShowEnded(status);
  return status;
}
