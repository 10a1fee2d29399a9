// A small program for the end-to-end tests of the window and loop: a 1200 x 800 window with a
// picture, a text field and a button. It prints one line per thing a test waits for:
//   "ready W H"          the first frame is on screen
//   "click"              the button's "click" listener ran
//   "resize W H"         the stage's "resize"
//   "stats ..."          with --report-ms=N: timer firings, loop turns, frames and CPU
//                        seconds over the N ms after start-up, then "stats" again each N ms
// Scenes (--scene=): "probe" (default) as above; "rain" five full-size layers with 20 drops
// moved every 10 ms on the top one; "rain-full" the same with the whole stage damaged each
// step. --timer-ms=D starts a repeating timer of D ms (the game's is 1 ms).
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/app/Application.h"
#include "platform/app/System.h"
#include "platform/app/Timer.h"
#include "platform/core/Clock.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TimerEvent.h"
#include "platform/text/TextField.h"
#include "platform/ui/Button.h"

using namespace plat;

namespace {

// Adds user and system CPU time of the process, each as whole seconds plus microseconds over a
// million: 1 s 250000 µs of user time and 0 s 500000 µs of system time give 1.75. The report
// subtracts the value saved by mark to get the CPU time of one interval.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Returns the text after "--name=" in the first argument that starts with it, skipping argv[0].
// For "--timer-ms=5" the prefix "--timer-ms=" is 11 characters long and the result is "5". An
// argument "--scene=" with nothing after it gives an empty string, not the fallback.
std::string option(int argc, char** argv, const char* name, const char* fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    // No argument matched, so the fallback is the value.
    return fallback;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Each line is flushed at once, so a test reading the output through a pipe sees it as soon as
    // it is said and not when the buffer fills.
    std::fflush(stdout);
}

std::shared_ptr<BitmapData> picture(int w, int h) {
    // Four coloured quarters, so a screenshot shows where the picture is.
    auto p = std::make_shared<BitmapData>(w, h, false, 0xFFCC3333);
    // The right quarters start at w / 2 and are w - w / 2 wide, so odd sizes are still fully
    // covered: for w = 301 the left half is 150 pixels wide and the right one starts at 150 and is
    // 151 wide. The same holds for the bottom quarters with h.
    p->fillRect(Rectangle{double(w / 2), 0, double(w - w / 2), double(h / 2)}, 0xFF33CC33);
    p->fillRect(Rectangle{0, double(h / 2), double(w / 2), double(h - h / 2)}, 0xFF3333CC);
    p->fillRect(Rectangle{double(w / 2), double(h / 2), double(w - w / 2), double(h - h / 2)},
                0xFFEEEE33);
    return p;
}

// Builds the rain scenes once through build, and then step redraws the top layer on each firing of
// the 10 ms timer in main. Both methods share the drop list, the generator and the stage pointer
// that build sets.
struct Rain {
    std::shared_ptr<BitmapData> layer;
    std::shared_ptr<BitmapData> drop;
    std::vector<Point> drops;
    // The fixed seed gives the same drop positions on every run, so runs can be compared.
    std::mt19937 rng{7};
    Stage* stage = nullptr;
    bool fullDamage = false;

