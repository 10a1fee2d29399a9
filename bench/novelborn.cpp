// deps: components
// Character-by-character reveal of long scripts: the cost per character must not grow with
// the number of pages.
#include "components/NovelBorn.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "screen/EventScript.h"

using plat::String;

namespace {

// Pages as the game's scripts look: a picture tag, lines of Japanese text, one of them
// wrapping at 25; every tenth page overflows the 5 rows and continues on a page of its own.
String makeScript(int pages) {
    const String line20 = u"雨の音が静かに窓を叩いている。彼女はまだ来ない。";
    const String line30 =
        u"約束の時間はとうに過ぎていたが、僕は傘を畳んで駅の改札の前に立ち続けた。";
    String script;
    for (int p = 0; p < pages; ++p) {
        if (p > 0) script += u"\r\n\r\n";
        script +=
            String(eventscript::kImg) + u"pic" + plat::fromUtf8(std::to_string(p % 7)) + u"\r\n";
        script += line20 + u"\r\n" + line30 + u"\r\n" + line20.substr(0, 10);
        if (p % 10 == 9) script += u"\r\n" + line20 + u"\r\n" + line20 + u"\r\n" + line20;
    }
    return script;
}

// The script of range(0) pages revealed as the game does it: one show per character, a
// click (reStart) between pages. With withStart, the time includes start, which splits the
// whole script once; without, only the reveal is timed. Reports ns_per_char.
void reveal(benchmark::State& state, bool withStart) {
    const String script = makeScript(static_cast<int>(state.range(0)));
    int64_t revealed = 0;
    velmo::game::NovelBorn nb;
    nb.set([&](const String&, const String&) { ++revealed; },
           [&](const String&, const String&) { ++revealed; }, [] {}, [] {},
           [](const String&, const String&) {}, u"\r", u"\r\r", eventscript::tagList());
    nb.setTextSpeed(1);
    nb.reSize_set(25, 5);
    double seconds = 0;
    for (auto _ : state) {
        nb.logs.clear();
        auto t0 = std::chrono::steady_clock::now();
        nb.start(script);
        if (!withStart) t0 = std::chrono::steady_clock::now();
        for (;;) {
            while (nb.runFlag) nb.show();
            if (nb.finFlag) break;
            nb.reStart();
        }
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        seconds += s;
        state.SetIterationTime(s);
    }
    state.counters["chars_per_run"] =
        static_cast<double>(revealed) / static_cast<double>(state.iterations());
    state.counters["ns_per_char"] = seconds * 1e9 / static_cast<double>(revealed);
}

void BM_Reveal(benchmark::State& state) { reveal(state, false); }
void BM_StartAndReveal(benchmark::State& state) { reveal(state, true); }

}  // namespace

BENCHMARK(BM_Reveal)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_StartAndReveal)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
