// The start-up in process: create from its configuration to the exit code, the full-screen
// event, and the start guarded by the stage's uncaught-error listeners.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/Application.h"
#include "platform/app/System.h"
#include "platform/app/Timer.h"
#include "platform/assets/Assets.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/events/FullScreenEvent.h"
#include "platform/events/TimerEvent.h"
#include "platform/events/UncaughtErrorEvent.h"
#include "platform/text/Font.h"
#include "screen/DocumentClass.h"
#include "startup/ApplicationMain.h"
#include "startup/FontAssets.h"
#include "startup/ManifestResources.h"
#include "tests/screen/ScreenFixture.h"

using plat::Event;
using plat::ListenerId;
using plat::Record;
using plat::String;

namespace {

// A stage with the game's library and fonts, as after preloading; records the stage's
// "resize" and "fullScreen" events.
class GuardedStart : public ::testing::Test {
  protected:
    std::shared_ptr<plat::Stage> stage = std::make_shared<plat::Stage>(1200, 800);
    std::vector<String> events;
    bool fullScreenFields = false;

    void SetUp() override {
        registerClasses();
        plat::Assets::unloadAll();
        ManifestResources::init(nullptr);
        ASSERT_TRUE(plat::Assets::loadLibrary(u"default"));
        stage->addChild(std::make_shared<plat::MovieClip>());
        listen(Event::RESIZE, [this](Event& e) { events.push_back(e.type()); });
        listen(Event::FULLSCREEN, [this](Event& e) {
            events.push_back(e.type());
            auto* full = dynamic_cast<plat::FullScreenEvent*>(&e);
            fullScreenFields = full && full->fullScreen() && full->interactive() && !e.bubbles() &&
                               !e.cancelable();
        });
    }
    void TearDown() override {
        stage.reset();
        plat::Assets::unloadAll();
        plat::Font::clearRegistry();
    }
    void listen(const char16_t* type, plat::Listener fn) {
        stage->addEventListener(type, ListenerId::fromToken(ListenerId::newToken()), std::move(fn));
    }
    // Registers an "uncaughtError" listener that records the error's text and, if asked,
    // handles it.
    void catchErrors(std::vector<String>& texts, bool handle) {
        stage->uncaughtErrorEvents().addEventListener(
            plat::UncaughtErrorEvent::UNCAUGHT_ERROR, ListenerId::fromToken(ListenerId::newToken()),
            [&texts, handle](Event& e) {
                texts.push_back(static_cast<plat::UncaughtErrorEvent&>(e).text());
                if (handle) e.preventDefault();
            });
    }
    std::shared_ptr<plat::DisplayObjectContainer> rootClip() {
        return std::dynamic_pointer_cast<plat::DisplayObjectContainer>(stage->getChildAt(0));
    }
};

}  // namespace

TEST_F(GuardedStart, FullScreenEventSaysFullScreenAndInteractive) {
    stage->setFullScreen(true);
    ApplicationMain::start(stage.get());
    EXPECT_EQ(events, (std::vector<String>{u"resize", u"fullScreen"}));
    EXPECT_TRUE(fullScreenFields);
}

// Without an "uncaughtError" listener the start is not guarded: the error leaves start.
TEST_F(GuardedStart, WithoutAListenerAnErrorLeavesStart) {
    listen(Event::RESIZE, [](Event&) { throw plat::Error(u"resize failed"); });
    EXPECT_FALSE(stage->uncaughtErrorEvents().enabled());
    EXPECT_THROW(ApplicationMain::start(stage.get()), plat::Error);
}

// With a listener, an error ends the steps where it is thrown and goes to the listener; the
// steps after it do not run.
TEST_F(GuardedStart, AnErrorGoesToTheStagesListenerAndEndsTheSteps) {
    std::vector<String> errors;
    catchErrors(errors, true);
    EXPECT_TRUE(stage->uncaughtErrorEvents().enabled());
    listen(Event::RESIZE, [](Event&) { throw plat::Error(u"resize failed"); });
    stage->setFullScreen(true);
    EXPECT_NO_THROW(ApplicationMain::start(stage.get()));
    EXPECT_EQ(errors, std::vector<String>{u"resize failed"});
    EXPECT_EQ(events, std::vector<String>{u"resize"}) << "no fullScreen after the error";
    EXPECT_EQ(rootClip()->numChildren(), 1) << "the game was built before the error";
}

