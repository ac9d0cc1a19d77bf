// Recording and replaying sessions: the same frames, tones and settings
// again, the golden replays of tests/replays/, best times' replays, and
// files that cannot be played refused with a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/regular_file.h"
#include "files/whole_file_writer.h"
#include "headless/headless_platform.h"
#include "replay/recorder.h"
#include "replay/replay_file.h"
#include "tests/support/game_directory.h"
#include "tests/support/replay_scenarios.h"

namespace kobi {
namespace {

namespace fs = std::filesystem;
using testing::GoldenScenarios;
using testing::RecordScenario;
using testing::ReplayText;

const fs::path kGolden = fs::path(KOBI_SOURCE_DIR) / "tests" / "replays";

using testing::ReadBytes;

// KOBI_WRITE_GOLDEN_REPLAYS=1 records the golden replays afresh (after a
// deliberate change of what the player sees).
TEST(GoldenReplayTest, RecordedAfreshOnlyWhenAsked) {
  if (std::getenv("KOBI_WRITE_GOLDEN_REPLAYS") == nullptr) GTEST_SKIP() << "not asked to record";
  for (const auto& scenario : GoldenScenarios()) {
    const auto run = RecordScenario(scenario);
    std::ofstream(kGolden / (scenario.name + ".kobirec"), std::ios::binary) << run.replay;
    std::ofstream(kGolden / (scenario.name + ".frames"), std::ios::binary) << run.log;
    std::ofstream(kGolden / (scenario.name + ".dat"), std::ios::binary) << run.settings_after;
    std::printf("%s: screens %s, %zu bytes\n", scenario.name.c_str(), run.screens.c_str(), run.replay.size());
  }
}

// Each golden replay shows every frame and sounds every tone it did when it
// was recorded, and leaves the same settings.
TEST(GoldenReplayTest, EachPlaysBackAsRecorded) {
  for (const auto& scenario : GoldenScenarios()) {
    SCOPED_TRACE(scenario.name);
    const std::string replay = ReadBytes(kGolden / (scenario.name + ".kobirec"));
    ASSERT_FALSE(replay.empty());
    const auto run = ReplayText(replay);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.log == ReadBytes(kGolden / (scenario.name + ".frames"))) << "frames or tones differ";
    EXPECT_EQ(run.settings_after, ReadBytes(kGolden / (scenario.name + ".dat")));
  }
}

// Together the golden sessions pass through every screen and every end of a game.
TEST(GoldenReplayTest, TheScenariosCoverEveryScreen) {
  std::string screens;
  for (const auto& scenario : GoldenScenarios()) {
    const auto run = RecordScenario(scenario);
    screens += run.screens;
    // Recording it again now plays as the checked-in recording does.
    EXPECT_TRUE(run.log == ReadBytes(kGolden / (scenario.name + ".frames"))) << scenario.name;
  }
  for (char screen : std::string("MGCLSX")) EXPECT_NE(screens.find(screen), std::string::npos) << screen;
}

// A recording replays to the same frames, tones and settings at every speed.
TEST(ReplayTest, EverySpeedGivesTheSameRun) {
  const auto recorded = RecordScenario(GoldenScenarios()[1]);
  ASSERT_EQ(recorded.status, 0);
  for (const ReplaySpeed speed :
       {ReplaySpeed{1, false}, ReplaySpeed{2, false}, ReplaySpeed{8, false}, ReplaySpeed{1, true}}) {
    SCOPED_TRACE(speed.max ? "max" : std::to_string(speed.times));
    const auto replayed = ReplayText(recorded.replay, speed);
    EXPECT_EQ(replayed.status, 0);
    EXPECT_TRUE(replayed.log == recorded.log);
    EXPECT_EQ(replayed.settings_after, recorded.settings_after);
  }
}

// During a replay the player's keys never reach the game: Space pauses the
// replay (its clock stands still meanwhile), Esc stops it, and the
// replay's settings stay in its own directory.
TEST(ReplayTest, SpacePausesEscStopsAndNoKeyReachesTheGame) {
  const auto recorded = RecordScenario(GoldenScenarios()[0]);
  Replay replay;
  ASSERT_EQ(ParseReplay(recorded.replay, replay), std::nullopt);
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "paused");
    HeadlessPlatform real;
    real.SetQuitWhenScriptEnds(false);
    double clock_in_pause = 0;
    ReplayPlatform* replaying = nullptr;
    // Typed keys the game would act on: Down and Enter on the menu, a name.
    real.Wait(1.0).Down().Type("Zed").Space().Then([&] { clock_in_pause = replaying->Clock(); });
    real.Wait(30).Then([&] { EXPECT_EQ(replaying->Clock(), clock_in_pause); }).Space();
    if (stop) real.Wait(2.0).Esc();
    std::string log, settings;
    ReplayPlatform::Options options;
    options.frame_seen = [&log](const Frame& frame) { log += testing::FrameLine(frame); };
    options.sound_heard = [&log](int hz, double seconds) { log += testing::SoundLine(hz, seconds); };
    ReplayPlatform player(real, replay, options);
    replaying = &player;
    testing::GameDirectory dir;
    RunHooks hooks;
    hooks.pictures = KOBI_PICTURE_DIR;
    EXPECT_EQ(RunGame(player, dir.path(), hooks), 0);
    EXPECT_EQ(player.Stopped(), stop);
    if (stop) {
      EXPECT_LT(log.size(), recorded.log.size());
      EXPECT_EQ(recorded.log.compare(0, log.size(), log), 0);
    } else {
      EXPECT_TRUE(log == recorded.log);
      EXPECT_EQ(dir.Bytes("kobi4.dat"), recorded.settings_after);
      // The pause's 30 s are added to the recording's pace.
      Replay timed;
      ParseReplay(recorded.replay, timed);
      int64_t ms = 0;
      for (const auto& event : timed.events) ms += event.advance_ms;
      EXPECT_GT(real.Clock() - 36000.0, ms / 1000.0 + 29);
    }
  }
}

