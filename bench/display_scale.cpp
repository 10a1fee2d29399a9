// deps: platform_display
// Drawing a 1200 x 800 picture scaled into a 1200 x 800 bitmap, as the background is drawn
// stretched to its layer, nearest-neighbour and bilinear.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/display/BitmapData.h"

using namespace plat;

namespace {

std::shared_ptr<BitmapData> picture() {
    auto b = std::make_shared<BitmapData>(1200, 800, false, 0xFF000000);
    uint32_t* p = b->pixels();
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x)
            p[y * (b->stride() / 4) + x] = 0xFF000000u | uint32_t((x * 7) & 255) << 16 |
                                           uint32_t((y * 3) & 255) << 8 | uint32_t((x ^ y) & 255);
    b->markDirty(b->rect());
    return b;
}

void drawScaled(benchmark::State& state, bool smoothing) {
    auto src = picture();
    BitmapData dst(1200, 800, true, 0x00FFFFFF);
    Matrix m;
    m.scale(1200.0 / 1100.0, 800.0 / 733.0);  // stretched slightly, as a picture to its layer
    for (auto _ : state) {
        dst.draw(*src, m, std::nullopt, BlendMode::NORMAL, std::nullopt, smoothing);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(1200.0 * 800.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DrawScaledNearest(benchmark::State& state) { drawScaled(state, false); }
void BM_DrawScaledBilinear(benchmark::State& state) { drawScaled(state, true); }
BENCHMARK(BM_DrawScaledNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScaledBilinear)->Unit(benchmark::kMillisecond);

}  // namespace
