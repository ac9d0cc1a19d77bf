// The screen's hot paths: sprites, a whole board, a row of text, and turning
// a page into window pixels.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "display/display.h"
#include "display/sprites.h"
#include "platform/scaler.h"

namespace kobi {
namespace {

// Set-up shared by the sprite and scaler benchmarks. The sprites are built between two SetPages
// calls, so page 1 is selected only for that step and the first argument is back at 0 before a
// benchmark draws; PageToWindow later reads page 1 as its picture.
struct BuiltSprites {
  BuiltSprites() {
    display.SetPages(1, 0);
    BuildSprites(display, sprites);
    display.SetPages(0, 0);
  }
  Display display;
  SpriteSet sprites;
};

void BM_PutSprite(benchmark::State& state) {
  BuiltSprites s;
  for (auto _ : state) {
    s.display.PutImage(312, 167, s.sprites.ButtonSprite, PutMode::Pset);
    // Makes the compiler treat the pixels as read, so it cannot drop the repeated drawing.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutSprite);

void BM_RedrawLargestBoard(benchmark::State& state) {
  BuiltSprites s;
  for (auto _ : state) {
    // One iteration is 35 x 20 = 700 sprites, from (40, 15) to (584, 319), with the two sprites
    // alternating like a chessboard.
    for (int x = 1; x <= 35; ++x)
      for (int y = 1; y <= 20; ++y)
        s.display.PutImage(24 + 16 * x, -1 + 16 * y,
                           (x + y) % 2 ? s.sprites.ButtonSprite : s.sprites.OpenSprite, PutMode::Pset);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RedrawLargestBoard)->Unit(benchmark::kMicrosecond);

void BM_PrintRow(benchmark::State& state) {
  Display d;
  const std::string row(80, 'K');
  int colour = 1;
  for (auto _ : state) {
    // Steps through 2 to 15, then 1, and so never picks colour 0.
    d.SetTextColour(colour = colour % 15 + 1);  // a real change every time
    d.Locate(12, 1);
    d.PrintText(row, Ending::None);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrintRow);

// A whole page, or the 16 rows of a moving pointer, into a window of
// width x height in each scaling mode at 4:3 (960 x 720, the window of a
// first start on a 1280 x 1024 screen, mixes its columns by two weights).
void PageToWindow(benchmark::State& state, int first_row, int last_row) {
  // The argument order is the one WindowSizes registers; the mode also indexes names below, so a
  // new mode needs a label there.
  const auto scaling = static_cast<Scaling>(state.range(0));
  const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  BuiltSprites s;
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = ColourToRgb(kDefaultPalette[a]);
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  Scaler scaler({scaling});
  // A full pass outside the timed loop keeps any first-call cost out of the figures.
  scaler.Scale(s.display.PagePixels(1), colours, 0, out.data(), width, height, width);
  for (auto _ : state) {
    scaler.Scale(s.display.PagePixels(1), colours, 0, out.data(), width, height, width, first_row, last_row);
    benchmark::ClobberMemory();
  }
  const char* names[] = {"sharp", "nearest", "integer"};
  state.SetLabel(std::string(names[state.range(0)]) + " " + std::to_string(width) + "x" +
                 std::to_string(height));
}

void BM_PageToWindow(benchmark::State& state) { PageToWindow(state, 0, kScreenHeight - 1); }
// Both row bounds are inclusive: 160 to 175 is 16 rows.
void BM_PointerRowsToWindow(benchmark::State& state) { PageToWindow(state, 160, 175); }

void WindowSizes(benchmark::internal::Benchmark* bench) {
  for (int mode : {0, 1, 2}) {
    for (auto [w, h] : {std::pair{960, 720}, {1280, 960}, {1920, 1080}, {3840, 2160}}) bench->Args({mode, w, h});
  }
}
BENCHMARK(BM_PageToWindow)->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerRowsToWindow)->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kobi
