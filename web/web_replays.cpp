// A replay chosen on the page, played instead of a game.
#include "web/web_replays.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "files/printable_text.h"
#include "files/regular_file.h"
#include "replay/frame_log.h"
#include "replay/replay_link.h"
#include "replay/session_replays.h"
#include "speech/spoken_run.h"

extern "C" {
// web_library.js
int kobi_web_take_chosen_replay(const char* directory, char* text, int text_size);
char* kobi_web_take_linked_replay(const char* directory, double largest_link, double largest_replay, int* speed);
void kobi_web_replay_link_limits(double largest_link);
void kobi_web_replay_log(const char* line);
void kobi_web_replay_ended();
}

namespace kobi {

namespace {

// The replay of the page's address, read into `replay`, and the speed the
// address asks for: nothing when it holds none; else what is wrong with it,
// or nothing wrong.
std::optional<std::optional<std::string>> TakeLinkedReplay(Replay& replay, int& speed) {
  const std::filesystem::path linked = "/linked";
  ::mkdir(linked.c_str(), 0700);
  char* answer = kobi_web_take_linked_replay(linked.c_str(), static_cast<double>(kLargestReplayLink),
                                             static_cast<double>(kLargestLinkedReplay), &speed);
  if (answer == nullptr) return std::nullopt;
  std::optional<std::string> wrong;
  if (*answer != '\0') wrong = answer;
  std::free(answer);
  // The same strict reader as for a file, on the bytes the link held.
  std::string text;
  if (!wrong && ReadRegularFile(linked / "link.kobirec", kLargestLinkedReplay, text).status != FileReadStatus::Ok)
    wrong = "its replay could not be unpacked";
  if (!wrong) wrong = ParseReplay(text, replay);
  ::unlink((linked / "link.kobirec").c_str());
  ::rmdir(linked.c_str());
  return wrong;
}

}  // namespace

std::optional<int> PlayChosenReplay(Platform& platform, const std::filesystem::path& pictures, SpeechOutput& speech) {
  kobi_web_replay_link_limits(static_cast<double>(kLargestReplayLink));
  const std::filesystem::path chosen = "/chosen";
  ::mkdir(chosen.c_str(), 0700);
  char text[512] = {};
  int speed = kobi_web_take_chosen_replay(chosen.c_str(), text, sizeof text);
  Replay replay;
  if (speed == -2) {
    platform.ShowError("KOBI", "This replay cannot be played: its file cannot be kept on the page (" +
                                   Printable(text) + ")");
    return 1;
  }
  if (speed >= 0) {
    if (auto wrong = ReadReplayFile(text, replay)) {
      platform.ShowError("KOBI", "This replay cannot be played: " + *wrong);
      return 1;
    }
  } else if (auto linked = TakeLinkedReplay(replay, speed)) {
    if (*linked) {
      platform.ShowError("KOBI", "This link's replay cannot be played: " + Printable(**linked));
      return 1;
    }
  } else {
    return std::nullopt;
  }
  ReplayPlatform::Options options;
  options.speed = {speed == 0 ? 1 : speed, speed == 0};
  options.frame_seen = [](const Frame& frame) { kobi_web_replay_log(FrameLine(frame).c_str()); };
  options.sound_heard = [](int hz, double seconds) { kobi_web_replay_log(SoundLine(hz, seconds).c_str()); };
  std::optional<GatedSpeech> shown_speech;
  std::optional<SpokenRun> spoken;
  options.around_game = [&](ReplayPlatform& player, RunHooks& hooks) -> Platform& {
    shown_speech.emplace(speech, [&player] { return player.Showing(); });
    return spoken.emplace(player, &*shown_speech, hooks).platform();
  };
  // The page is built without C++ exceptions, so the quit request cannot
  // unwind the screens: the run ends where the replay does, the last frame
  // shown (the replay's settings, in a folder of their own, go unsaved).
  options.at_end = [] { kobi_web_replay_ended(); };
  return PlayReplay(platform, replay, pictures, options);
}

}  // namespace kobi