    void build(DisplayObjectContainer& root, Stage& s, bool full) {
        stage = &s;
        fullDamage = full;
        const int w = 1200, h = 800;
        root.addChild(std::make_shared<Bitmap>(picture(w, h)));  // background
        for (int i = 0; i < 3; ++i) {                            // two pictures and the text
            auto l = std::make_shared<BitmapData>(w, h, true, 0);
            // Each of these transparent full-size layers holds one half-transparent white
            // rectangle, 200 x 300, at x = 100, 400 and 700.
            l->fillRect(Rectangle{100.0 + 300 * i, 100, 200, 300}, 0x80FFFFFF);
            root.addChild(std::make_shared<Bitmap>(l));
        }
        layer = std::make_shared<BitmapData>(w, h, true, 0);  // the drops
        root.addChild(std::make_shared<Bitmap>(layer));
        drop = std::make_shared<BitmapData>(3, 24, true, 0xC0FFFFFF);
        std::uniform_real_distribution<double> x(0, w), y(0, h);
        // Twenty drops are spread at random over the whole 1200 x 800 stage.
        for (int i = 0; i < 20; ++i) drops.push_back(Point{x(rng), y(rng)});
    }
    void step() {
        // As the game does it: clear the layer, draw every drop again.
        layer->fillRect(layer->rect(), 0x00FFFFFF);
        std::uniform_real_distribution<double> x(0, 1200);
        for (auto& d : drops) {
            // At one step per 10 ms a drop falls 600 pixels and drifts 100 pixels left per second.
            d.y += 6;
            d.x -= 1;
            // A drop that has fallen below the stage restarts at y = -24, one drop height above
            // the top, so it slides in rather than appearing, at a new random x.
            if (d.y > 800) d = Point{x(rng), -24};
            // Positions are floored to whole pixels before the copy.
            layer->copyPixels(*drop, drop->rect(), Point{std::floor(d.x), std::floor(d.y)},
                              drop.get(), std::nullopt, true);
        }
        // Only the "rain-full" scene sets fullDamage, so it measures composing the whole stage
        // each step against the plain scene's drop areas.
        if (fullDamage) stage->invalidateAll();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string scene = option(argc, argv, "scene", "probe");
    // std::stoi throws on text that is not a number, so "--timer-ms=abc" ends the program with an
    // uncaught exception.
    const int timerMs = std::stoi(option(argc, argv, "timer-ms", "0"));
    const int reportMs = std::stoi(option(argc, argv, "report-ms", "0"));

    Application app;
    auto attributes = Record::make({{u"width", 1200},
                                    {u"height", 800},
                                    {u"title", u"window_probe"},
                                    {u"resizable", true},
                                    {u"frameRate", 30},
                                    {u"x", nullptr},
                                    {u"y", nullptr},
                                    {u"fullscreen", false},
                                    {u"hidden", false},
                                    {u"borderless", false}});
    // The stage background is white, vsync is off and hardware is requested.
    attributes->set(
        u"context",
        Record::make({{u"background", 0xFFFFFF}, {u"vsync", false}, {u"hardware", true}}));
    System::parseArguments(*attributes, argc, argv);
    Window* window = app.createWindow(attributes);
    Stage* stage = window->stage();
    // The scenes put their content under the stage's first child; ApplicationTest checks that this
    // child is a MovieClip.
    auto root = std::static_pointer_cast<DisplayObjectContainer>(stage->getChildAt(0));

    // A burst of size changes gives one "resize" with the final size (see ApplicationTest), so
    // each line carries the stage's size after the change.
    stage->addEventListener(Event::RESIZE, ListenerId::fromToken(ListenerId::newToken()),
                            [&](Event&) {
                                say("resize " + std::to_string(stage->stageWidth()) + " " +
                                    std::to_string(stage->stageHeight()));
                            });

    // Both live outside the branch because their listeners capture them by reference and must
    // outlive app.exec; the timer is only started for the rain scenes.
    Rain rain;
    Timer rainTimer(10);
    // Every scene name other than "probe" builds rain; only "rain-full" turns on full damage, so
    // an unknown name runs plain rain.
    if (scene == "probe") {
        auto pic = std::make_shared<Bitmap>(picture(300, 200));
        pic->setX(50);
        pic->setY(50);
        root->addChild(pic);

        auto text = std::make_shared<TextField>();
        TextFormat format;
        format.size = 40;
        format.color = 0x000000;
        text->setDefaultTextFormat(format);
        text->setText(u"Probe text");
        text->setAutoSize(TextFieldAutoSize::LEFT);
        text->setX(450);
        text->setY(80);
        root->addChild(text);

        auto button = std::make_shared<Button>(u"Press me");
        TextFormat label;
        label.size = 28;
        // The 28-point label format is set for the UP state only.
        button->setTextFormatForState(ButtonState::UP, label);
        button->setX(50);
        button->setY(400);
        // The button covers (50, 400) to (290, 480); a test clicking it must aim inside that box.
        button->setWidth(240);
        button->setHeight(80);
        root->addChild(button);
        button->addEventListener(MouseEvent::CLICK, ListenerId::fromToken(ListenerId::newToken()),
                                 [](Event&) { say("click"); });
    } else {
        rain.build(*root, *stage, scene == "rain-full");
        rainTimer.addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                                   [&](Event&) { rain.step(); });
        rainTimer.start();
    }

