#pragma once
// A repeating timer serviced by the application loop on the main thread. A running timer is
// due every `delay` milliseconds of the monotonic clock; the loop fires each due timer at most
// once per turn, so a late timer skips what it missed instead of firing in a burst.
#include <cstdint>
#include <optional>

#include "platform/events/EventDispatcher.h"

namespace plat {

class Timer : public EventDispatcher {
  public:
    // delayMs below 1 counts as 1 (a zero delay would keep the loop from ever sleeping).
    // repeatCount 0 means no limit; after repeatCount firings the timer stops and
    // dispatches "timerComplete".
    explicit Timer(double delayMs, int repeatCount = 0);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starting a running timer does nothing; the first firing is one delay after start().
    void start();
    void stop();
    // Stops and sets currentCount back to 0.
    void reset();
    bool running() const { return running_; }
    int currentCount() const { return currentCount_; }
    double delay() const { return delay_; }
    // A running timer restarts its period from now.
    void setDelay(double delayMs);
    int repeatCount() const { return repeatCount_; }
    // A running timer that has already fired that many times stops.
    void setRepeatCount(int count);

  private:
    friend struct TimerScheduler;
    void fire(int64_t now);

    double delay_;
    int repeatCount_;
    int currentCount_ = 0;
    bool running_ = false;
    int64_t due_ = 0;
};

// The timers' scheduler, driven by the application loop or by tests (with the clock seam).
namespace timers {
// Fires every running timer that is due now, each once, in order of starting.
void runDue();
// Monotonic time at which the earliest running timer is due, or none when none runs.
std::optional<int64_t> nextDueMillis();
// Number of running timers (for tests).
int runningCount();
}  // namespace timers

}  // namespace plat
