#include "platform/core/ProcessClock.h"

#include <windows.h>

#include <chrono>
#include <cstdint>

namespace plat::processClock {

namespace {

// 100-nanosecond units since 1601, as the system keeps its times.
int64_t ticksOf(const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// The process's age when first asked: its creation time (system time) against the system
// time now; 0 where the system does not say.
double ageAtFirstCall() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const int64_t age = ticksOf(now) - ticksOf(created);
    return age > 0 ? age / 1e4 : 0;
}

}  // namespace

double millisSinceStart() {
    // The system time may be set while the game runs: it is read once, and the steady clock
    // counts on from there.
    using Steady = std::chrono::steady_clock;
    struct Start {
        Steady::time_point at = Steady::now();
        double age = ageAtFirstCall();
    };
    static const Start start;
    return start.age + std::chrono::duration<double, std::milli>(Steady::now() - start.at).count();
}

}  // namespace plat::processClock
