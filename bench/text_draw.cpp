// deps: platform_text
// One character drawn the way the game's character grid draws it: a fresh text field, its
// text and format set, auto-sized, drawn into the text canvas under a translation at a
// colour transform carrying the cell's alpha.
#include <benchmark/benchmark.h>

#include "platform/display/BitmapData.h"
#include "platform/text/Font.h"
#include "platform/text/TextField.h"

namespace {

using namespace plat;

const String kChars =
    u"\u96e8\u304c\u964d\u3063\u3066\u3044\u308b\u3002\u7269\u8a9e\u306f"
    u"\u59cb\u307e\u308a\u3001\u5c11\u5973\u306f\u7a93\u306e\u5916\u3092"
    u"\u898b\u3066\u3044\u305f\u3002ABCxyz";

void registerStageFont() {
    static const bool done = [] {
        Font::registerFont(std::make_shared<Font>(u"BIZ UDPMincho", fromUtf8(Q2_FONT_MINCHO)));
        return true;
    }();
    (void)done;
}

void drawOne(BitmapData& canvas, char16_t c, int cell) {
    TextField field;
    field.setText(String(1, c));
    TextFormat format(u"BIZ UDPMincho", 24.0, 0u);
    format.letterSpacing = 0.0;
    format.leftMargin = 0.0;
    field.setTextFormat(format);
    field.setAutoSize(TextFieldAutoSize::LEFT);
    Matrix m;
    m.translate(40.0 * (cell % 25), 40.0 * (cell / 25 % 10));
    canvas.draw(field, m, ColorTransform(1, 1, 1, 0.5));
}

void BM_DrawCharacterAtHalfAlpha(benchmark::State& state) {
    registerStageFont();
    BitmapData canvas(1200, 800, true, 0x00FFFFFF);
    for (size_t i = 0; i < kChars.size(); ++i) drawOne(canvas, kChars[i], int(i));  // warm caches
    size_t i = 0;
    for (auto _ : state) {
        drawOne(canvas, kChars[i % kChars.size()], int(i % 250));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawCharacterAtHalfAlpha)->Unit(benchmark::kMicrosecond);

// The layout part alone (no drawing): what width() and height() cost a fresh field.
void BM_LayOutCharacter(benchmark::State& state) {
    registerStageFont();
    size_t i = 0;
    for (auto _ : state) {
        TextField field;
        field.setText(String(1, kChars[i++ % kChars.size()]));
        field.setTextFormat(TextFormat(u"BIZ UDPMincho", 24.0, 0u));
        field.setAutoSize(TextFieldAutoSize::LEFT);
        benchmark::DoNotOptimize(field.width());
    }
}
BENCHMARK(BM_LayOutCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace
