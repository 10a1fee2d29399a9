/*
 * Each clock uses its replacement source when one is set and the real clock otherwise, with both
 * sources held in function-local statics that the setters and resetSources change. Wall time is
 * cut to whole milliseconds before the division: 5123 ms gives 5.123 seconds.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <cmath>

namespace plat::clock {

namespace {
std::function<double()>& wallSource() {
    static std::function<double()> f;
    return f;
}
std::function<int64_t()>& monoSource() {
    static std::function<int64_t()> f;
    return f;
}
}  // namespace

double wallSeconds() {
    if (wallSource()) return wallSource()();
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(ms) / 1000.0;
}

int64_t monotonicMillis() {
    if (monoSource()) return monoSource()();
    using namespace std::chrono;
    // The steady clock's epoch is unspecified, so only differences between these values are
    // meaningful.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setWallSource(std::function<double()> source) { wallSource() = std::move(source); }
void setMonotonicSource(std::function<int64_t()> source) { monoSource() = std::move(source); }
void resetSources() {
    wallSource() = nullptr;
    monoSource() = nullptr;
}

}  // namespace plat::clock
