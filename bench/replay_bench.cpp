// Recording and replaying a session of an hour on the headless player: the
// file's size, what recording into memory adds to the game's own work, and
// how long the replay takes at full speed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/support/replay_scenarios.h"

namespace kobi {
namespace {

constexpr double kHour = 3600;

// An hour of custom 8 x 8 games with ten cats, each won by clicks; the
// pointer travels to every click in steps, 20 samples a second while it moves.
void PlayAnHour(HeadlessPlatform& player, Session*& session) {
  const double end = player.Clock() + kHour;
  testing::ChooseACustomEightByEight(player);
  auto one_game = std::make_shared<std::function<void()>>();
  *one_game = [&player, &session, end, one_game] {
    player.Key('g').Wait(1.0);
    testing::ClickEveryCellWithoutACat(player, session, [&player, end, one_game] {
      player.Wait(12.0).Key('x').Wait(1.0).Enter().Wait(1.0);
      if (player.Clock() < end) {
        (*one_game)();
      } else {
        player.Esc();
        *one_game = nullptr;  // the loop of references ends here
      }
    }, /*approach_steps=*/4);
  };
  (*one_game)();
}

struct HourRun {
  std::string replay;
  int64_t events = 0;
};

HourRun RunAnHour(bool record) {
  testing::GameDirectory dir;
  HeadlessPlatform player;
  Session* session = nullptr;
  PlayAnHour(player, session);
  RunHooks hooks;
  hooks.playing = [&session](Session* s) { session = s; };
  HourRun run;
  if (!record) {
    RunGame(player, dir.path(), hooks);
    return run;
  }
  RecordingPlatform recorder(player, "bench", dir.Bytes("kobi4.dat"), /*whole_session=*/true);
  BestTimeReplays::Observe(recorder, dir.path(), hooks);
  RunGame(recorder, dir.path(), hooks);
  run.replay = recorder.FileText();
  run.events = recorder.EventCount();
  return run;
}

const HourRun& RecordedHour() {
  static const HourRun run = RunAnHour(true);
  return run;
}

// The game's own work for an hour of play, waits skipped.
void BM_HourOfPlay(benchmark::State& state) {
  for (auto _ : state) RunAnHour(false);
}
BENCHMARK(BM_HourOfPlay)->Unit(benchmark::kMillisecond);

// The same hour recorded into memory as the desktop always does; the
// difference from BM_HourOfPlay is what recording costs.
void BM_HourOfPlayRecorded(benchmark::State& state) {
  HourRun run;
  for (auto _ : state) run = RunAnHour(true);
  state.counters["file_bytes"] = static_cast<double>(run.replay.size());
  state.counters["events"] = static_cast<double>(run.events);
}
BENCHMARK(BM_HourOfPlayRecorded)->Unit(benchmark::kMillisecond);

// The recorded hour replayed at max on the headless player.
void BM_ReplayHourAtMax(benchmark::State& state) {
  const HourRun& hour = RecordedHour();
  Replay replay;
  if (ParseReplay(hour.replay, replay)) {
    state.SkipWithError("the hour's recording is refused");
    return;
  }
  for (auto _ : state) {
    HeadlessPlatform real;
    real.SetQuitWhenScriptEnds(false);
    ReplayPlatform::Options options;
    options.speed = {1, true};
    benchmark::DoNotOptimize(PlayReplay(real, replay, KOBI_PICTURE_DIR, options));
  }
  state.counters["file_bytes"] = static_cast<double>(hour.replay.size());
  state.counters["games"] = static_cast<double>(replay.header.boards.size());
}
BENCHMARK(BM_ReplayHourAtMax)->Unit(benchmark::kMillisecond);

// The file of an hour with the pointer always moving, 60 samples a second.
void BM_HourPointerAlwaysMoving(benchmark::State& state) {
  std::string file;
  HeadlessPlatform::Options options;
  options.step = 1.0 / 60;
  for (auto _ : state) file = testing::RecordSession(testing::PlayAnHourMovingAlways, options);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_HourPointerAlwaysMoving)->Unit(benchmark::kMillisecond);

// The file of the title left alone for an hour, its pointer bouncing.
void BM_HourOnTheTitle(benchmark::State& state) {
  std::string file;
  for (auto _ : state)
    file = testing::RecordSession(testing::LeaveTheTitleAloneAnHour, {});
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_HourOnTheTitle)->Unit(benchmark::kMillisecond);

// Reading the hour's file.
void BM_ParseHourFile(benchmark::State& state) {
  const HourRun& hour = RecordedHour();
  for (auto _ : state) {
    Replay replay;
    benchmark::DoNotOptimize(ParseReplay(hour.replay, replay));
  }
}
BENCHMARK(BM_ParseHourFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kobi