// A new best time leaves the replay of its game: it plays the session up
// to the name entry, and shows only the game.
TEST(ReplayTest, ABestTimeKeepsTheReplayOfItsGame) {
  const auto recorded = RecordScenario(GoldenScenarios()[0]);
  ASSERT_FALSE(recorded.best_easy.empty());
  Replay best;
  ASSERT_EQ(ParseReplay(recorded.best_easy, best), std::nullopt);
  EXPECT_GT(best.header.show_from, 0);
  EXPECT_EQ(best.header.boards, std::vector<std::string>{"8x8"});
  const auto replayed = ReplayText(recorded.best_easy, {1, false});
  EXPECT_EQ(replayed.status, 0);
  EXPECT_NE(replayed.settings_after.find("Ann"), std::string::npos);
  // Its frames are the session's up to there; the title and menu before the
  // game are run through unseen.
  EXPECT_EQ(recorded.log.compare(0, replayed.log.size(), replayed.log), 0);
  int frames = 0;
  for (size_t at = replayed.log.find("frame"); at != std::string::npos;
       at = replayed.log.find("frame", at + 1))
    ++frames;
  EXPECT_GT(replayed.presents_shown, 0);
  EXPECT_LT(replayed.presents_shown, frames);
  EXPECT_GT(replayed.presents_shown, frames / 2);
}

// A replay begins from the settings it recorded, whatever the player's
// file holds now, and the settings it ends with stay in its own directory.
TEST(ReplayTest, TheRecordedSettingsAreUsedAndNothingIsWrittenBack) {
  testing::GameDirectory dir;
  const std::string before = dir.Bytes("kobi4.dat");
  const auto recorded = RecordScenario(GoldenScenarios()[0]);
  const auto replayed = ReplayText(recorded.replay);
  EXPECT_EQ(replayed.settings_after, recorded.settings_after);
  EXPECT_EQ(dir.Bytes("kobi4.dat"), before);
}

// The clock the game is told: whole milliseconds, a reading at a deadline never below it.
TEST(ReplayTest, TheClockIsToldInWholeMillisecondsNeverEarly) {
  EXPECT_EQ(ClockToMilliseconds(36000.05), 36000050);
  EXPECT_EQ(ClockToMilliseconds(1.0 / 60), 17);
  EXPECT_EQ(ClockToMilliseconds(36000.0001), 36000001);
  EXPECT_EQ(ClockToMilliseconds(0), 0);
}

