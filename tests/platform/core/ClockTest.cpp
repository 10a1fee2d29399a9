/*
 * Checks that the wall and monotonic clocks can be replaced by test sources read on every call,
 * and that resetSources brings back the real clocks. The fixture resets the sources after each
 * test, so a replaced clock never reaches another test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/core/Clock.h"

namespace clk = plat::clock;

namespace {
struct ClockTest : ::testing::Test {
    void TearDown() override { clk::resetSources(); }
};
}  // namespace

TEST_F(ClockTest, SourcesReplaceTheRealClocks) {
    double wall = 1000.25;
    int64_t mono = 7;
    // The lambdas capture by reference, so changing wall and mono alters the next read without
    // setting the sources again.
    clk::setWallSource([&] { return wall; });
    clk::setMonotonicSource([&] { return mono; });
    EXPECT_EQ(clk::wallSeconds(), 1000.25);
    EXPECT_EQ(clk::monotonicMillis(), 7);
    wall = 2000.5;
    mono = 9;
    EXPECT_EQ(clk::wallSeconds(), 2000.5);
    EXPECT_EQ(clk::monotonicMillis(), 9);
}

TEST_F(ClockTest, ResetGoesBackToTheRealWallClock) {
    clk::setWallSource([] { return 1.0; });
    clk::resetSources();
    const double now = clk::wallSeconds();
    EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)), 5.0);
    // Millisecond resolution: no finer fraction than a thousandth.
    const double ms = now * 1000.0;
    // For example 12.345 s gives 12345.0 ms, within a thousandth of a whole number.
    EXPECT_NEAR(ms, std::round(ms), 1e-3);
}

TEST_F(ClockTest, RealMonotonicClockNeverGoesBack) {
    int64_t last = clk::monotonicMillis();
    for (int i = 0; i < 1000; ++i) {
        const int64_t t = clk::monotonicMillis();
        ASSERT_GE(t, last);
        last = t;
    }
}
