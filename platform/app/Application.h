#pragma once
// The application object and its loop. One loop on the main thread delivers input, window
// events and due timers one at a time, runs the preloader a little each turn, presents a
// frame at the window's frame rate when the stage has damage, and otherwise sleeps until the
// next timer or frame is due.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/app/Window.h"
#include "platform/assets/Preloader.h"
#include "platform/core/Dynamic.h"

namespace plat {

class Application {
  public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application made last and still alive, or null.
    static Application* current();

    std::map<String, String> meta;
    // Listeners of the application's exit event, given the exit code.
    std::vector<std::function<void(int)>> onExit;

    Window* window() const;
    Preloader& preloader();

    // Creates the window (one per application), starting the video system for the first.
    // What the environment must hold by then is the caller's: the drivers limited
    // (visibleDrivers::limitVideo) and the input method's settings (inputMethod). Raises
    // plat::Error when no window can be made (no display, SDL failure).
    Window* createWindow(const RecordPtr& attributes);

    // Runs the loop until the window closes (result 0) or quit() is called; returns the code.
    int exec();
    // Ends exec() after the current turn with the code.
    void quit(int code);

    // One turn of the loop: events, preloading, timers, a frame when due, then a sleep of at
    // most maxWaitMs (none: until the next timer or frame is due, or an event comes).
    // Returns false once the loop is to end.
    bool runTurn(std::optional<int64_t> maxWaitMs = std::nullopt);
    // Loop statistics (benchmarks): turns run.
    int64_t turns() const { return turns_; }

    void notifyExit(int code);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Preloader preloader_;
    int64_t turns_ = 0;
};

// Shows a message box titled "Error" with the text (over the window when there is one),
// writes the text on stderr, and ends the process with exit code -1. Where no display can be
// reached no box is attempted and the stderr line is all. While the box is up, a request to
// quit from outside (quitSignals: SIGINT, SIGTERM, Ctrl+C, a closed console) ends the
// process, and the box with it.
[[noreturn]] void reportFatalError(const String& text);

}  // namespace plat
