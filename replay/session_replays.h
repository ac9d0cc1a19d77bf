// What the desktop keeps of every session: the recording in memory, the
// replay of each new best time beside the settings, a crash's replay, and
// the whole session in a file when the player asked for one; and the
// replaying of such a file.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program/program.h"
#include "replay/crash_recording.h"
#include "replay/player.h"
#include "replay/recorder.h"

namespace kobi {

// The file a fixed game's best time's replay is kept in, beside the
// settings: best-easy.kobirec, best-medium.kobirec, best-hard.kobirec.
std::string BestTimeReplayName(int menu_row);

// A screen observer: keeps the run's state at every menu, and notes each
// board played. Told that a new best time has its name (and kobi4.dat
// holds it), it writes that game's replay into `directory`: from the menu
// before the game to the name, shown from the board's set-up.
class BestTimeReplays {
 public:
  BestTimeReplays(RecordingPlatform& recorder, std::filesystem::path directory)
      : recorder_(recorder), directory_(std::move(directory)) {}
  void operator()(Session& session, Next next);
  void BestTimeKept(Session& session);
  // Adds it to the run's hooks.
  static void Observe(RecordingPlatform& recorder, const std::filesystem::path& directory, RunHooks& hooks);

 private:
  RecordingPlatform& recorder_;
  std::filesystem::path directory_;
  int row_ = 0;
  int64_t game_from_ = 0;
};

class SessionRecording {
 public:
  // Records the game played on `real`, whose files are in `directory`;
  // `record_file`: where the whole session goes when it ends.
  SessionRecording(Platform& real, const std::filesystem::path& directory, std::string version,
                   std::optional<std::filesystem::path> record_file);
  // Why a session could not be recorded into `file` ("cannot record into
  // …: <reason>"), found before the session rather than after it.
  static std::optional<std::string> CannotRecordInto(const std::filesystem::path& file);
  // Why recording into `file` would destroy something: it is one of
  // `own_files` (the game's settings, pictures, window file), or it exists
  // and is not a replay. Such a file is never written.
  static std::optional<std::string> WouldDestroy(const std::filesystem::path& file,
                                                 const std::vector<std::filesystem::path>& own_files);
  // The platform to run the game on.
  Platform& platform() { return recorder_; }
  void ScreenshotTaken() { recorder_.ScreenshotTaken(); }
  // Reads the settings file again as the recording's start (the web page's
  // storage has loaded only once the title has ended).
  void ReadStartSettings();
  // Adds the best times' observer to the run.
  void Observe(RunHooks& hooks);
  // Writes the record file, if one was asked for; gives `status`, or 1 when
  // it could not be written (said on stderr).
  int Finish(int status);

 private:
  RecordingPlatform recorder_;
  CrashRecording crash_;
  std::filesystem::path directory_;
  std::optional<std::filesystem::path> record_file_;
};

// Makes the run begin where the replay does: at its menu, in the state
// kept there, or (with nothing to set) at the program's start.
void BeginWhereTheReplayBegins(const Replay& replay, RunHooks& hooks);

// Runs the game on `platform` (one that tells it `replay`) from the
// replay's own settings, in a directory of its own that is removed
// afterwards, with `hooks` and the title's pictures they name.
int RunReplayAlone(Platform& platform, const Replay& replay, RunHooks hooks, std::string* final_settings = nullptr);

// A replay saves no more screenshots than this (a real session rarely takes
// a dozen; a forged file could ask for millions).
inline constexpr int kMostReplayScreenshots = 300;

// What a replay does with the screenshots the recording took.
struct ReplayScreenshots {
  // Saves the picture shown into a directory; the reason when it could not.
  std::function<std::optional<std::string>(const std::filesystem::path&)> save;
  // Where they are kept; none: in the replay's own directory, removed with it.
  std::optional<std::filesystem::path> kept_in;
};

// Plays `replay` on `real` from its own settings, in a directory of its own
// that is removed afterwards however the replay ends (a lost display
// included): the player's settings are never read nor written. The title's
// pictures come from `pictures`. Gives the run's status.
int PlayReplay(Platform& real, const Replay& replay, const std::filesystem::path& pictures,
               ReplayPlatform::Options options, std::string* final_settings = nullptr,
               const ReplayScreenshots& screenshots = {});

}  // namespace kobi
