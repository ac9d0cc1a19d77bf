// The golden replays of tests/replays/ through the SDL backend on the dummy
// driver: the same frames and tones as the headless player gives, and the
// same settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "replay/session_replays.h"
#include "sdl/sdl_platform.h"
#include "tests/support/replay_log.h"
#include "tests/support/file_bytes.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

// Plays each recording in the replay directory on a new SDL platform and compares what came out
// with the files stored beside it. Frames and tones go through two callbacks into one log, so
// their order relative to each other is checked too, and the settings at the end are compared
// apart.
TEST(SdlReplayTest, TheGoldenReplaysPlayAsOnTheHeadlessPlayer) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path golden = fs::path(KOBI_SOURCE_DIR) / "tests" / "replays";
  int played = 0;
  for (const auto& entry : fs::directory_iterator(golden)) {
    if (entry.path().extension() != ".kobirec") continue;
    SCOPED_TRACE(entry.path().filename().string());
    Replay replay;
    ASSERT_EQ(ReadReplayFile(entry.path(), replay), std::nullopt);
    auto platform = CreateSdlPlatform();
    ASSERT_NE(platform, nullptr);
    std::string log, settings;
    ReplayPlatform::Options options;
    options.speed = {1, true};
    options.frame_seen = [&log](const Frame& frame) { log += testing::FrameLine(frame); };
    options.sound_heard = [&log](int hz, double seconds) { log += testing::SoundLine(hz, seconds); };
    EXPECT_EQ(PlayReplay(*platform, replay, KOBI_PICTURE_DIR, options, &settings), 0);
    fs::path expected = entry.path();
    // replace_extension changes the path itself: x.kobirec becomes x.frames here and x.dat below.
    // Comparing inside EXPECT_TRUE keeps a long log out of the failure message.
    EXPECT_TRUE(log == ReadBytes(expected.replace_extension(".frames"))) << "frames or tones differ";
    EXPECT_EQ(settings, ReadBytes(expected.replace_extension(".dat")));
    ++played;
  }
  // Without this, a directory with no recordings would pass.
  EXPECT_GE(played, 4);
}

}  // namespace
}  // namespace kobi
