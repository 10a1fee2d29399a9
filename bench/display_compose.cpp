// deps: platform_display
// One step of the falling decoration as the game composes it at 30 fps: a 1200 x 800 stage of
// five full-stage layers, one of which is cleared and gets 20 drops of 4 x 24 drawn again,
// composed through the damage against a full re-compose of the same stage.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"

using namespace plat;

namespace {

constexpr int W = 1200, H = 800;

struct Decoration {
    Stage stage{W, H, 0xFFFFFF};
    std::vector<std::shared_ptr<BitmapData>> layers;
    BitmapData drop{4, 24, true, 0xB0A0C0FF};
    std::vector<uint32_t> buffer = std::vector<uint32_t>(size_t(W) * H);
    Stage::PixelBuffer target{buffer.data(), W, H, W * 4};
    int frame = 0;

    Decoration() {
        // Background picture, two picture layers, the decoration layer, the text canvas.
        layers.push_back(std::make_shared<BitmapData>(W, H, false, 0xFF405060));
        for (int i = 0; i < 4; ++i) {
            layers.push_back(std::make_shared<BitmapData>(W, H, true, 0x00FFFFFF));
            stage.addChild(std::make_shared<Bitmap>(layers.back()));
        }
        stage.addChildAt(std::make_shared<Bitmap>(layers[0]), 0);
        layers[1]->fillRect({100, 100, 500, 600}, 0xFFCC8844);  // a picture on a layer
        layers[4]->fillRect({50, 600, 1100, 150}, 0x80000000);  // the text box
        stage.compose(target);
    }

    void step() {
        ++frame;
        auto& rain = layers[3];
        rain->fillRect(rain->rect(), 0x00FFFFFF);
        for (int i = 0; i < 20; ++i) {
            double x = 30 + i * 58, y = (20 + i * 293 + frame * 7) % 760;
            rain->draw(drop, Matrix(1, 0, 0, 1, x, y));
        }
    }
};

void BM_DecorationStepDamageCompose(benchmark::State& state) {
    Decoration d;
    size_t rects = 0;
    for (auto _ : state) {
        d.step();
        auto r = d.stage.compose(d.target);
        rects += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["rects"] = benchmark::Counter(double(rects) / state.iterations());
}
BENCHMARK(BM_DecorationStepDamageCompose)->Unit(benchmark::kMicrosecond);

// The same step, composing only (the layer updates measured apart above are excluded).
void BM_DecorationComposeOnly(benchmark::State& state) {
    Decoration d;
    for (auto _ : state) {
        state.PauseTiming();
        d.step();
        state.ResumeTiming();
        auto r = d.stage.compose(d.target);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_DecorationComposeOnly)->Unit(benchmark::kMicrosecond);

void BM_DecorationStepFullCompose(benchmark::State& state) {
    Decoration d;
    for (auto _ : state) {
        d.step();
        d.stage.invalidateAll();
        auto r = d.stage.compose(d.target);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_DecorationStepFullCompose)->Unit(benchmark::kMicrosecond);

// Nothing changed: what an idle frame costs.
void BM_IdleCompose(benchmark::State& state) {
    Decoration d;
    for (auto _ : state) {
        bool damaged = d.stage.hasDamage();
        benchmark::DoNotOptimize(damaged);
        if (damaged) d.stage.compose(d.target);
    }
}
BENCHMARK(BM_IdleCompose)->Unit(benchmark::kMicrosecond);

}  // namespace
