// deps: platform_display
// Decoding the game's own pictures from their bytes, as the asset library does at start-up
// and when a tag names a picture: a background JPEG, the text box's PNG, a figure's PNG.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/display/BitmapData.h"

namespace {

std::string bytesOf(const char* name) {
    std::ifstream in(std::string(Q2_SOURCE_DIR) + "/data/img/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

void decode(benchmark::State& state, const char* name) {
    const std::string bytes = bytesOf(name);
    if (bytes.empty()) {
        state.SkipWithError("the picture is missing");
        return;
    }
    for (auto _ : state) {
        auto picture = plat::BitmapData::fromBytes(bytes);
        benchmark::DoNotOptimize(picture);
        if (!picture) state.SkipWithError("the picture does not decode");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK_CAPTURE(decode, street_jpg, "street.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, text_back_png, "text_back.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, mio_png, "mio.png")->Unit(benchmark::kMillisecond);
