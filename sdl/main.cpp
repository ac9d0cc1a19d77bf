// KOBI: find the cats hidden under the buttons.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sdl/data_directory.h"
#include "sdl/options.h"
#include "files/file_system.h"
#include "files/regular_file.h"
#include "program/program.h"
#include "replay/session_replays.h"
#include "replay/verify.h"
#include "speech/spoken_run.h"
#include "sdl/replay_link.h"
#include "sdl/window_file.h"
#include "sdl/sdl_platform.h"

#ifndef KOBI_SITE_URL
#define KOBI_SITE_URL ""
#endif

namespace {

// kobi --link FILE: the page's link that plays the replay in FILE, on stdout.
int PrintLink(const std::filesystem::path& file) {
  const std::string shown = kobi::Printable(kobi::ShownPath(file).string());
  std::string bytes;
  const kobi::FileRead read = kobi::ReadRegularFile(file, kobi::kLargestReplayFile, bytes);
  kobi::Replay replay;
  // The first thing that goes wrong stays here and the later steps are skipped, so a single
  // message and a single exit below serve a missing file, a refused one, a replay that does not
  // parse and a link that cannot be made.
  std::optional<std::string> wrong;
  if (read.status == kobi::FileReadStatus::NotFound) wrong = "no such file";
  else if (read.status == kobi::FileReadStatus::Refused) wrong = read.reason;
  else wrong = kobi::ParseReplay(bytes, replay);
  std::string link;
  // The link is made from the file's own bytes; the parsed replay serves as a check and is then
  // dropped.
  if (!wrong) wrong = kobi::ReplayLink(bytes, KOBI_SITE_URL, link);
  if (wrong) {
    std::fprintf(stderr, "kobi: %s: %s; no link is made\n", shown.c_str(), wrong->c_str());
    return 1;
  }
  std::printf("%s\n", link.c_str());
  // The output is buffered, so a full disk or a closed pipe may show up only when it is flushed. A
  // script must not get status 0 for a link that was never written.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// The order of the steps matters. Paths from the command line are made absolute, or their files
// read, before chdir() enters the data directory; after it "." means that directory, and a
// relative name would be looked up there.
int main(int argc, char** argv) {
  // Before anything is written: a closed or broken stderr must not hurt.
  kobi::PrepareProcess();
  // A program may be started with argc 0, and argv + 1 would then lie beyond argv + argc. With
  // argc 0 the list is empty; with argc 3 it holds argv[1] and argv[2].
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  kobi::CommandLine line = kobi::ParseCommandLine(args);
  switch (line.action) {
    case kobi::CommandLine::Action::Help:
      std::fputs(kobi::UsageText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case kobi::CommandLine::Action::Version:
      std::fputs(kobi::VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case kobi::CommandLine::Action::Link:
      return PrintLink(*line.link_file);
    case kobi::CommandLine::Action::Error:
      std::fprintf(stderr, "kobi: %s\n%s", line.error.c_str(), kobi::UsageText().c_str());
      return kobi::kExitUsage;
    case kobi::CommandLine::Action::Run:
      break;
  }
#if defined(KOBI_INSTALL_BINDIR) && defined(KOBI_INSTALL_SHIPPED)
  // Installed, the game plays in the player's own data directory, given
  // the shipped files it lacks; run from its build directory, where it is.
  const std::optional<std::filesystem::path> program = kobi::LinkTarget("/proc/self/exe");
  if (const auto shipped = program ? kobi::ShippedFilesOf(*program, {KOBI_INSTALL_BINDIR, KOBI_INSTALL_SHIPPED})
                                   : std::nullopt) {
    const kobi::PreparedDataDirectory prepared =
        kobi::PrepareDataDirectory(*shipped, line.data_dir, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (prepared.failure) {
      std::fprintf(stderr, "kobi: %s\n", prepared.failure->c_str());
      return 1;
    }
    // Written back into the command line, so that the check of the record file and the chdir()
    // below both use the directory that was prepared.
    line.data_dir = prepared.directory.string();
  }
#endif
  const std::filesystem::path window_file =
      kobi::WindowFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  // A replay or recording named on the command line is where the player was.
  std::optional<std::filesystem::path> record_file;
  if (line.record_file) {
    record_file = kobi::AbsolutePath(*line.record_file);
    const std::filesystem::path data = line.data_dir.value_or(".");
    // A recording named after one of the game's own files or the window file would overwrite it,
    // so that counts as a wrong command line (status 2). A place that cannot be recorded into is a
    // failure (status 1).
    std::vector<std::filesystem::path> own_files = kobi::GameFiles(data);
    if (!window_file.empty()) own_files.push_back(window_file);
    if (auto harm = kobi::SessionRecording::WouldDestroy(*record_file, own_files)) {
      std::fprintf(stderr, "kobi: %s\n", harm->c_str());
      return kobi::kExitUsage;
    }
    if (auto wrong = kobi::SessionRecording::CannotRecordInto(*record_file)) {
      std::fprintf(stderr, "kobi: %s\n", wrong->c_str());
      return 1;
    }
  }
  std::optional<std::filesystem::path> replay_screenshots;
  if (line.replay_screenshots) {
    replay_screenshots = kobi::AbsolutePath(*line.replay_screenshots);
    const bool directory = kobi::KindOf(*replay_screenshots) == kobi::FileKind::Directory;
    // Making a file in a directory takes both write and search permission. For anything but a
    // directory the test stops before access(), so errno says nothing and the message uses fixed
    // words.
    if (!directory ||
        ::access(replay_screenshots->c_str(), W_OK | X_OK) != 0) {
      std::fprintf(stderr, "kobi: cannot keep the replay's screenshots in %s: %s\n",
                   kobi::Printable(replay_screenshots->string()).c_str(),
                   directory ? std::strerror(errno) : "not a directory");
      return 1;
    }
  }
  kobi::Replay replay;
  if (line.replay_file || line.verify_file) {
    // ParseCommandLine refuses --replay together with --verify, so at most one of the two is set
    // here.
    if (auto wrong = kobi::ReadReplayFile(line.replay_file ? *line.replay_file : *line.verify_file, replay)) {
      std::fprintf(stderr, "kobi: %s\n", wrong->c_str());
      return 1;
    }
  }
  if (line.data_dir) {
    if (::chdir(line.data_dir->c_str()) != 0) {
      std::fprintf(stderr, "kobi: cannot enter the data directory %s: %s\n", kobi::Printable(*line.data_dir).c_str(),
                   std::strerror(errno));
      return 1;
    }
  }

  if (line.verify_file) {
    // No window, no sound: only what the replay holds.
    const kobi::ReplayVerdict verdict = kobi::VerifyReplay(replay, ".");
    std::printf("%s\n", verdict.line.c_str());
    // Status 0 needs both: the line reached the output and the replay holds a won game.
    return std::fflush(stdout) == 0 && verdict.won ? 0 : 1;
  }

  kobi::RememberedWindow remembered;
  // An empty path means there is no place for a window file: the run starts from the default
  // settings, and nothing is written at the end.
  if (!window_file.empty()) remembered = kobi::ReadWindowFile(window_file);
  if (remembered.note) std::fprintf(stderr, "KOBI: %s\n", remembered.note->c_str());

  const kobi::WindowSettings run = kobi::SettingsForRun(line, remembered.settings);
  auto platform = kobi::CreateSdlPlatform({run, line.mute});
  if (!platform) return 1;
  // Speech watches the game as it is told what the recording, or the
  // replay, tells it.
  const auto voice = kobi::OpenSpeech(run.speech, STDOUT_FILENO, stderr);
  // Declared outside the branches because the replay's hook fills them in from inside PlayReplay,
  // and they are ended by hand further down, before the last announcement.
  std::optional<kobi::GatedSpeech> replay_voice;
  std::optional<kobi::SpokenRun> spoken;
  int status = 0;
  // A copy refused because another one runs there leaves the window file
  // to that one.
  bool refused = false;
  if (line.replay_file) {
    kobi::ReplayPlatform::Options shown;
    // The first value is never below 1, as 0 stands for max: --replay-speed 4 gives {4, false},
    // and max gives {1, true}.
    shown.speed = {std::max(line.replay_speed, 1), line.replay_speed == 0};
    if (voice) {
      shown.around_game = [&](kobi::ReplayPlatform& player, kobi::RunHooks& hooks) -> kobi::Platform& {
        // The gated voice must exist first, since SpokenRun is handed its address on the next
        // line.
        replay_voice.emplace(*voice, [&player] { return player.Showing(); });
        return spoken.emplace(player, &*replay_voice, hooks).platform();
      };
    }
    kobi::ReplayScreenshots screenshots;
    screenshots.save = [&platform](const std::filesystem::path& directory) {
      return platform->SaveScreenshotNow(directory);
    };
    screenshots.kept_in = replay_screenshots;
    status = kobi::PlayReplay(*platform, replay, ".", shown, nullptr, screenshots);
  } else {
    // Made on every run that is not a replay; without --record, record_file is simply empty.
    kobi::SessionRecording recording(*platform, ".", KOBI_VERSION, record_file);
    platform->TellScreenshots([&recording] { recording.ScreenshotTaken(); });
    kobi::RunHooks hooks;
    hooks.refused = [&refused] { refused = true; };
    // The recording gets the hooks before speech does, and speech is then built on the recording's
    // platform. The game runs on the platform that speech gives, so the layers are game, speech,
    // recording, window.
    recording.Observe(hooks);
    spoken.emplace(recording.platform(), voice.get(), hooks);
    status = recording.Finish(kobi::RunGame(spoken->platform(), ".", hooks));
  }
  // Every way out (Esc, the close button, a quit signal) ends here; the
  // voice's end waits a moment for it.
  spoken.reset();
  // Goes after the spoken run, which holds a pointer to it.
  replay_voice.reset();
  if (voice) voice->Say(kobi::kEndedAnnouncement, false);
  if (!window_file.empty() && !refused) {
    // The window is asked for its state only now, so that a size or mode changed during play
    // counts. A failed write is reported but leaves the exit status as the game set it.
    const kobi::WindowSettings kept = kobi::SettingsToRemember(line, remembered.settings, platform->Window());
    if (auto failure = kobi::WriteWindowFile(window_file, kept))
      std::fprintf(stderr, "KOBI: the window's size was not remembered: %s\n", failure->c_str());
  }
  return status;
}