// An error in building the game itself, a layout the parser rejects, is caught the same
// way: nothing after it runs.
class BrokenLayoutStart : public screen_test::ScreenTest {};

TEST_F(BrokenLayoutStart, TheParsersErrorGoesToTheListener) {
    files["data/stage_yoko.xml"] = "<layout><img name=\"x\"</layout>";
    writeLibrary();
    stage = std::make_shared<plat::Stage>(1200, 800);
    std::vector<String> errors;
    stage->uncaughtErrorEvents().addEventListener(
        plat::UncaughtErrorEvent::UNCAUGHT_ERROR, ListenerId::fromToken(ListenerId::newToken()),
        [&errors](Event& e) {
            errors.push_back(static_cast<plat::UncaughtErrorEvent&>(e).text());
            e.preventDefault();
        });
    int resizes = 0;
    stage->addEventListener(Event::RESIZE, ListenerId::fromToken(ListenerId::newToken()),
                            [&resizes](Event&) { ++resizes; });
    EXPECT_NO_THROW(ApplicationMain::start(stage.get()));
    ASSERT_EQ(errors.size(), 1u);
    const std::string text = plat::toUtf8(errors[0]);
    EXPECT_NE(text.find("stage_yoko"), std::string::npos) << text;
    EXPECT_EQ(resizes, 0);
}

// A listener that does not handle the error lets it go on to the caller, as unguarded.
TEST_F(GuardedStart, AnErrorNoListenerHandlesGoesOn) {
    std::vector<String> errors;
    catchErrors(errors, false);
    listen(Event::RESIZE, [](Event&) { throw plat::Error(u"resize failed"); });
    EXPECT_THROW(ApplicationMain::start(stage.get()), plat::Error);
    EXPECT_EQ(errors, std::vector<String>{u"resize failed"});
}

// Whether the start is guarded is decided when it begins: a listener registered meanwhile
// does not guard it.
TEST_F(GuardedStart, AListenerAddedDuringStartDoesNotGuardIt) {
    std::vector<String> errors;
    listen(Event::RESIZE, [&](Event&) {
        catchErrors(errors, true);
        throw plat::Error(u"resize failed");
    });
    EXPECT_THROW(ApplicationMain::start(stage.get()), plat::Error);
    EXPECT_TRUE(errors.empty());
}