// The recording tells the game of a press it has not read and of a button
// held, as the real platform does, and a discard point forgets only a press
// already let go: so the waits that end at once for them replay the same.
TEST(ReplayTest, TheRecordingTellsOfWaitingButtonsAsThePlatformDoes) {
  HeadlessPlatform player;
  player.Press(1).Wait(0.2).Release();
  RecordingPlatform recording(player, "test", std::nullopt);
  recording.WaitForInput(player.Clock() + 0.1);
  EXPECT_TRUE(recording.WaitingButtons().pressed);
  EXPECT_TRUE(recording.WaitingButtons().held);
  recording.ForgetButtonPresses();
  EXPECT_TRUE(recording.WaitingButtons().pressed) << "a held button keeps its press";
  EXPECT_EQ(recording.ReadMouse().buttons, 1);
  EXPECT_FALSE(recording.WaitingButtons().pressed) << "read once";
  recording.WaitForInput(player.Clock() + 0.5);
  EXPECT_FALSE(recording.WaitingButtons().held);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Cut short after any line, the file is refused.
TEST(BadReplayTest, EveryTruncationIsRefused) {
  const std::string replay = ReadBytes(kGolden / "lost-medium.kobirec");
  ASSERT_FALSE(replay.empty());
  Replay parsed;
  ASSERT_EQ(ParseReplay(replay, parsed), std::nullopt);
  int cuts = 0;
  for (size_t at = 0; (at = replay.find('\n', at)) != std::string::npos && at + 1 < replay.size();
       ++at, ++cuts) {
    auto wrong = ParseReplay(std::string_view(replay).substr(0, at + 1), parsed);
    ASSERT_TRUE(wrong.has_value()) << "cut after byte " << at;
    // Cut in the middle of a line, too.
    EXPECT_TRUE(ParseReplay(std::string_view(replay).substr(0, at), parsed).has_value());
  }
  EXPECT_GT(cuts, 20);
}

TEST(BadReplayTest, DamageIsRefusedWithWhatIsWrong) {
  const std::string good = ReadBytes(kGolden / "lost-medium.kobirec");
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {"garbage\n\x01\x02", "not a KOBI replay"},
      {"", "not a KOBI replay"},
      {Replace(good, "behaviour 1\n", "behaviour 2\n"), "plays differently"},
      {Replace(good, "behaviour 1\n", "behaviour 0\n"), "plays differently"},
      {Replace(good, "format 1\n", "format 9\n"), "replay format 9"},
      {Replace(good, "settings 143\n", "settings 140\n"), "not as long as said"},
      {Replace(good, "mouse 1\n", "mouse yes\n"), "line 7: the mouse"},
      {Replace(good, "\nend\n", "\n17\nend\n"), "more events than"},
      {Replace(good, "\nend\n", "\nend\nend\n"), "more after the end"},
      {Replace(good, " m", " x"), "this event is damaged"},
      {Replace(good, "clock ", "clock -"), "the clock is not a time"},
      {Replace(good, "\nevents ", "\nevents 99999999999"), "the number of events"},
      {Replace(good, "\nevents 261\n", "\nevents 6000000\n"), "fewer events than"},
      {Replace(good, "\n|", "\n#"), "settings is damaged"},
  };
  for (const auto& c : cases) {
    Replay parsed;
    const auto wrong = ParseReplay(c.text, parsed);
    ASSERT_TRUE(wrong.has_value()) << c.says;
    EXPECT_NE(wrong->find(c.says), std::string::npos) << *wrong;
  }
}

TEST(BadReplayTest, FilesThatAreNoReplayAreRefusedByName) {
  testing::GameDirectory dir;
  const fs::path fifo = dir.path() / "pipe.kobirec";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir.path() / "huge.kobirec";
  {
    std::ofstream out(huge);
    out << kReplayFirstLine << "\n";
  }
  fs::resize_file(huge, kLargestReplayFile + 1);
  const fs::path cats = dir.path() / "cat7.kbi";
  struct Case {
    fs::path file;
    std::string says;
  } cases[] = {{fifo, "not a regular file"},
               {huge, "larger than"},
               {dir.path() / "missing.kobirec", "no such file"},
               {dir.path(), "directory"},
               {cats, "not a KOBI replay"}};
  for (const auto& c : cases) {
    Replay parsed;
    const auto wrong = ReadReplayFile(c.file, parsed);
    ASSERT_TRUE(wrong.has_value()) << c.file;
    EXPECT_EQ(wrong->rfind(ShownPath(c.file).string() + ": ", 0), 0u) << *wrong;
    EXPECT_NE(wrong->find(c.says), std::string::npos) << *wrong;
  }
}

// A replay goes into place whole, readable by the player alone, with no
// temporary file left beside it.
TEST(WholeFileWriterTest, AReplayIsWrittenWholeAndPrivate) {
  testing::GameDirectory dir;
  const fs::path file = dir.path() / "best-easy.kobirec";
  ASSERT_EQ(WriteWholeFile(file, "one").status, FileWriteStatus::Ok);
  ASSERT_EQ(WriteWholeFile(file, "two").status, FileWriteStatus::Ok);
  EXPECT_EQ(dir.Bytes("best-easy.kobirec"), "two");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  int left = 0;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    left += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(left, 0);
  const FileWrite refused = WriteWholeFile(dir.path() / "missing" / "x.kobirec", "x");
  ASSERT_EQ(refused.status, FileWriteStatus::Failed);
  EXPECT_NE(refused.reason.find("x.kobirec"), std::string::npos);
}

}  // namespace
}  // namespace kobi
