#include "startup/ApplicationMain.h"

#include "platform/app/Application.h"
#include "platform/app/DisplayPreloader.h"
#include "platform/app/InputMethod.h"
#include "platform/app/System.h"
#include "platform/app/VisibleDrivers.h"
#include "platform/assets/Assets.h"
#include "platform/assets/ReadAhead.h"
#include "platform/core/Error.h"
#include "platform/core/Timeline.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/events/Event.h"
#include "platform/events/FullScreenEvent.h"
#include "screen/DocumentClass.h"
#include "startup/ManifestResources.h"

using plat::Dynamic;
using plat::Record;
using plat::RecordPtr;

std::string ApplicationMain::iconPng;

void ApplicationMain::main() {
    plat::System::registerEntryPoint(u"Quenda2", &ApplicationMain::create);
    create(nullptr);
}

RecordPtr ApplicationMain::windowAttributes(const RecordPtr& config) {
    auto window = Record::make({
        {u"allowHighDPI", false},
        {u"alwaysOnTop", false},
        {u"borderless", false},
        {u"element", nullptr},
        {u"frameRate", 30},
        {u"fullscreen", false},
        {u"height", 800},
        {u"hidden", false},
        {u"maximized", false},
        {u"minimized", false},
        {u"parameters", Record::make()},
        {u"resizable", true},
        {u"title", u"Quenda2"},
        {u"width", 1200},
        {u"x", nullptr},
        {u"y", nullptr},
    });
    auto context = Record::make({
        {u"antialiasing", 0},
        {u"background", 0xFFFFFF},
        {u"colorDepth", 32},
        {u"depth", true},
        {u"hardware", true},
        {u"stencil", true},
        {u"type", nullptr},
        {u"vsync", false},
    });
    window->set(u"context", context);

    if (config) {
        // A window field first (context itself included), else a field of whatever record
        // is the context at that moment.
        for (const auto& [name, value] : config->fields()) {
            if (window->has(name)) {
                window->set(name, value);
            } else if (RecordPtr ctx = window->get(u"context").asRecord(); ctx && ctx->has(name)) {
                ctx->set(name, value);
            }
        }
    }
    return window;
}

namespace {

// The read-ahead of the library the preloader is to load by name, handed to it; null where
// there is nothing to read ahead (the manifest cannot be read, or the library was loaded
// before and its pictures with it).
std::shared_ptr<plat::ReadAhead> startReadAhead() {
    const auto library = ManifestResources::library();
    if (!library || ManifestResources::preloadLibraryNames.empty()) return nullptr;
    auto readAhead = std::make_shared<plat::ReadAhead>(library->preloadPictureFiles());
    library->takePicturesFrom(readAhead);
    return readAhead;
}

}  // namespace

void ApplicationMain::create(const RecordPtr& config) {
    plat::Application app;
    ManifestResources::init(config);
    plat::timeline::mark("assets registered");

    app.meta[u"build"] = u"4";
    app.meta[u"company"] = u"Torvanel";
    app.meta[u"file"] = u"Quenda2";
    app.meta[u"name"] = u"Quenda2";
    app.meta[u"packageName"] = u"org.quenda2.game";
    app.meta[u"version"] = u"1.0.0";

    RecordPtr attributes = windowAttributes(config);
    if (!app.window()) plat::System::parseArguments(*attributes);

    // Before the video system starts, in this order: SDL is kept to the drivers that show a
    // window (or the start-up ends here, saying why there is none); the Compose table is
    // skipped, while no other thread runs; then a worker decodes the pictures the library
    // preloads, side by side with the video start-up (tens of milliseconds).
    plat::visibleDrivers::limitVideo();
    plat::inputMethod::skipComposeTable();
    const std::shared_ptr<plat::ReadAhead> readAhead = startReadAhead();
    if (readAhead) app.onExit.push_back([readAhead](int) { readAhead->stop(); });
    plat::Window* window = app.createWindow(attributes);
    if (!iconPng.empty()) {
        if (auto icon = plat::BitmapData::fromBytes(iconPng)) window->setIcon(*icon);
    }
    plat::timeline::mark("window created");

    plat::DisplayPreloader display(window->stage());
    plat::Preloader& preloader = app.preloader();
    preloader.onProgress.push_back(
        [&display](int loaded, int total) { display.update(loaded, total); });
    preloader.onComplete.push_back([&display] {
        plat::timeline::mark("preloaded");
        display.start();
    });
    plat::Stage* stage = app.window()->stage();
    display.onComplete.push_back([stage] { ApplicationMain::start(stage); });

    for (const auto& library : ManifestResources::preloadLibraries) preloader.addLibrary(library);
    for (const auto& name : ManifestResources::preloadLibraryNames) preloader.addLibraryName(name);
    preloader.load();
    plat::timeline::mark("preloading");

    const int code = app.exec();
    plat::System::exit(code);
}

namespace {

void buildOnStage(plat::Stage* stage) {
    // Nothing of the game can be read without its manifest: the error names the manifest and
    // why, not the first file the game would then miss.
    if (!plat::Assets::getLibrary(u"default")) {
        const std::string why = plat::Assets::whyNotLoaded(u"default");
        throw plat::Error(
            u"The game's data cannot be read: " +
            (why.empty() ? plat::String(u"no asset library \"default\"") : plat::fromUtf8(why)));
    }
    std::shared_ptr<plat::DisplayObjectContainer> root =
        std::dynamic_pointer_cast<plat::DisplayObjectContainer>(stage->getChildAt(0));
    if (!root) {
        root = std::make_shared<plat::MovieClip>();
        stage->addChild(root);
    }
    DocumentClass::create(root);  // the container keeps it
    plat::timeline::mark("game screen built");
    plat::Event resize(plat::Event::RESIZE, false, false);
    stage->dispatchEvent(resize);
    plat::timeline::mark("resize sent");
    plat::timeline::markNextFrame("first game frame");
    const bool fullscreen = stage->window() ? stage->window()->fullscreen() : stage->fullScreen();
    if (fullscreen) {
        plat::FullScreenEvent full(plat::FullScreenEvent::FULL_SCREEN, false, false, true, true);
        stage->dispatchEvent(full);
    }
}

}  // namespace

void ApplicationMain::start(plat::Stage* stage) {
    // Whether the stage takes uncaught errors is decided once, before anything runs.
    if (!stage->uncaughtErrorEvents().enabled()) {
        buildOnStage(stage);
        return;
    }
    try {
        buildOnStage(stage);
    } catch (...) {
        stage->handleError(std::current_exception());
    }
}
