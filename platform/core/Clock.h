#pragma once
// Time sources behind a seam: the game and the loop read the real clocks; tests replace
// them to drive time by hand.
#include <cstdint>
#include <functional>

namespace plat::clock {

// Wall clock: seconds since 1970-01-01 00:00 UTC, millisecond resolution.
double wallSeconds();
// Monotonic milliseconds, for timers and frame pacing.
int64_t monotonicMillis();

void setWallSource(std::function<double()> source);
void setMonotonicSource(std::function<int64_t()> source);
// Back to the real clocks.
void resetSources();

}  // namespace plat::clock
