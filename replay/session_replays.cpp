// The recording kept of every session, and a replay played in a directory
// of its own.
#include "replay/session_replays.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/regular_file.h"
#include "files/whole_file_writer.h"
#include "settings/settings.h"

namespace kobi {

namespace {

std::optional<std::string> SettingsAsRead(const std::filesystem::path& file) {
  std::string bytes;
  if (ReadRegularFile(file, 64 * 1024, bytes).status != FileReadStatus::Ok) return std::nullopt;
  return bytes;
}

}  // namespace

std::string BestTimeReplayName(int menu_row) {
  static constexpr const char* kNames[] = {"easy", "medium", "hard"};
  return std::string("best-") + kNames[std::clamp(menu_row, 1, 3) - 1] + ".kobirec";
}

void BestTimeReplays::operator()(Session& session, Next next) {
  // The menu redraws the whole screen: a replay can begin there.
  if (next == Next::Menu) recorder_.KeepState(session);
  if (next != Next::Game) return;
  row_ = session.MenuChoice;
  game_from_ = recorder_.EventCount();
  const Difficulty row = DifficultyRow(session.settings, std::clamp<int>(row_, 1, 4));
  recorder_.NoteBoard(std::clamp<int>(row.width, 1, kMaxBoardWidth),
                      std::clamp<int>(row.height, 1, kMaxBoardHeight));
}

void BestTimeReplays::BestTimeKept(Session&) {
  if (row_ < 1 || row_ > 3) return;
  const std::filesystem::path file = directory_ / BestTimeReplayName(row_);
  const FileWrite written = WriteWholeFile(file, recorder_.FileTextFromState(game_from_));
  if (written.status != FileWriteStatus::Ok)
    std::fprintf(stderr, "KOBI: the best time's replay was not kept: %s\n", written.reason.c_str());
}

void BestTimeReplays::Observe(RecordingPlatform& recorder, const std::filesystem::path& directory,
                              RunHooks& hooks) {
  auto best = std::make_shared<BestTimeReplays>(recorder, directory);
  hooks.screen_observers.push_back([best](Session& session, Next next) { (*best)(session, next); });
  hooks.best_time_kept.push_back([best](Session& session) { best->BestTimeKept(session); });
}

SessionRecording::SessionRecording(Platform& real, const std::filesystem::path& directory,
                                   std::string version, std::optional<std::filesystem::path> record_file)
    : recorder_(real, std::move(version), SettingsAsRead(directory / kSettingsFileName), record_file.has_value()),
      crash_(recorder_, directory),
      directory_(directory),
      record_file_(std::move(record_file)) {}

std::optional<std::string> SessionRecording::CannotRecordInto(const std::filesystem::path& file) {
  const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code error;
  if (std::filesystem::is_directory(file, error))
    return "cannot record into " + file.string() + ": it is a directory";
  if (::access(directory.c_str(), W_OK | X_OK) != 0)
    return "cannot record into " + file.string() + ": " + std::strerror(errno);
  return std::nullopt;
}

void SessionRecording::ReadStartSettings() {
  recorder_.SetStartSettings(SettingsAsRead(directory_ / kSettingsFileName));
}

void SessionRecording::Observe(RunHooks& hooks) { BestTimeReplays::Observe(recorder_, directory_, hooks); }

int SessionRecording::Finish(int status) {
  if (!record_file_) return status;
  const FileWrite written = WriteWholeFile(*record_file_, recorder_.FileText());
  if (written.status != FileWriteStatus::Ok) {
    std::fprintf(stderr, "KOBI: the recording was not saved: %s\n", written.reason.c_str());
    return 1;
  }
  return status;
}

void BeginWhereTheReplayBegins(const Replay& replay, RunHooks& hooks) {
  if (const auto& state = replay.header.state)
    hooks.resume = [&state](Session& session) { RestoreRunState(session, *state); };
}

int RunReplayAlone(Platform& platform, const Replay& replay, RunHooks hooks, std::string* final_settings) {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "kobi-replay-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    platform.ShowError("KOBI", "The replay needs a directory of its own: cannot create " + pattern);
    return 1;
  }
  const std::filesystem::path directory(name.data());
  int status = 1;
  if (!replay.header.state && replay.header.settings &&
      WriteWholeFile(directory / kSettingsFileName, *replay.header.settings).status != FileWriteStatus::Ok) {
    platform.ShowError("KOBI", "The replay's settings could not be written in " + directory.string());
  } else {
    hooks.pictures = std::filesystem::absolute(hooks.pictures, error);
    hooks.lock_directory = false;
    BeginWhereTheReplayBegins(replay, hooks);
    status = RunGame(platform, directory, hooks);
    if (final_settings) {
      final_settings->clear();
      ReadRegularFile(directory / kSettingsFileName, 64 * 1024, *final_settings);
    }
  }
  std::filesystem::remove_all(directory, error);
  return status;
}

int PlayReplay(Platform& real, const Replay& replay, const std::filesystem::path& pictures,
               ReplayPlatform::Options options, std::string* final_settings) {
  const auto around_game = options.around_game;
  ReplayPlatform player(real, replay, std::move(options));
  RunHooks hooks;
  hooks.pictures = pictures;
  Platform& game_platform = around_game ? around_game(player, hooks) : player;
  return RunReplayAlone(game_platform, replay, hooks, final_settings);
}

}  // namespace kobi
