// The screen's hot paths: sprites, a whole board, a row of text, and turning
// a page into window pixels.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "display/display.h"
#include "display/sprites.h"
#include "platform/sdl_platform.h"

namespace kobi {
namespace {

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
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutSprite);

void BM_RedrawLargestBoard(benchmark::State& state) {
  BuiltSprites s;
  for (auto _ : state) {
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
    d.SetTextColour(colour = colour % 15 + 1);  // a real change every time
    d.Locate(12, 1);
    d.PrintText(row, Ending::None);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrintRow);

void BM_PageToWindow(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
  BuiltSprites s;
  std::array<uint32_t, 16> colours{};
  for (int a = 0; a < 16; ++a) colours[a] = ColourToRgb(kDefaultPalette[a]);
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  sdl::Scaler scaler;
  for (auto _ : state) {
    scaler.Scale(s.display.PagePixels(1), colours, 0, out.data(), width, height, width);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_PageToWindow)->Arg(640)->Arg(1280)->Arg(2560)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kobi
