#pragma once
// The start-up: the entry, the application's configuration and window, preloading, and the
// game screen built on the stage once preloading is done.
#include <string>

#include "platform/core/Dynamic.h"

namespace plat {
class Stage;
}

class ApplicationMain {
  public:
    // Registers create as the entry point "Quenda2" and calls it without a configuration.
    static void main();
    // Sets up assets and fonts, opens the window, preloads and runs the loop; ends the
    // process with the loop's exit code. Before the window it limits the video drivers to
    // those that show one, skips the input method's Compose table and starts the read-ahead
    // of the pictures to preload, which it owns until the process ends.
    static void create(const plat::RecordPtr& config);
    // Builds the game screen on the stage's root container and sends the stage "resize"
    // (and "fullScreen" in full screen). When the stage has an "uncaughtError" listener as
    // this begins, an error in these steps ends them and goes to the stage's handleError.
    static void start(plat::Stage* stage);

    // The window attribute record (with its rendering context) that create builds, after
    // the configuration's fields are copied in; the command line is not applied here.
    static plat::RecordPtr windowAttributes(const plat::RecordPtr& config);

    // PNG bytes of the window icon, set by the process entry before main(); empty: none.
    static std::string iconPng;
};
