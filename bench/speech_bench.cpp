// The time from a key leaving the keyboard buffer to its announcement
// leaving the game (taken by the text output, whose own thread writes it,
// here to /dev/null), over moves across the largest board; the aim is under
// a millisecond at the median, well within one display frame (16.7 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "devices/mouse.h"
#include "display/sprites.h"
#include "game/game.h"
#include "headless/headless_platform.h"
#include "speech/spoken_run.h"

namespace kobi {
namespace {

using Moment = std::chrono::steady_clock::time_point;

// The scripted player, noting when each key is taken.
class TimedPlayer : public HeadlessPlatform {
 public:
  std::string TakeKeyText() override {
    std::string key = HeadlessPlatform::TakeKeyText();
    if (!key.empty()) taken = std::chrono::steady_clock::now();
    return key;
  }
  Moment taken;
};

class TimedSpeech : public SpeechOutput {
 public:
  explicit TimedSpeech(TimedPlayer& player) : player_(player) {}
  ~TimedSpeech() override { ::close(null_); }
  void Say(const std::string& text, bool interrupt) override {
    text_.Say(text, interrupt);
    delays.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - player_.taken).count());
  }
  std::vector<double> delays;  // microseconds

 private:
  TimedPlayer& player_;
  int null_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  TextSpeech text_{null_};
};

void BM_KeyToAnnouncement(benchmark::State& state) {
  TimedPlayer player;
  TimedSpeech speech(player);
  Announcer announcer(speech);
  SpeakingPlatform speaking(player, announcer);
  Display display;
  Machine machine(speaking, display);
  Session session(machine, "/nonexistent");
  DetectMouse(machine);
  display.SetPages(1, 0);
  BuildSprites(display, session.sprites);
  session.settings.SoundOn = 0;
  session.settings.Custom = {35, 20, 1};  // a board with no cat would be won already
  session.MenuChoice = MenuRow::kCustom;
  display.SetPages(0, 0);
  announcer.ScreenBegins(session, Next::Game);
  StartGame(session);
  constexpr int kMoves = 500;
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) player.Right();
    player.Esc();
    PlayLoop(session);
  }
  std::vector<double>& d = speech.delays;
  if (d.size() > 1) d.erase(d.begin());  // the board's first announcement follows no key
  std::sort(d.begin(), d.end());
  if (!d.empty()) {
    state.counters["median_us"] = d[d.size() / 2];
    state.counters["p99_us"] = d[d.size() * 99 / 100];
    state.counters["max_us"] = d.back();
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_KeyToAnnouncement)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kobi
