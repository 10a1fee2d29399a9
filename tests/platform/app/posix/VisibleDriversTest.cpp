// The choice of video driver before the window opens: a driver that shows windows, the one
// the user named, or a start-up error that names the display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app/VisibleDrivers.h"
#include "platform/core/Error.h"
#include "tests/platform/app/posix/TestEnvironment.h"

namespace {

class VisibleDriversTest : public ::testing::Test {
  protected:
    // Holds the four variables the tests set or unset, so each test works on these names alone.
    testenv::SavedVariables env{
        {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}};
    std::filesystem::path dir;
    // Descriptor of the socket from the last makeSocket call, closed in TearDown; -1 while none is
    // open.
    int socketFd = -1;

    // The hint is reset before and after each test, so each test reads only the hint its own calls
    // wrote.
    void SetUp() override {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        // The folder name carries the process id, so two runs at once do not share or remove each
        // other's sockets.
        dir = std::filesystem::temp_directory_path() / ("q2-video-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (socketFd >= 0) ::close(socketFd);
        std::filesystem::remove_all(dir);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }

    // A Unix socket file, as a Wayland compositor makes one.
    std::string makeSocket(const std::string& name) {
        const std::string path = (dir / name).string();
        // The path is returned for WAYLAND_DISPLAY, or left in dir for the runtime-folder lookup;
        // the file goes with dir in TearDown.
        socketFd = testenv::boundSocket(path);
        return path;
    }

    // An unset hint reads as the empty string, so tests can compare it with "".
    static std::string hint() {
        const char* h = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        return h ? h : "";
    }
    // Only plat::Error is caught and its text returned; an empty string means limitVideo did not
    // throw, and any other exception leaves the test.
    static std::string errorOf() {
        try {
            plat::visibleDrivers::limitVideo();
        } catch (const plat::Error& e) {
            return e.what();
        }
        return "";
    }
};

}  // namespace

// A driver is listed only when its display is named, x11 before wayland, and each call rebuilds
// the list from the environment rather than keeping the list it wrote before.
TEST_F(VisibleDriversTest, OnlyTheDriversWhoseDisplayIsNamed) {
    setenv("DISPLAY", ":5", 1);
    plat::visibleDrivers::limitVideo();
    EXPECT_EQ(hint(), "x11");

    // WAYLAND_DISPLAY may be an absolute path to the socket, which exists here as a bound socket
    // file.
    setenv("WAYLAND_DISPLAY", makeSocket("wayland-7").c_str(), 1);
    plat::visibleDrivers::limitVideo();  // its own earlier list is not the user's choice
    EXPECT_EQ(hint(), "x11,wayland");

    unsetenv("DISPLAY");
    plat::visibleDrivers::limitVideo();
    EXPECT_EQ(hint(), "wayland");
}

// With XDG_RUNTIME_DIR pointing at dir, the socket wayland-0 there is enough to list wayland.
TEST_F(VisibleDriversTest, WaylandsDefaultSocketInTheRuntimeFolder) {
    makeSocket("wayland-0");
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    plat::visibleDrivers::limitVideo();
    EXPECT_EQ(hint(), "wayland");
}

// A driver named in SDL_VIDEODRIVER counts as the user's choice even when it shows no window:
// limitVideo throws nothing and the hint stays that driver.
TEST_F(VisibleDriversTest, ADriverTheUserNamedIsKept) {
    for (const char* driver : {"dummy", "offscreen"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        EXPECT_TRUE(plat::visibleDrivers::chosenByUser());
        EXPECT_EQ(errorOf(), "") << driver;
        EXPECT_EQ(hint(), driver);
    }
    unsetenv("SDL_VIDEODRIVER");
    // With the variable gone, a hint set through SDL_SetHint is kept the same way.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // set by a program, as the tests do
    EXPECT_EQ(errorOf(), "");
    EXPECT_EQ(hint(), "dummy");
}

TEST_F(VisibleDriversTest, NoDisplayIsOneLineThatNamesItAndWhatToSet) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* names;
    };
    // Each case gives one error line that states both variables as seen, an empty value reading as
    // not set, and says what to set.
    const Case cases[] = {
        {nullptr, nullptr, "DISPLAY is not set, WAYLAND_DISPLAY is not set"},
        {"", "", "DISPLAY is not set, WAYLAND_DISPLAY is not set"},
        {nullptr, "wayland-9",
         "DISPLAY is not set, WAYLAND_DISPLAY=\"wayland-9\""},  // no such socket
    };
    // XDG_RUNTIME_DIR points at the empty dir, so the name wayland-9 resolves to no socket and is
    // quoted as given.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    for (const Case& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        if (c.wayland)
            setenv("WAYLAND_DISPLAY", c.wayland, 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        const std::string text = errorOf();
        EXPECT_NE(text.find(c.names), std::string::npos) << text;
        EXPECT_NE(text.find("set DISPLAY to a running X server"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(hint(), "");  // SDL was not let loose on its fallbacks
    }
}

// noDisplayMessage puts the fixed prefix first, then each variable as seen, then SDL's reason
// after a semicolon.
TEST_F(VisibleDriversTest, SDLsReasonJoinsTheMessage) {
    setenv("DISPLAY", ":277", 1);
    const std::string text =
        plat::toUtf8(plat::visibleDrivers::noDisplayMessage("x11 not available"));
    // rfind from position 0 can only match at the start, so a result of 0 means the text begins
    // with the prefix.
    EXPECT_EQ(text.rfind("Cannot open a window: ", 0), 0u) << text;
    EXPECT_NE(text.find("DISPLAY=\":277\", WAYLAND_DISPLAY is not set; x11 not available"),
              std::string::npos)
        << text;
}