// A manifest that cannot be read leaves the game nothing to read: the error says so and
// names the manifest, not the first file the game would miss.
TEST(BrokenManifestStart, TheErrorNamesTheManifestAndWhy) {
    const auto game = std::filesystem::temp_directory_path() /
                      ("q2-broken-manifest-" + std::to_string(::getpid()));
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game / "manifest");
    std::ofstream(game / "manifest/default.json") << "{\"rootPath\":\"../\",\n\"assets\":[} ";
    registerClasses();
    plat::Assets::unloadAll();
    plat::Font::clearRegistry();
    ::testing::internal::CaptureStderr();
    ManifestResources::init(Record::make({{u"rootPath", plat::fromUtf8(game.string())}}));
    EXPECT_FALSE(plat::Assets::loadLibrary(u"default"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string manifest = (game / "manifest/default.json").string();
    auto stage = std::make_shared<plat::Stage>(1200, 800);
    try {
        ApplicationMain::start(stage.get());
        ADD_FAILURE() << "the game started without its manifest";
    } catch (const plat::Error& e) {
        const std::string text = plat::toUtf8(e.message());
        EXPECT_EQ(text.rfind("The game's data cannot be read: the manifest " + manifest +
                                 " is not valid JSON (parse error at line 2, column 11: ",
                             0),
                  0u)
            << text;
        EXPECT_EQ(text.find("stage_yoko"), std::string::npos) << text;
        EXPECT_NE(err.find(text.substr(text.find("the manifest"))), std::string::npos)
            << "the line on stderr says the same: " << err;
    }
    plat::Assets::unloadAll();
    plat::Font::clearRegistry();
    std::filesystem::remove_all(game);
}

TEST(StageErrors, HandleErrorDispatchesTheErrorAndThrowsItOnUnlessHandled) {
    plat::Stage stage(10, 10);
    std::vector<String> texts;
    EXPECT_THROW(stage.handleError(std::make_exception_ptr(plat::Error(u"alone"))), plat::Error);
    bool handle = true;
    stage.uncaughtErrorEvents().addEventListener(
        plat::UncaughtErrorEvent::UNCAUGHT_ERROR, ListenerId::fromToken(1234), [&](Event& e) {
            EXPECT_TRUE(e.cancelable());
            texts.push_back(static_cast<plat::UncaughtErrorEvent&>(e).text());
            if (handle) e.preventDefault();
        });
    EXPECT_NO_THROW(stage.handleError(std::make_exception_ptr(plat::Error(u"one"))));
    EXPECT_NO_THROW(stage.handleError(std::make_exception_ptr(std::runtime_error("two"))));
    EXPECT_NO_THROW(stage.handleError(std::make_exception_ptr(42)));
    EXPECT_NO_THROW(stage.handleError(nullptr));
    handle = false;
    EXPECT_THROW(stage.handleError(std::make_exception_ptr(std::runtime_error("three"))),
                 std::runtime_error);
    EXPECT_EQ(texts, (std::vector<String>{u"one", u"two", u"null", u"null", u"three"}));
    stage.uncaughtErrorEvents().removeEventListener(plat::UncaughtErrorEvent::UNCAUGHT_ERROR,
                                                    ListenerId::fromToken(1234));
    EXPECT_FALSE(stage.uncaughtErrorEvents().enabled());
}

namespace {

// The form of a package name: each run of lower-case letters and digits as one "x"
// ("org.quenda2.game" is "x.x.x"), for a death test's expression, which cannot name a class of
// characters on every system.
std::string form(const std::string& name) {
    std::string out;
    bool inRun = false;
    for (char c : name) {
        const bool part = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (part && !inRun) out += 'x';
        if (!part) out += c;
        inRun = part;
    }
    return out;
}

// Runs create in this process on SDL's dummy video driver with a slow clock, so that
// preloading takes several loop turns. A 1 ms timer watches the loop: it notes what create
// set up, whether the preloader's bar showed progress, and once the game is on the stage
// ends the loop with code 42. What it saw goes to stderr for the death test to match.
void runCreate() {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    int64_t now = 10'000;
    plat::clock::setMonotonicSource([&now] { return now += 5; });
    std::string a0 = "Quenda2", a1 = "--window-width=640";
    char* argv[] = {a0.data(), a1.data()};
    plat::System::setCommandLine(2, argv);
    registerClasses();

    plat::Timer watch(1.0);
    bool progress = false;
    int ticks = 0;
    watch.addEventListener(
        plat::TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()), [&](Event&) {
            plat::Application* app = plat::Application::current();
            if (!app || !app->window()) return;
            plat::Stage* stage = app->window()->stage();
            if (stage->numChildren() == 2) {  // the preloader's bar above the root clip
                auto bar = std::dynamic_pointer_cast<plat::Sprite>(stage->getChildAt(1));
                if (bar && bar->numChildren() == 2 && bar->getChildAt(1)->visible() &&
                    bar->getChildAt(1)->scaleX() > 0 &&
                    bar->getChildAt(1)->scaleX() < bar->getChildAt(0)->scaleX())
                    progress = true;
            }
            auto root =
                std::dynamic_pointer_cast<plat::DisplayObjectContainer>(stage->getChildAt(0));
            const bool started = root && root->numChildren() == 1 &&
                                 std::dynamic_pointer_cast<DocumentClass>(root->getChildAt(0));
            if (!started && ++ticks < 20000) return;
            std::string meta;
            for (const auto& [key, value] : app->meta) {
                const std::string text = plat::toUtf8(value);
                meta += plat::toUtf8(key) + "=" + (key == u"packageName" ? form(text) : text) + " ";
            }
            fprintf(stderr, "meta %s\nwindow %dx%d\nprogress %s\ngame %s\n", meta.c_str(),
                    app->window()->width(), app->window()->height(),
                    progress ? "shown" : "not shown", started ? "started" : "not started");
            app->onExit.push_back([](int code) { fprintf(stderr, "exit event %d\n", code); });
            app->quit(42);
        });
    watch.start();
    // The width is copied from here and then overridden by the command line; the height is
    // copied only.
    ApplicationMain::create(Record::make({{u"width", 800}, {u"height", 500}}));
    fprintf(stderr, "create returned\n");
}

}  // namespace

TEST(ApplicationCreateDeathTest, FromTheConfigurationToTheExitCode) {
    EXPECT_EXIT(runCreate(), ::testing::ExitedWithCode(42),
                "meta build=4 company=Torvanel file=Quenda2 name=Quenda2 "
                "packageName=x\\.x\\.x version=1.0.0 \n"
                "window 640x500\nprogress shown\ngame started\nexit event 42\n$");
}
