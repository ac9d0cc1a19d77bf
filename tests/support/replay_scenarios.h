// The recorded sessions of tests/replays/, as scripts of the headless
// player, and running the game through the recorder and the replayer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/session.h"
#include "headless/headless_platform.h"
#include "program/program.h"
#include "replay/session_replays.h"
#include "tests/support/game_directory.h"
#include "tests/support/replay_log.h"

namespace kobi::testing {

// A script that may look at the game as it goes (through `session`, set
// once the menus begin).
struct Scenario {
  std::string name;
  std::function<void(HeadlessPlatform& player, Session*& session)> script;
};

// Clicks the first covered cell without a cat, and so on until none is left;
// then `after`. With `approach_steps`, the pointer comes to each cell in that
// many moves from below and to the right, as a hand brings it there.
inline void ClickEveryCellWithoutACat(HeadlessPlatform& player, Session*& session, std::function<void()> after,
                                      int approach_steps = 0) {
  player.Then([&player, &session, after, approach_steps] {
    const Board& b = session->board;
    for (int y = 1; y <= b.BoardHeight; ++y)
      for (int x = 1; x <= b.BoardWidth; ++x) {
        if (b.CellState[x][y] != Covered || b.CellContent[x][y] == CatCode) continue;
        const PixelPoint at = b.CellToPixel(x, y);
        for (int step = approach_steps; step >= 1; --step) player.MoveTo(at.x + 7 + 6 * step, at.y + 7 + 3 * step);
        player.Click(at.x + 7, at.y + 7);
        ClickEveryCellWithoutACat(player, session, after, approach_steps);
        return;
      }
    after();
  });
}

// Clicks the first covered cell whose content `wanted` accepts, then `after`.
// What follows a step that looks at the board comes in `after`: the script
// grows as the game goes.
inline void ClickCell(HeadlessPlatform& player, Session*& session, std::function<bool(int content)> wanted,
                      std::function<void()> after) {
  player.Then([&player, &session, wanted, after] {
    const Board& b = session->board;
    for (int y = 1; y <= b.BoardHeight; ++y)
      for (int x = 1; x <= b.BoardWidth; ++x) {
        if (b.CellState[x][y] != Covered || !wanted(b.CellContent[x][y])) continue;
        const PixelPoint at = b.CellToPixel(x, y);
        player.Click(at.x + 7, at.y + 7);
        return after();
      }
    after();
  });
}

inline std::vector<Scenario> GoldenScenarios() {
  return {
      // An easy game won by clicks (with floods and cheese), a name entered.
      {"won-easy",
       [](HeadlessPlatform& player, Session*& session) {
         player.Key(' ').Wait(0.5).Enter().Wait(1.0);
         ClickEveryCellWithoutACat(player, session,
                                   [&player] { player.Wait(12.0).Type("Ann").Enter().Wait(3.0).Esc(); });
       }},
      // A medium game lost on its second click, then Esc.
      {"lost-medium",
       [](HeadlessPlatform& player, Session*& session) {
         player.Key(' ').Wait(0.5).Down().Enter().Wait(1.0);
         ClickCell(
             player, session, [](int content) { return content != CatCode; },
             [&player, &session] {
               player.Wait(0.5);
               ClickCell(
                   player, session, [](int content) { return content == CatCode; },
                   [&player] { player.Wait(5.0).Esc(); });
             });
       }},
      // The custom screen down to one cat on 21 x 12, cheese found by hand
      // (five seconds off), and a flood to the edges.
      {"custom-flood",
       [](HeadlessPlatform& player, Session*& session) {
         player.Key(' ').Wait(0.5).Down().Down().Down().Enter().Wait(0.5);
         player.Right().Down().Down();
         for (int i = 0; i < 39; ++i) player.Left();
         player.Wait(1.53).Key('g').Wait(1.0);  // a board whose first empty cell shows cheese
         ClickCell(
             player, session, [](int content) { return content == 1; },
             [&player, &session] {
               player.Wait(1.0);
               ClickEveryCellWithoutACat(player, session, [&player] { player.Wait(12.0).Esc(); });
             });
       }},
      // The low scores reset, the colours changed, and the way out by the menu's last item.
      {"scores-reset-colours",
       [](HeadlessPlatform& player, Session*&) {
         player.Key(' ').Wait(0.5).Down().Down().Down().Down().Enter().Wait(0.5).Type("r");
         player.Wait(0.5).Down().Enter().Wait(0.5).Right().Right().Enter();
         player.Wait(0.5).Down().Down().Enter();
       }},
  };
}

struct RecordedRun {
  int status = 0;
  std::string replay;          // the recording's file
  std::string log;             // frames and tones
  std::string settings_after;  // kobi4.dat at the end
  std::string best_easy;       // best-easy.kobirec, if written
  std::string screens;         // the screens in turn, one letter each
};

inline char ScreenLetter(Next next) { return "MGCLSX"[static_cast<int>(next)]; }

inline RecordedRun RecordScenario(const Scenario& scenario, HeadlessPlatform::Options options = {}) {
  GameDirectory dir;
  HeadlessPlatform player(options);
  Session* session = nullptr;
  scenario.script(player, session);
  RecordedRun run;
  RecordingPlatform recorder(player, "test", dir.Bytes("kobi4.dat"), /*whole_session=*/true);
  LoggingPlatform logged(recorder, run.log);
  RunHooks hooks;
  hooks.playing = [&session](Session* s) { session = s; };
  BestTimeReplays::Observe(recorder, dir.path(), hooks);
  hooks.screen_observers.push_back([&run](Session&, Next next) { run.screens += ScreenLetter(next); });
  run.status = RunGame(logged, dir.path(), hooks);
  run.replay = recorder.FileText();
  run.settings_after = dir.Bytes("kobi4.dat");
  run.best_easy = dir.Bytes("best-easy.kobirec");
  return run;
}

// From the title to the custom game screen, where the shipped 20 x 12 with
// 40 cats becomes 8 x 8 with ten cats.
inline void ChooseACustomEightByEight(HeadlessPlatform& player) {
  player.Key(' ').Wait(0.5).Down().Down().Down().Enter().Wait(0.5);
  for (int i = 0; i < 12; ++i) player.Left();  // 20 x 12 becomes 8 x 12
  player.Down();
  for (int i = 0; i < 4; ++i) player.Left();  // and 8 x 8
  player.Down();
  for (int i = 0; i < 30; ++i) player.Left();  // with ten cats
}

// An hour of custom 8 x 8 games won by clicks with the pointer never still: it comes to each
// click along a winding path, a sample every sixtieth of a second for a
// second before each click.
inline void PlayAnHourMovingAlways(HeadlessPlatform& player, Session*& session) {
  const double end = player.Clock() + 3600;
  ChooseACustomEightByEight(player);
  auto one_game = std::make_shared<std::function<void()>>();
  auto click_next = std::make_shared<std::function<void()>>();
  *click_next = [&player, &session, end, one_game, click_next] {
    player.Then([&player, &session, end, one_game, click_next] {
      const Board& b = session->board;
      for (int y = 1; y <= b.BoardHeight; ++y)
        for (int x = 1; x <= b.BoardWidth; ++x) {
          if (b.CellState[x][y] != Covered || b.CellContent[x][y] == CatCode) continue;
          const PixelPoint at = b.CellToPixel(x, y);
          for (int step = 60; step >= 1; --step)
            player.MoveTo(at.x + 7 + static_cast<int>(40 * std::sin(step * 0.2)),
                          at.y + 7 + static_cast<int>(30 * std::cos(step * 0.15)) * step / 60);
          player.Click(at.x + 7, at.y + 7);
          (*click_next)();
          return;
        }
      player.Wait(2.0).Key('x').Wait(1.0).Enter().Wait(1.0);
      if (player.Clock() < end) {
        (*one_game)();
      } else {
        player.Esc();
        *one_game = nullptr;
        *click_next = nullptr;
      }
    });
  };
  *one_game = [&player, click_next] {
    player.Key('g').Wait(1.0);
    (*click_next)();
  };
  (*one_game)();
}

// The title left alone for an hour, its pointer bouncing, then the way out.
inline void LeaveTheTitleAloneAnHour(HeadlessPlatform& player, Session*&) {
  player.Wait(3600).Key(' ').Wait(1.0).Esc();
}

// The whole session's recording of `script`.
inline std::string RecordSession(void (*script)(HeadlessPlatform&, Session*&), HeadlessPlatform::Options options) {
  testing::GameDirectory dir;
  HeadlessPlatform player(options);
  Session* session = nullptr;
  script(player, session);
  RunHooks hooks;
  hooks.playing = [&session](Session* s) { session = s; };
  RecordingPlatform recorder(player, "bench", dir.Bytes("kobi4.dat"), /*whole_session=*/true);
  RunGame(recorder, dir.path(), hooks);
  return recorder.FileText();
}

struct ReplayedRun {
  int status = 0;
  std::string log;
  std::string settings_after;
  bool finished = false;
  int presents_shown = 0;  // frames that reached the real platform
};

inline ReplayedRun ReplayText(const std::string& text, ReplaySpeed speed = {1, true}) {
  ReplayedRun run;
  Replay replay;
  if (auto wrong = ParseReplay(text, replay)) {
    ADD_FAILURE() << "the replay is refused: " << *wrong;
    return run;
  }
  HeadlessPlatform real;
  real.SetQuitWhenScriptEnds(false);
  ReplayPlatform::Options options;
  options.speed = speed;
  options.frame_seen = [&run](const Frame& frame) { run.log += FrameLine(frame); };
  options.sound_heard = [&run](int hz, double seconds) { run.log += SoundLine(hz, seconds); };
  run.status = PlayReplay(real, replay, KOBI_PICTURE_DIR, options, &run.settings_after);
  run.presents_shown = real.presents();
  return run;
}

}  // namespace kobi::testing
