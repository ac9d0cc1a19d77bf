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

#include "files/file_system.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"
#include "replay/replay_directory.h"
#include "settings/settings.h"

namespace kobi {

namespace {

// A line on stderr, put together without printf, whose formatting code the
// web page's module would carry for these few lines.
void TellOnStderr(const std::string& line) { std::fputs(("KOBI: " + line + "\n").c_str(), stderr); }

// Gives nothing when the file is missing, cannot be read or is over 64 KB; the recorder then
// starts with no settings.
std::optional<std::string> SettingsAsRead(const std::filesystem::path& file) {
  std::string bytes;
  if (ReadRegularFile(file, 64 * 1024, bytes).status != FileReadStatus::Ok) return std::nullopt;
  return bytes;
}

// Whether an existing `file` holds anything but a replay.
bool HoldsSomethingElse(const std::filesystem::path& file) {
  const FileKind kind = KindOf(file);
  // A name not yet taken has nothing to lose.
  if (kind == FileKind::Missing) return false;
  if (kind != FileKind::Regular) return true;
  // Its first line is enough: only a regular file is opened, so nothing waits.
  const std::string first_line = std::string(kReplayFirstLine) + "\n";
  // Only as many bytes as the first line has are read and compared. A file that cannot be read, is
  // empty or is too short counts as something else, so in doubt it is kept.
  std::string start;
  if (ReadRegularFileStart(file, first_line.size(), start).status != FileReadStatus::Ok) return true;
  return start != first_line;
}

}  // namespace

// Rows count from 1, so 2 gives "best-medium.kobirec". A row outside 1 to 3 takes the nearest
// name.
std::string BestTimeReplayName(int menu_row) {
  static constexpr const char* kNames[] = {"easy", "medium", "hard"};
  return std::string("best-") + kNames[std::clamp(menu_row, 1, 3) - 1] + ".kobirec";
}

// Runs as each next screen is chosen. The state kept at a menu is where a best time's replay
// begins, and the row and event count noted as a game starts tell BestTimeKept which file to write
// and from which event to show it.
void BestTimeReplays::operator()(Session& session, Next next) {
  // The menu redraws the whole screen: a replay can begin there.
  if (next == Next::Menu) recorder_.KeepState(session);
  if (next != Next::Game) return;
  row_ = session.MenuChoice;
  game_from_ = recorder_.EventCount();
  // Row 4 is allowed here but not in BestTimeKept: its board is noted in the recording, yet it has
  // no best time file.
  const Difficulty row = DifficultyRow(session.settings, std::clamp<int>(row_, 1, 4));
  recorder_.NoteBoard(std::clamp<int>(row.width, 1, kMaxBoardWidth),
                      std::clamp<int>(row.height, 1, kMaxBoardHeight));
}

// Relies on the row and event count noted when the game began, and leaves without writing for a
// row that has no file of its own. A failed write is only told on stderr, so the game goes on.
void BestTimeReplays::BestTimeKept(Session&) {
  if (row_ < 1 || row_ > 3) return;
  const std::filesystem::path file = directory_ / BestTimeReplayName(row_);
  const FileWrite written = WriteWholeFile(file, recorder_.FileTextFromState(game_from_));
  if (written.status != FileWriteStatus::Ok)
    TellOnStderr("the best time's replay was not kept: " + written.reason);
}

void BestTimeReplays::Observe(RecordingPlatform& recorder, const std::filesystem::path& directory,
                              RunHooks& hooks) {
  // Both hooks share this one object, because the second needs what the first noted; it lives as
  // long as either hook does.
  auto best = std::make_shared<BestTimeReplays>(recorder, directory);
  hooks.screen_observers.push_back([best](Session& session, Next next) { (*best)(session, next); });
  hooks.best_time_kept.push_back([best](Session& session) { best->BestTimeKept(session); });
}

// The settings are read at once, so the recorder has a start even if ReadStartSettings is never
// called; that call replaces them with a later reading. Without a `record_file`, Finish saves
// nothing.
SessionRecording::SessionRecording(Platform& real, const std::filesystem::path& directory,
                                   std::string version, std::optional<std::filesystem::path> record_file)
    : recorder_(real, std::move(version), SettingsAsRead(directory / kSettingsFileName), record_file.has_value()),
      crash_(recorder_, directory),
      directory_(directory),
      record_file_(std::move(record_file)) {}

std::optional<std::string> SessionRecording::CannotRecordInto(const std::filesystem::path& file) {
  // A bare name such as "run.kobirec" has no parent path, so the current directory is the one
  // checked.
  const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
  if (KindOf(file) == FileKind::Directory)
    return "cannot record into " + Printable(file.string()) + ": it is a directory";
  // The directory's permissions decide, since creating a file in it takes both the right to write
  // and the right to enter.
  if (::access(directory.c_str(), W_OK | X_OK) != 0)
    return "cannot record into " + Printable(file.string()) + ": " + std::strerror(errno);
  return std::nullopt;
}

std::optional<std::string> SessionRecording::WouldDestroy(const std::filesystem::path& file,
                                                          const std::vector<std::filesystem::path>& own_files) {
  const std::string shown = "cannot record into " + Printable(ShownPath(file).string());
  // The game's own files are checked first, because the test of the contents below would let
  // through one that begins like a replay. They are compared as files and not by spelling, so
  // another path to the same file is found too.
  for (const std::filesystem::path& own : own_files)
    if (SameFile(file, own)) return shown + ": it is the game's own " + Printable(own.filename().string());
  if (HoldsSomethingElse(file)) return shown + ": it exists and is not a replay, so it is left as it is";
  return std::nullopt;
}

void SessionRecording::ReadStartSettings() {
  recorder_.SetStartSettings(SettingsAsRead(directory_ / kSettingsFileName));
}

void SessionRecording::Observe(RunHooks& hooks) { BestTimeReplays::Observe(recorder_, directory_, hooks); }

// Passes the game's status through, except that a recording which was asked for and could not be
// saved turns it into 1, even after a game that ended well.
int SessionRecording::Finish(int status) {
  if (!record_file_) return status;
  // Something else may have taken the name during the session.
  if (auto harm = WouldDestroy(*record_file_, {})) {
    TellOnStderr("the recording was not saved: " + *harm);
    return 1;
  }
  // This is the recording from the program's start, unlike the best time's text, which begins at
  // the last kept menu.
  const FileWrite written = WriteWholeFile(*record_file_, recorder_.FileText());
  if (written.status != FileWriteStatus::Ok) {
    TellOnStderr("the recording was not saved: " + written.reason);
    return 1;
  }
  return status;
}

// The hook refers to the state inside `replay` and does not copy it, so the replay must outlive
// the run. Without a state no hook is set and the game starts from its title.
void BeginWhereTheReplayBegins(const Replay& replay, RunHooks& hooks) {
  if (const auto& state = replay.header.state)
    hooks.resume = [&state](Session& session) { RestoreRunState(session, *state); };
}

namespace {

// Runs the replay's game in `own`, which is made already.
int RunReplayIn(const ReplayDirectory& own, Platform& platform, const Replay& replay, RunHooks hooks,
                std::string* final_settings) {
  const std::filesystem::path& directory = own.path();
  // Settings go into a file only for a replay from the program's start; one with a state gets them
  // through RestoreRunState. When the header has neither, no file is made, so the game finds none,
  // as it did when recorded.
  if (!replay.header.state && replay.header.settings &&
      WriteWholeFile(directory / kSettingsFileName, *replay.header.settings).status != FileWriteStatus::Ok) {
    platform.ShowError("KOBI", "The replay's settings could not be written in " + directory.string());
    return 1;
  }
  // A relative path is settled here, against the current directory, before the game is given a
  // directory of its own.
  hooks.pictures = AbsolutePath(hooks.pictures);
  hooks.lock_directory = false;
  BeginWhereTheReplayBegins(replay, hooks);
  const int status = RunGame(platform, directory, hooks);
  if (final_settings) {
    // Cleared first, so the caller's old text does not pass for the result. The file has to be
    // read here, while the replay's directory still exists.
    final_settings->clear();
    ReadRegularFile(directory / kSettingsFileName, 64 * 1024, *final_settings);
  }
  return status;
}

}  // namespace

// The game runs directly on `platform`, which has to supply the replay's events itself; PlayReplay
// is the one that wraps a real platform in a ReplayPlatform.
int RunReplayAlone(Platform& platform, const Replay& replay, RunHooks hooks, std::string* final_settings) {
  // Removed however the replay ends, a fatal signal too.
  ReplayDirectory own;
  if (auto failure = own.Make()) {
    platform.ShowError("KOBI", *failure);
    return 1;
  }
  return RunReplayIn(own, platform, replay, std::move(hooks), final_settings);
}

int PlayReplay(Platform& real, const Replay& replay, const std::filesystem::path& pictures,
               ReplayPlatform::Options options, std::string* final_settings,
               const ReplayScreenshots& screenshots) {
  // Removed however the replay ends; a lost display ends the process at
  // once, so it is removed there too.
  ReplayDirectory own;
  if (auto failure = own.Make()) {
    real.ShowError("KOBI", *failure);
    return 1;
  }
  const std::filesystem::path& directory = own.path();
  // Refers to `own` and `real` in this call, so it may only be used until PlayReplay returns.
  options.display_lost = [&real, &own] {
    own.Remove();
    real.ShowError("KOBI", "The display was lost; the replay ended.");
    return kExitDisplayLost;
  };
  int saved = 0;
  bool told_of_limit = false, told_of_failure = false;
  // When no place to keep them is given, the screenshots go into the replay's own directory and
  // disappear with it.
  if (screenshots.save) {
    options.take_screenshot = [&] {
      // Only saved screenshots count towards the limit, and each kind of trouble is told once,
      // however many screenshots follow.
      if (saved >= kMostReplayScreenshots) {
        if (!told_of_limit)
          TellOnStderr("the replay's screenshots after the first " + std::to_string(kMostReplayScreenshots) +
                       " are not saved");
        told_of_limit = true;
        return;
      }
      if (auto failure = screenshots.save(screenshots.kept_in.value_or(directory))) {
        if (!told_of_failure) TellOnStderr("a replay's screenshot not saved: " + *failure);
        told_of_failure = true;
        return;
      }
      ++saved;
    };
  }
  int status = 1;
  {
    // Copied out before `options` is moved into the player, since it is needed afterwards. It may
    // put another platform around the player and change the hooks; what it returns must last until
    // the game has ended.
    const auto around_game = options.around_game;
    ReplayPlatform player(real, replay, std::move(options));
    RunHooks hooks;
    hooks.pictures = pictures;
    Platform& game_platform = around_game ? around_game(player, hooks) : player;
    status = RunReplayIn(own, game_platform, replay, hooks, final_settings);
  }
  // The game's own last word on a lost display is given back.
  real.OnDisplayLost([] { return 1; });
  // Screenshots that went into the replay's own directory are not announced, as they are about to
  // be removed.
  if (screenshots.kept_in && saved > 0)
    TellOnStderr("the replay's " + std::to_string(saved) + (saved == 1 ? " screenshot is" : " screenshots are") +
                 " saved in " + Printable(ShownPath(*screenshots.kept_in).string()));
  return status;
}

}  // namespace kobi
