/*
 * Tests the start-up path. windowAttributes builds a fresh record of built-in window and context
 * attributes and copies only the configuration fields it already knows over them. parseArguments
 * then applies `--window-` options on top, reporting bad values on stderr. A death test runs
 * create with both, in a child process, because create ends the process. The Start fixture loads
 * the default library and checks how start() places the document, which events it sends and which
 * time-line phases it names.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app/Application.h"
#include "platform/app/System.h"
#include "platform/app/Timer.h"
#include "platform/assets/Assets.h"
#include "platform/core/Timeline.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/events/Event.h"
#include "platform/events/TimerEvent.h"
#include "platform/text/Font.h"
#include "startup/ApplicationMain.h"
#include "startup/FontAssets.h"
#include "startup/ManifestResources.h"

using plat::Dynamic;
using plat::Event;
using plat::ListenerId;
using plat::Record;
using plat::RecordPtr;
using plat::String;

namespace {

// Field names in the record's own order, so that order can be compared as well as content.
std::vector<String> names(const Record& r) {
    std::vector<String> out;
    for (const auto& f : r.fields()) out.push_back(f.first);
    return out;
}

}  // namespace

TEST(WindowAttributes, TheBuiltInRecords) {
    // A null configuration yields the built-in values alone.
    auto w = ApplicationMain::windowAttributes(nullptr);
    const std::vector<std::pair<String, Dynamic>> window = {
        {u"allowHighDPI", false}, {u"alwaysOnTop", false}, {u"borderless", false},
        {u"element", nullptr},    {u"frameRate", 30},      {u"fullscreen", false},
        {u"height", 800},         {u"hidden", false},      {u"maximized", false},
        {u"minimized", false},    {u"resizable", true},    {u"title", u"Quenda2"},
        {u"width", 1200},         {u"x", nullptr},         {u"y", nullptr}};
    // 17 fields: the 15 listed below, plus the "parameters" and "context" records.
    EXPECT_EQ(w->size(), 17u);
    for (const auto& [name, value] : window) {
        ASSERT_TRUE(w->has(name)) << plat::toUtf8(name);
        EXPECT_EQ(w->get(name), value) << plat::toUtf8(name);
    }
    ASSERT_TRUE(w->get(u"parameters").isRecord());
    EXPECT_EQ(w->get(u"parameters").asRecord()->size(), 0u);
    auto c = w->get(u"context").asRecord();
    ASSERT_TRUE(c);
    const std::vector<std::pair<String, Dynamic>> context = {
        {u"antialiasing", 0}, {u"background", 0xFFFFFF}, {u"colorDepth", 32}, {u"depth", true},
        {u"hardware", true},  {u"stencil", true},        {u"type", nullptr},  {u"vsync", false}};
    EXPECT_EQ(c->size(), 8u);
    for (const auto& [name, value] : context) {
        ASSERT_TRUE(c->has(name)) << plat::toUtf8(name);
        EXPECT_EQ(c->get(name), value) << plat::toUtf8(name);
    }
    // Compares pointers: two calls never hand back the same record.
    EXPECT_NE(ApplicationMain::windowAttributes(nullptr), w) << "built fresh by each call";
}

TEST(WindowAttributes, TheConfigurationIsCopiedByName) {
    // "rootPath" and "nothing" are not attributes, and "title" is given a number, not text.
    auto config = Record::make({{u"width", 600},
                                {u"x", 5},
                                {u"vsync", true},
                                {u"rootPath", u"r"},
                                {u"nothing", 1},
                                {u"title", 3}});
    auto w = ApplicationMain::windowAttributes(config);
    EXPECT_EQ(w->get(u"width"), Dynamic(600));
    EXPECT_EQ(w->get(u"x"), Dynamic(5)) << "a null built-in value is replaced too";
    EXPECT_EQ(w->get(u"title"), Dynamic(3)) << "copied unchanged, whatever its type";
    EXPECT_EQ(w->get(u"context").asRecord()->get(u"vsync"), Dynamic(true));
    EXPECT_FALSE(w->has(u"rootPath"));
    EXPECT_FALSE(w->has(u"nothing"));
    EXPECT_FALSE(w->get(u"context").asRecord()->has(u"rootPath"));
    // Still 17: unknown names add no field.
    EXPECT_EQ(w->size(), 17u);

    // An empty configuration yields the same field names, in the same order, as the copied one, so
    // copying keeps the built-in order.
    EXPECT_EQ(names(*ApplicationMain::windowAttributes(Record::make())), names(*w))
        << "no fields: no change";
}

TEST(WindowAttributes, AContextFieldReplacesTheWholeRecord) {
    auto replacement = Record::make({{u"vsync", false}, {u"background", 0}});
    // Copied in the configuration's order: "stencil" before the replacement is lost with the
    // old record; "vsync" after it goes into the replacement; "depth" after it is not there.
    auto config = Record::make(
        {{u"stencil", false}, {u"context", replacement}, {u"vsync", true}, {u"depth", false}});
    auto w = ApplicationMain::windowAttributes(config);
    auto c = w->get(u"context").asRecord();
    // The configuration's own record is stored, not a copy, so the later "vsync" is written into
    // the replacement itself.
    EXPECT_EQ(c, replacement);
    EXPECT_EQ(names(*c), (std::vector<String>{u"vsync", u"background"}));
    EXPECT_EQ(c->get(u"vsync"), Dynamic(true));
    EXPECT_FALSE(c->has(u"depth"));
    EXPECT_FALSE(c->has(u"stencil"));
}

namespace {

// Every attribute the command line can set, window and context, as text.
std::vector<std::string> flat(const Record& window) {
    // Top-level fields that are records ("parameters", "context") are skipped in the first loop;
    // the context's fields are then added as name=value text.
    std::vector<std::string> out;
    for (const auto& [name, value] : window.fields())
        if (!value.isRecord()) out.push_back(plat::toUtf8(name + u"=" + value.toString()));
    for (const auto& [name, value] : window.get(u"context").asRecord()->fields())
        out.push_back(plat::toUtf8(name + u"=" + value.toString()));
    return out;
}

}  // namespace

// A number the attribute cannot mean is named on stderr, one line, as a wrong type is, and
// the game's own value stays; the options after it still apply.
TEST(WindowOptions, OutOfRangeValuesAreNamedAndTheDefaultKept) {
    // The baseline each rejected option must leave unchanged.
    const std::vector<std::string> defaults = flat(*ApplicationMain::windowAttributes(nullptr));
    // Each value here is out of range for its attribute, of the wrong type ("left", "true"), or
    // missing altogether ("--window-x").
    const char* outOfRange[] = {
        "--window-width=0",
        "--window-width=-5",
        "--window-width=16385",
        "--window-height=-5",
        "--window-height=0",
        "--window-height=16385",
        "--window-x=32768",
        "--window-x=-32769",
        "--window-x=left",
        "--window-x",
        "--window-y=99999",
        "--window-y=true",
        "--window-frame-rate=0",
        "--window-frameRate=-30",
        "--window-frame-rate=1001",
        "--window-background=-1",
        "--window-background=0x1000000",
        "--window-background=0xFF000000",
        "--window-antialiasing=-1",
        "--window-color-depth=0",
        "--window-colorDepth=33",
    };
    for (std::string arg : outOfRange) {
        SCOPED_TRACE(arg);
        auto attributes = ApplicationMain::windowAttributes(nullptr);
        // A valid option after the rejected one, to check that parsing goes on past it.
        std::string last = "--window-title=after";
        // argv[0] is the program name, as on a real command line; count 3 covers all three
        // entries.
        char* argv[] = {const_cast<char*>("Quenda2"), arg.data(), last.data()};
        ::testing::internal::CaptureStderr();
        plat::System::parseArguments(*attributes, 3, argv);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // One newline in all: the rejected option gets exactly one line, and the valid title
        // option prints nothing.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(arg + ":"), std::string::npos)
            << "the line names the option and its value: " << err;
        EXPECT_EQ(attributes->get(u"title"), Dynamic(u"after"));
        // Putting the title back lets the whole flat list be compared with the defaults, proving
        // the bad value changed nothing.
        attributes->set(u"title", u"Quenda2");
        EXPECT_EQ(flat(*attributes), defaults);
    }
}

// Through create itself, in a child process since create ends the process: the
// configuration's fields go into the window attributes first and the command line overrides
// them afterwards; the code the loop ends with is the process's exit code.
TEST(WindowAttributesDeathTest, TheCommandLineOverridesAfterTheConfiguration) {
    // The threadsafe style runs the death test in a fresh run of the test binary, rather than in a
    // fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        // The dummy video driver lets create open a window on a machine with no display.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        registerClasses();  // as main() does before create
        // Static, so the strings argv points into stay alive for the rest of the process.
        static std::string a0 = "Quenda2", a1 = "--window-width=600", a2 = "--window-vsync=yes";
        static char* argv[] = {a0.data(), a1.data(), a2.data()};
        plat::System::setCommandLine(3, argv);
        // Reports the window the loop runs with, then ends the loop with a code of its own.
        plat::Timer probe(100, 1);
        probe.addEventListener(plat::TimerEvent::TIMER,
                               ListenerId::fromToken(ListenerId::newToken()), [](Event&) {
                                   plat::Application* app = plat::Application::current();
                                   const plat::Window* w = app->window();
                                   std::fprintf(stderr, "window %dx%d \"%s\"\n", w->width(),
                                                w->height(), plat::toUtf8(w->title()).c_str());
                                   // The 7 is what the death test expects as the exit code.
                                   app->quit(7);
                               });
        probe.start();
        ApplicationMain::create(Record::make(
            {{u"width", 800}, {u"height", 700}, {u"title", u"From the configuration"}}));
    };
    // 600 comes from the command line, which overrides the configuration's 800; the height 700 and
    // the title come from the configuration, which nothing on the command line overrides.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(7), "window 600x700 \"From the configuration\"");
}

namespace {

// A stage with the built library and fonts, as after preloading.
class Start : public ::testing::Test {
  protected:
    // Each test starts from its own 1200 x 800 stage.
    std::shared_ptr<plat::Stage> stage = std::make_shared<plat::Stage>(1200, 800);
    std::vector<String> events;

    void SetUp() override {
        registerClasses();
        plat::Assets::unloadAll();
        // The manifest set up here must provide a "default" library, or the test stops.
        ManifestResources::init(nullptr);
        ASSERT_TRUE(plat::Assets::loadLibrary(u"default"));
        for (const char16_t* type : {Event::RESIZE, Event::FULLSCREEN})
            stage->addEventListener(type, ListenerId::fromToken(ListenerId::newToken()),
                                    [this](Event& e) { events.push_back(e.type()); });
    }
    void TearDown() override {
        stage.reset();
        plat::Assets::unloadAll();
        // Fonts registered during start are cleared so they do not carry over into the next test.
        plat::Font::clearRegistry();
    }
};

}  // namespace

TEST_F(Start, BuildsTheGameOnTheRootClipAndSendsResize) {
    auto clip = std::make_shared<plat::MovieClip>();
    stage->addChild(clip);
    // The stage's first child is a MovieClip, so start adds the document to it rather than to the
    // stage.
    ApplicationMain::start(stage.get());
    EXPECT_EQ(stage->numChildren(), 1);
    EXPECT_EQ(clip->numChildren(), 1) << "the document joined the root clip";
    // Exactly one resize, and nothing else, when the stage is not full screen.
    EXPECT_EQ(events, std::vector<String>{u"resize"});
}

TEST_F(Start, MakesARootClipWhenTheFirstChildIsNoContainer) {
    struct Case {
        const char* what;
        std::shared_ptr<plat::DisplayObject> first;
    };
    const Case cases[] = {
        {"no child", nullptr},
        {"a bitmap", std::make_shared<plat::Bitmap>()},
    };
    for (const Case& c : cases) {
        stage = std::make_shared<plat::Stage>(1200, 800);
        if (c.first) stage->addChild(c.first);
        ApplicationMain::start(stage.get());
        // With a bitmap first, the new root clip is added after it, at index 1; with no child, it
        // is the only child, at index 0.
        const int expected = c.first ? 2 : 1;
        ASSERT_EQ(stage->numChildren(), expected) << c.what;
        auto root = std::dynamic_pointer_cast<plat::MovieClip>(stage->getChildAt(expected - 1));
        ASSERT_TRUE(root) << c.what;
        EXPECT_EQ(root->numChildren(), 1) << c.what;
    }
}

TEST_F(Start, FullScreenAddsTheFullScreenEventAfterResize) {
    stage->addChild(std::make_shared<plat::Sprite>());
    // Full screen is set before start, so start sends fullScreen after its resize.
    stage->setFullScreen(true);
    ApplicationMain::start(stage.get());
    EXPECT_EQ(events, (std::vector<String>{u"resize", u"fullScreen"}));
}

// The start-up's own time line: the game screen's phases, then the first game frame when the
// window next shows one.
TEST_F(Start, TheTimeLineNamesThePhasesInOrder) {
    std::vector<std::string> phases;
    // Records only the phase names, in order; the times are ignored.
    plat::timeline::setSink([&](double, const char* phase) { phases.push_back(phase); });
    stage->addChild(std::make_shared<plat::MovieClip>());
    ApplicationMain::start(stage.get());
    const std::vector<std::string> built = {"layout built", "first layout pass", "opening started",
                                            "game screen built", "resize sent"};
    EXPECT_EQ(phases, built);
    // Showing a frame adds exactly one more phase after those of start.
    plat::timeline::framePresented();
    ASSERT_EQ(phases.size(), built.size() + 1);
    EXPECT_EQ(phases.back(), "first game frame");
    // Clears the sink, so the lambda holding a reference to the local `phases` is not called after
    // the test ends.
    plat::timeline::setSink({});
}