    int64_t fired = 0;
    // The timer object always exists, with a harmless 1 ms period when none was asked for, but is
    // only started when timerMs > 0, so by default fired stays 0.
    Timer fast(timerMs > 0 ? timerMs : 1);
    if (timerMs > 0) {
        fast.addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                              [&](Event&) { ++fired; });
        fast.start();
    }

    // Readiness and the figures come from timers of their own: a static screen gives the
    // loop no other reason to wake.
    bool ready = false;
    int64_t windowStart = 0, firedAtStart = 0, turnsAtStart = 0, framesAtStart = 0,
            pixelsAtStart = 0;
    double cpuAtStart = 0;
    // Starts a new interval by saving the time and every counter; it runs at readiness and after
    // each report, so each stats line covers the time since the previous one.
    auto mark = [&] {
        windowStart = clock::monotonicMillis();
        firedAtStart = fired;
        turnsAtStart = app.turns();
        framesAtStart = window->frameStats().frames;
        pixelsAtStart = window->frameStats().pixels;
        cpuAtStart = cpuSeconds();
    };
    // With reportMs = 0 the 1000 ms period is never used, since the timer is only started when
    // reportMs > 0.
    Timer report(reportMs > 0 ? reportMs : 1000);
    report.addEventListener(
        TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()), [&](Event&) {
            const int64_t now = clock::monotonicMillis();
            // Every rate divides by this; 60 frames over 2000 ms give frames_per_s=30.0, and 0.1 s
            // of CPU over 2 s gives cpu_s_per_min=3.00.
            const double secs = (now - windowStart) / 1000.0;
            const double cpu = cpuSeconds() - cpuAtStart;
            char line[256];
            std::snprintf(
                line, sizeof line,
                "stats ms=%lld timer_per_s=%.0f turns_per_s=%.0f frames_per_s=%.1f cpu_s=%.3f "
                "cpu_s_per_min=%.2f px_per_frame=%lld last_rects=%zu",
                static_cast<long long>(now - windowStart), (fired - firedAtStart) / secs,
                (app.turns() - turnsAtStart) / secs,
                (window->frameStats().frames - framesAtStart) / secs, cpu, cpu / secs * 60,
                static_cast<long long>(window->frameStats().frames > framesAtStart
                                           ? (window->frameStats().pixels - pixelsAtStart) /
                                                 (window->frameStats().frames - framesAtStart)
                                           : 0),
                window->frameStats().lastRects.size());
            say(line);
            mark();
        });
    Timer readyCheck(5);
    readyCheck.addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                                [&](Event&) {
                                    // Waits for the first presented frame; the flag also covers
                                    // any firing that comes after stop.
                                    if (ready || window->frameStats().frames == 0) return;
                                    ready = true;
                                    readyCheck.stop();
                                    // The window's size is printed here, while "resize" prints the
                                    // stage's.
                                    say("ready " + std::to_string(window->width()) + " " +
                                        std::to_string(window->height()));
                                    mark();
                                    // Reports start only once ready, so the first stats interval
                                    // begins with the first frame on screen.
                                    if (reportMs > 0) report.start();
                                });
    readyCheck.start();
    app.exec();
    // Whatever exec returns, the program prints "closed" and exits with 0.
    say("closed");
    return 0;
}
