// A game with a fault planted for the test: it aborts at the first tone the
// game sounds in a game (the click of an uncovering). `record DIR` plays the
// lost medium game of the golden replays in DIR as the desktop records it,
// and so dies leaving a crash replay; `replay FILE DIR` plays that replay
// with the same fault, which must abort at the same moment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/replay_scenarios.h"

namespace kobi {
namespace {

class AbortAtFirstClick : public testing::LoggingPlatform {
 public:
  AbortAtFirstClick(Platform& real, std::string& log) : LoggingPlatform(real, log), real_(real) {}
  void QueueSound(int hz, double seconds) override {
    if (in_game_) {
      std::fprintf(stderr, "the planted fault aborts at clock %.3f\n", real_.Clock());
      std::abort();
    }
    LoggingPlatform::QueueSound(hz, seconds);
  }
  bool in_game_ = false;

 private:
  Platform& real_;
};

int Record(const std::filesystem::path& dir) {
  HeadlessPlatform player;
  Session* session = nullptr;
  testing::GoldenScenarios()[1].script(player, session);
  SessionRecording recording(player, dir, "probe", std::nullopt);
  std::string log;
  AbortAtFirstClick faulty(recording.platform(), log);
  RunHooks hooks;
  hooks.playing = [&session](Session* s) { session = s; };
  hooks.screen_observers.push_back([&faulty](Session&, Next next) { faulty.in_game_ = next == Next::Game; });
  // As the desktop does: the state kept at every menu, the crash's replay
  // beginning at the last.
  recording.Observe(hooks);
  return RunGame(faulty, dir, hooks);
}

int PlayCrash(const std::filesystem::path& file, const std::filesystem::path& dir) {
  kobi::Replay replay;
  if (auto wrong = ReadReplayFile(file, replay)) {
    std::fprintf(stderr, "%s\n", wrong->c_str());
    return 1;
  }
  HeadlessPlatform real;
  ReplayPlatform::Options options;
  options.speed = {1, true};
  ReplayPlatform player(real, replay, options);
  std::string log;
  AbortAtFirstClick faulty(player, log);
  RunHooks hooks;
  hooks.screen_observers.push_back([&faulty](Session&, Next next) { faulty.in_game_ = next == Next::Game; });
  BeginWhereTheReplayBegins(replay, hooks);
  return RunGame(faulty, dir, hooks);
}

}  // namespace
}  // namespace kobi

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "record") == 0) return kobi::Record(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "replay") == 0) return kobi::PlayCrash(argv[2], argv[3]);
  std::fprintf(stderr, "usage: kobi_crash_probe record DIR | replay FILE DIR\n");
  return 2;
}
