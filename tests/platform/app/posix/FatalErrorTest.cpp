// The fatal-error report where no display can be reached: the one stderr line and -1, and no
// message box attempted, so no helper program is started to show it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/Application.h"
#include "platform/app/VisibleDrivers.h"
#include "tests/platform/app/posix/TestEnvironment.h"

namespace {

class FatalErrorTest : public ::testing::Test {
  protected:
    testenv::SavedVariables env{
        {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "PATH"}, {"PATH"}};
    std::filesystem::path dir;
    int socketFd = -1;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("q2-fatal-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "runtime");
        setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    }
    void TearDown() override {
        if (socketFd >= 0) ::close(socketFd);
        std::filesystem::remove_all(dir);
    }

    // A Unix socket that no compositor listens on: the file a Wayland socket would be.
    std::string deadSocket() {
        const std::string path = (dir / "runtime" / "wayland-3").string();
        socketFd = testenv::boundSocket(path);
        return path;
    }

    // A display number that no X server holds.
    static std::string freeDisplay() {
        for (int n = 250; n < 300; ++n) {
            const std::string id = std::to_string(n);
            if (!std::filesystem::exists("/tmp/.X" + id + "-lock") &&
                !std::filesystem::exists("/tmp/.X11-unix/X" + id))
                return ":" + id;
        }
        return ":299";
    }

    std::filesystem::path ranMark() const { return dir / "helper-ran"; }

    // A dialog helper of the name SDL's fall-back runs: it says on stderr that it ran, as the
    // real one does when it finds no display, and leaves ranMark().
    void fakeDialogHelperOnPath() {
        const auto helper = dir / "bin" / "zenity";
        std::filesystem::create_directories(helper.parent_path());
        std::ofstream(helper) << "#!/bin/sh\necho 'zenity ran' >&2\ntouch '" << ranMark().string()
                              << "'\n";
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        const std::string path = env.before("PATH").value_or("/usr/bin:/bin");
        setenv("PATH", (helper.parent_path().string() + ":" + path).c_str(), 1);
    }
};

}  // namespace

TEST_F(FatalErrorTest, NoDisplayIsReachableWhereNoneAnswers) {
    struct Case {
        const char* label;
        std::string display, wayland, driver;
    };
    const Case cases[] = {
        {"nothing named", "", "", ""},
        {"an X display no server holds", freeDisplay(), "", ""},
        {"a Wayland socket nobody listens on", "", deadSocket(), ""},
        {"a driver named that shows nothing", "", "", "offscreen"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, value] : {std::pair{"DISPLAY", c.display},
                                          {"WAYLAND_DISPLAY", c.wayland},
                                          {"SDL_VIDEODRIVER", c.driver}}) {
            if (value.empty())
                unsetenv(name);
            else
                setenv(name, value.c_str(), 1);
        }
        ::testing::internal::CaptureStderr();
        const bool reachable = plat::visibleDrivers::displayReachable();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(reachable) << c.label;
        EXPECT_EQ(err, "") << c.label;
        // The trial leaves SDL as it found it.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0u) << c.label;
    }
}

TEST_F(FatalErrorTest, WithoutADisplayTheLineIsAllThatReachesStderr) {
    fakeDialogHelperOnPath();
    // Under LeakSanitizer its own report of suppressions may follow at exit.
    const char* const only =
        "^data/stage_yoko.xml, line 2, column 38: Error parsing\n(-+\nSuppressions used:.*)?$";
    for (const std::string& display : {std::string(), freeDisplay()}) {
        EXPECT_EXIT(
            {
                if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
                plat::reportFatalError(u"data/stage_yoko.xml, line 2, column 38: Error parsing");
            },
            ::testing::ExitedWithCode(255), only)
            << "DISPLAY " << (display.empty() ? "unset" : display);
        EXPECT_FALSE(std::filesystem::exists(ranMark())) << "a dialog helper ran";
    }
}

TEST(SystemDeathTest, FatalErrorWithoutADisplayWritesTheTextAndExitsWithMinusOne) {
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            plat::reportFatalError(u"Broken layout: line 3, column 7");
        },
        ::testing::ExitedWithCode(255), "Broken layout: line 3, column 7");
}
