// How long the process has run, as the system counts it from the process's start.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/ProcessClock.h"

namespace {

using Steady = std::chrono::steady_clock;

// Taken while the test program starts, before main: the process is at least this old when
// a test runs.
const Steady::time_point programStart = Steady::now();

double millisSince(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

}  // namespace

TEST(ProcessClock, CountsFromTheProcessStartAndNeverGoesBack) {
    namespace pc = plat::processClock;
    const double first = pc::millisSinceStart();
    // The systems keep the start with a grain of up to a clock tick (10 ms on Linux).
    EXPECT_GE(first, millisSince(programStart) - 20.0) << "measured from after the start";
    EXPECT_LT(first, 10 * 60 * 1000.0) << "measured from before this process";
    double last = first;
    for (int i = 0; i < 1000; ++i) {
        const double now = pc::millisSinceStart();
        ASSERT_GE(now, last);
        last = now;
    }
    const Steady::time_point before = Steady::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(pc::millisSinceStart() - last, millisSince(before) - 1.0);
}
