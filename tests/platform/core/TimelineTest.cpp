#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Timeline.h"

using namespace plat;

namespace {

struct Line {
    double ms;
    std::string phase;
};

class Timeline : public ::testing::Test {
  protected:
    std::vector<Line> lines;
    void record() {
        timeline::setSink([this](double ms, const char* phase) { lines.push_back({ms, phase}); });
    }
    void TearDown() override { timeline::setSink({}); }
};

}  // namespace

TEST_F(Timeline, OffItPrintsNothing) {
    if (std::getenv("Q2_TIMELINE")) GTEST_SKIP() << "Q2_TIMELINE is set for this run";
    EXPECT_FALSE(timeline::enabled());
    testing::internal::CaptureStderr();
    timeline::mark("phase");
    timeline::markNextFrame("frame");
    timeline::framePresented();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Timeline, PhasesComeInOrderWithTheirTimeSinceTheProcessStarted) {
    record();
    EXPECT_TRUE(timeline::enabled());
    timeline::mark("one");
    timeline::markNextFrame("frame a");
    timeline::mark("two");
    timeline::markNextFrame("frame b");
    timeline::framePresented();
    timeline::framePresented();  // each waits for one frame only
    ASSERT_EQ(lines.size(), 4u);
    const char* order[] = {"one", "two", "frame a", "frame b"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].phase, order[i]);
        EXPECT_GT(lines[i].ms, 0.0) << "the process began before the test";
        if (i > 0) {
            EXPECT_GE(lines[i].ms, lines[i - 1].ms);
        }
    }
    EXPECT_LT(lines[0].ms, 10 * 60 * 1000.0) << "measured from this process's start";
}

// The printed form ("timeline <ms> <phase>" on standard error) is checked by the end-to-end
// start-up test, which runs the game with Q2_TIMELINE=1.
TEST_F(Timeline, AFrameMarkDoesNotOutliveItsSink) {
    record();
    timeline::markNextFrame("left over");
    record();  // a new sink starts with nothing waiting
    timeline::framePresented();
    EXPECT_TRUE(lines.empty());
}
