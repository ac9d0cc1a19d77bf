// A replay chosen on the page, played instead of a game.
#include "web/web_replays.h"

#include <system_error>

#include "replay/frame_log.h"
#include "replay/session_replays.h"
#include "speech/spoken_run.h"

extern "C" {
// web_library.js
int kobi_web_take_chosen_replay(const char* directory);
void kobi_web_replay_log(const char* line);
void kobi_web_replay_ended();
}

namespace kobi {

std::optional<int> PlayChosenReplay(Platform& platform, const std::filesystem::path& pictures, SpeechOutput& speech) {
  const std::filesystem::path chosen = "/chosen";
  const int speed = kobi_web_take_chosen_replay(chosen.c_str());
  if (speed < 0) return std::nullopt;
  std::error_code error;
  std::filesystem::path file;
  for (const auto& entry : std::filesystem::directory_iterator(chosen, error)) file = entry.path();
  Replay replay;
  if (auto wrong = ReadReplayFile(file, replay)) {
    platform.ShowError("KOBI", "This replay cannot be played: " + *wrong);
    return 1;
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
