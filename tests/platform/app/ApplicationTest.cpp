// The window, the loop and presenting, on SDL's dummy video driver with the clock driven by
// hand.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/app/Application.h"
#include "platform/app/DisplayPreloader.h"
#include "platform/app/Timer.h"
#include "platform/assets/AssetLibrary.h"
#include "platform/assets/Assets.h"
#include "platform/core/Busy.h"
#include "platform/core/Clock.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TimerEvent.h"

using plat::Application;
using plat::Dynamic;
using plat::Event;
using plat::ListenerId;
using plat::Record;

namespace {

// Each test gets a fresh Application on SDL's dummy video driver and a monotonic clock that
// returns the member now, so a test moves time by adding to now and then running a turn. Turns are
// run one at a time, never through exec, except where the clock is handed back first.
class Loop : public ::testing::Test {
  protected:
    // Milliseconds returned by the hand-driven clock; nothing moves it but the tests.
    int64_t now = 10'000;
    std::unique_ptr<Application> app;
    plat::Window* window = nullptr;
    plat::Stage* stage = nullptr;

    void SetUp() override {
        // Override priority makes the dummy driver win over any SDL_VIDEODRIVER setting in the
        // environment.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // The clock is replaced before the Application exists, so the application reads the hand
        // clock from its first call.
        plat::clock::setMonotonicSource([this] { return now; });
        app = std::make_unique<Application>();
    }
    void TearDown() override {
        // The application is torn down while the hand clock is still installed; then the real
        // clock is restored and the loaded assets are dropped, so one test's libraries do not
        // reach the next.
        app.reset();
        plat::clock::resetSources();
        plat::Assets::unloadAll();
    }
    void open(plat::RecordPtr attributes) {
        window = app->createWindow(attributes);
        stage = window->stage();
    }
    // The background 0x102030 set here is the colour the tests read back from the screen wherever
    // nothing is drawn.
    void open(int w = 320, int h = 200) {
        auto a = Record::make({{u"width", w}, {u"height", h}, {u"frameRate", 30}});
        a->set(u"context", Record::make({{u"background", 0x102030}}));
        open(a);
    }
    bool turn() { return app->runTurn(0); }
    // The window surface's pixel at (x, y), as 0xRRGGBB.
    uint32_t screenPixel(int x, int y) {
        // Reads the surface SDL presents, as 32 bits per pixel, so it expects a 4-byte pixel
        // format.
        SDL_Surface* s = SDL_GetWindowSurface(static_cast<SDL_Window*>(window->nativeHandle()));
        Uint8 r, g, b;
        // pitch is the row length in bytes, which may exceed width times 4, so rows are found by
        // pitch.
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        // SDL_GetRGB decodes through the surface's own format, whatever its channel order.
        SDL_GetRGB(reinterpret_cast<const uint32_t*>(row)[x], s->format, &r, &g, &b);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }
    // Queues one SDL event: a motion carries its position in motion, any other type is a
    // left-button event at (x, y). The loop handles it on the next turn.
    void push(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
};

}  // namespace

TEST_F(Loop, WindowFollowsItsAttributesAndHoldsTheRootClip) {
    open(320, 200);
    EXPECT_EQ(Application::current(), app.get());
    EXPECT_EQ(window->width(), 320);
    EXPECT_EQ(window->height(), 200);
    EXPECT_EQ(stage->stageWidth(), 320);
    EXPECT_EQ(stage->stageHeight(), 200);
    EXPECT_EQ(stage->window(), window);
    EXPECT_EQ(stage->color(), 0x102030u);
    EXPECT_EQ(window->frameRate(), 30);
    ASSERT_EQ(stage->numChildren(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<plat::MovieClip>(stage->getChildAt(0)));
    EXPECT_FALSE(window->fullscreen());
    // A second call returns the same window even with null attributes.
    EXPECT_EQ(app->createWindow(nullptr), window) << "one window per application";
}

TEST_F(Loop, PresentsDamageAtTheFrameRateOnly) {
    open(320, 200);
    turn();
    EXPECT_EQ(window->frameStats().frames, 1) << "the first frame shows the background";
    EXPECT_EQ(screenPixel(5, 5), 0x102030u);

    // Ten turns 40 ms apart, 400 ms in all, with nothing damaged.
    for (int i = 0; i < 10; ++i) {
        now += 40;
        turn();
    }
    EXPECT_EQ(window->frameStats().frames, 1) << "nothing changed, nothing presented";

    auto bitmap = std::make_shared<plat::Bitmap>(
        std::make_shared<plat::BitmapData>(10, 10, false, 0xFFFF0000));
    bitmap->setX(100);
    bitmap->setY(50);
    std::static_pointer_cast<plat::DisplayObjectContainer>(stage->getChildAt(0))->addChild(bitmap);
    turn();
    EXPECT_EQ(window->frameStats().frames, 2);
    EXPECT_EQ(screenPixel(105, 55), 0xFF0000u);
    EXPECT_EQ(screenPixel(5, 5), 0x102030u);
    const auto& rects = window->frameStats().lastRects;
    ASSERT_FALSE(rects.empty());
    int64_t area = 0;
    for (const auto& r : rects) area += int64_t(r.w) * r.h;
    // A quarter of 320 x 200 is 16000 pixels, far more than the 10 x 10 bitmap needs.
    EXPECT_LT(area, 320 * 200 / 4) << "only the damaged part is composed";

    bitmap->setX(200);
    now += 10;
    turn();
    // At 30 fps a frame is about 33.3 ms; frame 2 went out at now = 10400, so 10 ms later at 10410
    // is too early.
    EXPECT_EQ(window->frameStats().frames, 2) << "the next frame is not due yet";
    now += 24;
    turn();
    // At 10434 it is 34 ms after frame 2, so the frame is due.
    EXPECT_EQ(window->frameStats().frames, 3);
    EXPECT_EQ(screenPixel(205, 55), 0xFF0000u);
    // Moving the bitmap damages its old place too, which is painted back to the background.
    EXPECT_EQ(screenPixel(105, 55), 0x102030u);
}

TEST_F(Loop, ABurstOfSizeChangesGivesOneResizeWithTheFinalSize) {
    open(320, 200);
    turn();
    std::vector<std::pair<int, int>> seen;
    stage->addEventListener(Event::RESIZE, ListenerId::fromToken(ListenerId::newToken()),
                            [&](Event&) {
                                seen.push_back({stage->stageWidth(), stage->stageHeight()});
                            });
    auto* sdl = static_cast<SDL_Window*>(window->nativeHandle());
    // Three size changes before one turn must give a single RESIZE carrying the last size, 600 x
    // 800.
    SDL_SetWindowSize(sdl, 400, 300);
    SDL_SetWindowSize(sdl, 500, 350);
    SDL_SetWindowSize(sdl, 600, 800);
    turn();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(600, 800));
    EXPECT_EQ(window->width(), 600);
    EXPECT_EQ(window->resizeCount(), 1);
    // Everything is composed again into the new surface.
    now += 40;
    turn();
    int64_t area = 0;
    for (const auto& r : window->frameStats().lastRects) area += int64_t(r.w) * r.h;
    // The whole new surface, 600 x 800 = 480000 pixels, is composed again.
    EXPECT_EQ(area, 600 * 800);
    EXPECT_EQ(screenPixel(590, 790), 0x102030u);
}

TEST_F(Loop, PointerEventsReachTheStageInWindowPixels) {
    open(320, 200);
    auto button = std::make_shared<plat::Sprite>();
    button->addChild(std::make_shared<plat::Bitmap>(
        std::make_shared<plat::BitmapData>(40, 20, false, 0xFF00FF00)));
    button->setX(100);
    button->setY(100);
    std::static_pointer_cast<plat::DisplayObjectContainer>(stage->getChildAt(0))->addChild(button);
    std::vector<std::u16string> got;
    for (const char16_t* type :
         {plat::MouseEvent::MOUSE_DOWN, plat::MouseEvent::MOUSE_UP, plat::MouseEvent::CLICK,
          plat::MouseEvent::MOUSE_OVER, plat::MouseEvent::MOUSE_OUT}) {
        button->addEventListener(type, ListenerId::fromToken(ListenerId::newToken()),
                                 [&](Event& e) { got.push_back(e.type()); });
    }
    // The first move lands outside the button and the second inside, which gives mouseOver; down
    // at (110, 105) and up at (111, 106) both fall inside, so a click follows the up.
    push(SDL_MOUSEMOTION, 10, 10);
    push(SDL_MOUSEMOTION, 110, 105);
    push(SDL_MOUSEBUTTONDOWN, 110, 105);
    push(SDL_MOUSEBUTTONUP, 111, 106);
    turn();
    // Leaving the button in a later turn gives mouseOut.
    push(SDL_MOUSEMOTION, 300, 10);
    turn();
    const std::vector<std::u16string> expected = {u"mouseOver", u"mouseDown", u"mouseUp", u"click",
                                                  u"mouseOut"};
    EXPECT_EQ(got, expected);
}

TEST_F(Loop, TimersFireInTheLoopOncePerTurn) {
    open(100, 100);
    plat::Timer t(1);
    int fired = 0;
    t.addEventListener(plat::TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                       [&](Event&) { ++fired; });
    t.start();
    // 50 ms pass but two turns give one firing: the missed periods are not caught up, and the
    // second turn, with no time passed, fires nothing.
    now += 50;
    turn();
    turn();
    EXPECT_EQ(fired, 1);
    for (int i = 0; i < 20; ++i) {
        now += 1;
        turn();
    }
    // Each turn 1 ms later fires once more: 1 + 20 = 21.
    EXPECT_EQ(fired, 21);
}

TEST_F(Loop, ClosingTheWindowEndsTheLoopWithZero) {
    open(100, 100);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    // exec runs on the real clock, since now would never advance while exec holds the thread.
    plat::clock::resetSources();
    EXPECT_EQ(app->exec(), 0);
}

TEST_F(Loop, QuitEndsTheLoopWithItsCode) {
    open(100, 100);
    plat::Timer t(1, 1);
    t.addEventListener(plat::TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                       [&](Event&) { app->quit(7); });
    plat::clock::resetSources();
    t.start();
    EXPECT_EQ(app->exec(), 7);
}

// Work that keeps the main thread from the loop (a picture decoding) polls busy: a quit or a
// close of the window that came meanwhile ends the process with 0 there; anything else waits
// for the loop.
using LoopDeathTest = Loop;
TEST_F(LoopDeathTest, AQuitWhileTheMainThreadIsBusyEndsTheProcessWithZero) {
    open(100, 100);
    // Calls busy::poll in a tight loop for ms milliseconds of real time, standing in for long work
    // on the main thread.
    auto pollFor = [](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) plat::busy::poll();
    };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&motion);
    pollFor(50);
    // The motion event was not taken by polling and is still queued for the loop.
    EXPECT_TRUE(SDL_HasEvent(SDL_MOUSEMOTION)) << "other events stay for the loop";

    // The block runs in a child process; it reaches exit(1) only if polling did not end the
    // process, and the test needs exit code 0. The stderr line shows the case where the quit was
    // ignored.
    EXPECT_EXIT(
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            pollFor(1000);
            std::fprintf(stderr, "still running\n");
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    // The close event names this window by its SDL window ID, so polling treats it as this window
    // being closed.
    EXPECT_EXIT(
        {
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID =
                SDL_GetWindowID(static_cast<SDL_Window*>(window->nativeHandle()));
            SDL_PushEvent(&close);
            pollFor(1000);
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Loop, HiddenWindowComposesNothing) {
    auto a = Record::make({{u"width", 100}, {u"height", 100}, {u"hidden", true}});
    open(a);
    for (int i = 0; i < 5; ++i) {
        now += 40;
        turn();
    }
    EXPECT_TRUE(window->hidden());
    // No frame is ever presented while the window is hidden, over 200 ms of turns.
    EXPECT_EQ(window->frameStats().frames, 0);
}

TEST_F(Loop, PreloaderRunsBetweenTurnsAndTheBarLeavesWhenDone) {
    open(200, 100);
    // A library with three pictures to preload.
    const std::string dir = ::testing::TempDir() + "q2-preload/";
    std::filesystem::create_directories(dir);
    std::vector<plat::AssetLibrary::Entry> entries;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        // Each file holds an encoded 4 x 4 PNG so the library has real pictures to decode.
        std::ofstream(dir + name, std::ios::binary) << plat::BitmapData(4, 4).encodePng();
        entries.push_back(
            {plat::fromUtf8(name), plat::fromUtf8(name), plat::AssetType::IMAGE, u"", true});
    }
    auto lib = std::make_shared<plat::AssetLibrary>(entries, plat::fromUtf8(dir));

    plat::DisplayPreloader display(stage);
    std::vector<std::pair<int, int>> progress;
    int completes = 0, started = 0;
    auto& pre = app->preloader();
    // Each progress report is recorded and passed on to the bar.
    pre.onProgress.push_back([&](int loaded, int total) {
        progress.push_back({loaded, total});
        display.update(loaded, total);
    });
    // Completion starts the display's own ending; display.onComplete then counts it, and the bar
    // leaves the stage.
    pre.onComplete.push_back([&] {
        ++completes;
        display.start();
    });
    display.onComplete.push_back([&] { ++started; });
    pre.addLibrary(lib);
    pre.load();
    EXPECT_TRUE(pre.loading());
    // Each picture takes 5 ms: the loop's budget per turn holds about one.
    plat::clock::setMonotonicSource([this] { return now += 5; });
    // At most ten turns, stopping as soon as loading ends.
    for (int i = 0; i < 10 && pre.loading(); ++i) {
        if (i == 0) {
            turn();
            EXPECT_TRUE(display.showing());
            EXPECT_EQ(stage->numChildren(), 2) << "the bar sits above the root clip";
        } else {
            turn();
        }
    }
    EXPECT_FALSE(pre.loading());
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(display.showing());
    EXPECT_EQ(stage->numChildren(), 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
    // Both calls give the same pointer, so the picture is decoded once and kept.
    EXPECT_EQ(lib->getBitmapData(u"p0.png"), lib->getBitmapData(u"p0.png"));
    turn();
    EXPECT_EQ(completes, 1) << "completes once";
}

// What the end of preloading shows (the game's first frame) goes out in that same turn,
// not at the next step of the frame rhythm; after it the rhythm holds again.
TEST_F(Loop, TheFirstFrameAfterPreloadingIsNotHeldBack) {
    open(200, 100);
    turn();
    ASSERT_EQ(window->frameStats().frames, 1);
    auto root = std::static_pointer_cast<plat::DisplayObjectContainer>(stage->getChildAt(0));
    auto& pre = app->preloader();
    pre.onComplete.push_back([&] {
        root->addChild(std::make_shared<plat::Bitmap>(
            std::make_shared<plat::BitmapData>(10, 10, false, 0xFFFF0000)));
    });
    pre.addLibraryName(u"no-such-library");  // one item, done at once
    pre.load();
    // Frame 1 went out at now = 10000, and this turn at 10005 presents frame 2 even though 33 ms
    // have not passed.
    now += 5;
    turn();
    EXPECT_FALSE(pre.loading());
    EXPECT_EQ(window->frameStats().frames, 2) << "5 ms after the last frame, at 30 fps";
    EXPECT_EQ(screenPixel(5, 5), 0xFF0000u);
    // Moves the bitmap added on completion, which damages the stage again.
    root->getChildAt(0)->setX(50);
    now += 5;
    turn();
    EXPECT_EQ(window->frameStats().frames, 2) << "the next frame waits for its time";
    // At 10040 it is 35 ms after frame 2 at 10005, past the 33.3 ms of 30 fps, so frame 3 goes
    // out.
    now += 30;
    turn();
    EXPECT_EQ(window->frameStats().frames, 3);
}

TEST_F(Loop, PreloaderLoadsANamedLibraryAndGoesOnWhenItIsMissing) {
    // A Preloader without a window, stepped by hand until step returns false.
    plat::Preloader pre;
    int completes = 0;
    pre.onComplete.push_back([&] { ++completes; });
    // No path is registered yet for "default", so loading reports an error naming it on stderr and
    // still completes once.
    pre.addLibraryName(u"default");
    pre.load();
    ::testing::internal::CaptureStderr();
    while (pre.step()) {
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(completes, 1);
    EXPECT_NE(err.find("default"), std::string::npos) << err;

    plat::Preloader built;
    // Points "default" at the manifest in the build directory, so the second preloader can load
    // it.
    plat::Assets::libraryPaths()[u"default"] =
        plat::fromUtf8(std::string(Q2_BINARY_DIR) + "/manifest/default.json");
    built.addLibraryName(u"default");
    built.load();
    ::testing::internal::CaptureStderr();  // the font classes are the game's, unknown here
    while (built.step()) {
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(plat::Assets::getLibrary(u"default"));
    EXPECT_EQ(built.loaded(), built.total());
    EXPECT_GT(built.total(), 1) << "the library and its preloaded entries";
}
