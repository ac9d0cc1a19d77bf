// The game's hot paths on the headless player: one poll of the devices, and
// the work between a key or click and the changed picture.
#include <benchmark/benchmark.h>

#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "display/sprites.h"
#include "game/game.h"
#include "headless/headless_platform.h"

namespace kobi {
namespace {

struct Bench {
  Bench() : machine(player, display), session(machine, "/nonexistent") {
    DetectMouse(machine);
    display.SetPages(1, 0);
    BuildSprites(display, session.sprites);
    session.settings.SoundOn = 0;
    session.settings.Custom = {35, 20, 0};
    session.MenuChoice = MenuRow::kCustom;
    display.SetPages(0, 0);
    StartGame(session);
  }
  HeadlessPlatform player;
  Display display;
  Machine machine;
  Session session;
};

void BM_PollKeyboardAndMouse(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TakeKeyText(b.machine));
    benchmark::DoNotOptimize(MouseRead(b.machine));
  }
}
BENCHMARK(BM_PollKeyboardAndMouse);

// A play loop pass for each key: moves across the largest board, then Esc.
void BM_MoveCursor(benchmark::State& state) {
  Bench b;
  constexpr int kMoves = 1000;
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) b.player.Right();
    b.player.Esc();
    PlayLoop(b.session);
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_MoveCursor)->Unit(benchmark::kMillisecond);

// Uncovering one numbered cell by hand: reveal, redraw of cell and cursor.
void BM_UncoverOneCell(benchmark::State& state) {
  Bench b;
  Board& board = b.session.board;
  board.CellContent[1][1] = 3;
  for (auto _ : state) {
    board.CellState[1][1] = Covered;
    b.player.Space().Esc();
    PlayLoop(b.session);
  }
}
BENCHMARK(BM_UncoverOneCell)->Unit(benchmark::kMicrosecond);

// One uncovering that opens the whole 35 x 20 board through the flood fill.
void BM_FloodFillLargestBoard(benchmark::State& state) {
  Bench b;
  Board& board = b.session.board;
  for (auto _ : state) {
    for (int x = 1; x <= 35; ++x)
      for (int y = 1; y <= 20; ++y) board.CellState[x][y] = Covered;
    board.UncoveredCount = 0;
    board.CellState[1][1] = Open;
    board.HandReveal = 1;
    RevealCell(b.session, 1, 1);
    FloodOpen(b.session, 1, 1);
    benchmark::DoNotOptimize(board.UncoveredCount);
  }
}
BENCHMARK(BM_FloodFillLargestBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kobi
