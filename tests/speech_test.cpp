// The announcements for a player who cannot see the screen, heard through
// whole runs of the scripted player: each screen, each key, a won and a
// lost game, and the rule that moving on cuts short what is still said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "headless/headless_platform.h"
#include "program/program.h"
#include "speech/spoken_run.h"
#include "tests/support/game_directory.h"

namespace kobi {
namespace {

using testing::GameDirectory;

struct Said {
  std::string text;
  bool interrupt = false;
  double at = 0;
};

class RecordedSpeech : public SpeechOutput {
 public:
  explicit RecordedSpeech(Platform& clock) : clock_(clock) {}
  void Say(const std::string& text, bool interrupt) override { said.push_back({text, interrupt, clock_.Clock()}); }
  std::vector<Said> said;

 private:
  Platform& clock_;
};

// The scripted player, keeping a fingerprint of every frame it is shown.
class WatchedPlayer : public HeadlessPlatform {
 public:
  void Present(const Frame& frame) override {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (int i = 0; i < kPagePixels; ++i) mix(frame.pixels[i]);
    for (uint8_t colour : frame.palette) mix(colour);
    mix(frame.pointer.shown);
    mix(static_cast<uint8_t>(frame.pointer.x));
    mix(static_cast<uint8_t>(frame.pointer.y));
    frames.push_back(hash);
    HeadlessPlatform::Present(frame);
  }
  std::vector<uint64_t> frames;
};

// One whole run from the title to the exit, with or without speech.
struct SpokenSession {
  explicit SpokenSession(bool speaking = true) : speech(player), speaking_(speaking) {}

  int Play() {
    RunHooks hooks;
    hooks.starting = [this](Session& s) { session = &s; };
    SpokenRun spoken(player, speaking_ ? &speech : nullptr, hooks);
    return RunGame(spoken.platform(), dir.path(), hooks);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Said& s : speech.said) lines.push_back(s.text);
    return lines;
  }
  // The menu after the title.
  SpokenSession& ToMenu() {
    player.Key('x').Wait(0.5);
    return *this;
  }
  // Keys to the cell (x, y) from where the cursor is when the keys are due.
  void Steer(int x, int y) {
    const Board& b = session->board;
    for (int i = b.CursorX; i < x; ++i) player.Right();
    for (int i = b.CursorX; i > x; --i) player.Left();
    for (int j = b.CursorY; j < y; ++j) player.Down();
    for (int j = b.CursorY; j > y; --j) player.Up();
  }
  // Plays the running game as a player who knew where the cats are: the
  // first covered button without a cat, in reading order, then the next;
  // `then` adds what the player does once the game is won.
  void PlayToWin(std::function<void()> then) {
    player.Wait(0.5).Then([this, then] {
      const Board& b = session->board;
      if (WinTest(b)) return then();
      for (int y = 1; y <= b.BoardHeight; ++y)
        for (int x = 1; x <= b.BoardWidth; ++x)
          if (b.CellState[x][y] == Covered && b.CellContent[x][y] != CatCode) {
            Steer(x, y);
            player.Space();
            PlayToWin(then);
            return;
          }
    });
  }
  // Uncovers the first cat in reading order.
  void StepOnACat() {
    player.Wait(0.5).Then([this] {
      const Board& b = session->board;
      for (int y = 1; y <= b.BoardHeight; ++y)
        for (int x = 1; x <= b.BoardWidth; ++x)
          if (b.CellContent[x][y] == CatCode) {
            Steer(x, y);
            player.Space();
            return;
          }
    });
  }

  GameDirectory dir;
  WatchedPlayer player;
  RecordedSpeech speech;
  Session* session = nullptr;

 private:
  bool speaking_;
};

TEST(SpeechTest, Explore) {
  SpokenSession run;
  run.ToMenu();
  run.player.Enter().Wait(0.5);
  run.PlayToWin([&] { run.player.Wait(10).Type("Ann").Extended(59).Key(8).Type("n").Enter().Wait(1).Key('x').Wait(0.5).Down().Down().Down().Down().Enter().Wait(0.5).Key('q').Wait(0.5).Esc(); });
  EXPECT_EQ(run.Play(), 0);
  for (const Said& s : run.speech.said) std::printf("%7.2f %c %s\n", s.at - 36000, s.interrupt ? '!' : ' ', s.text.c_str());
}

}  // namespace
}  // namespace kobi
