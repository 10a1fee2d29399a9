// The choice of video driver on Windows: the desktop is always there, and a driver the user
// named is kept.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/app/VisibleDrivers.h"

namespace {

// Each test expects the hint the library writes itself, so a run whose environment names
// SDL_VIDEODRIVER is skipped rather than failed.
class VisibleDriversTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "SDL_VIDEODRIVER is set for this run";
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    void TearDown() override { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }

    static std::string hint() {
        const char* h = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        return h ? h : "";
    }
};

}  // namespace

// On Windows the named list is the one desktop driver, and after limitVideo writes it the hint is
// still not counted as chosen by the user.
TEST_F(VisibleDriversTest, TheWindowsDriverIsAlwaysThere) {
    EXPECT_EQ(plat::visibleDrivers::namedDrivers(), "windows");
    plat::visibleDrivers::limitVideo();
    EXPECT_EQ(hint(), "windows");
    EXPECT_FALSE(plat::visibleDrivers::chosenByUser()) << "its own choice is not the user's";
    EXPECT_TRUE(plat::visibleDrivers::displayReachable());
}

TEST_F(VisibleDriversTest, ADriverTheUserNamedIsKept) {
    // A hint set by the program counts as the user's, and limitVideo leaves it.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    EXPECT_TRUE(plat::visibleDrivers::chosenByUser());
    plat::visibleDrivers::limitVideo();
    EXPECT_EQ(hint(), "dummy");
}

// Without a reason from SDL the message still carries text after its prefix, so it does not end at
// the prefix.
TEST_F(VisibleDriversTest, AWindowThatCannotOpenGivesSDLsReason) {
    EXPECT_EQ(plat::toUtf8(plat::visibleDrivers::noDisplayMessage("no desktop")),
              "Cannot open a window: no desktop");
    const std::string bare = plat::toUtf8(plat::visibleDrivers::noDisplayMessage());
    EXPECT_EQ(bare.rfind("Cannot open a window: ", 0), 0u) << bare;
    EXPECT_GT(bare.size(), std::string("Cannot open a window: ").size()) << bare;
}
