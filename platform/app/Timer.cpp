/*
 * Runs Timer objects from a process-wide scheduler that lists the running timers in order of
 * starting. start() adds a timer whose due time is one period ahead on the monotonic clock; stop()
 * and the destructor take it out, so the list never keeps a destroyed timer. runDue() gathers the
 * timers due now, then fires each one that is still running and still due. fire() moves due_
 * ahead, dispatches "timer", and, once repeatCount is reached, stops and dispatches
 * "timerComplete".
 */
#include "platform/app/Timer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/events/TimerEvent.h"

namespace plat {

struct TimerScheduler {
    std::vector<Timer*> running;

    static TimerScheduler& get() {
        static TimerScheduler s;
        return s;
    }
    // Kept in order of starting, so timers due together fire in a stable order.
    void add(Timer* t) { running.push_back(t); }
    void remove(Timer* t) { std::erase(running, t); }
    bool isRunning(const Timer* t) const {
        return std::find(running.begin(), running.end(), t) != running.end();
    }
    static void runDue();
    static std::optional<int64_t> nextDue();
};

namespace {
int64_t periodOf(double delay) {
    // Rounds the delay to whole milliseconds: 16.6 gives 17.
    return std::max<int64_t>(1, static_cast<int64_t>(std::llround(delay)));
}
}  // namespace

Timer::Timer(double delayMs, int repeatCount)
    : delay_(std::max(1.0, delayMs)), repeatCount_(std::max(0, repeatCount)) {}

Timer::~Timer() { TimerScheduler::get().remove(this); }

void Timer::start() {
    if (running_) return;
    running_ = true;
    due_ = clock::monotonicMillis() + periodOf(delay_);
    TimerScheduler::get().add(this);
}

void Timer::stop() {
    if (!running_) return;
    running_ = false;
    TimerScheduler::get().remove(this);
}

void Timer::reset() {
    stop();
    currentCount_ = 0;
}

void Timer::setDelay(double delayMs) {
    delay_ = std::max(1.0, delayMs);
    if (running_) due_ = clock::monotonicMillis() + periodOf(delay_);
}

void Timer::setRepeatCount(int count) {
    repeatCount_ = std::max(0, count);
    if (running_ && repeatCount_ > 0 && currentCount_ >= repeatCount_) stop();
}

void Timer::fire(int64_t now) {
    // Keep the phase when on time; when late, the next firing is a whole period from now.
    due_ += periodOf(delay_);
    // With a period of 100 and due at 1000: firing at 1003 sets due to 1100, but firing late at
    // 1250 sets it to 1350 instead of 1100.
    if (due_ <= now) due_ = now + periodOf(delay_);
    ++currentCount_;
    TimerEvent tick(TimerEvent::TIMER);
    dispatchEvent(tick);
    // A listener that stopped the timer during "timer" gets no "timerComplete".
    if (running_ && repeatCount_ > 0 && currentCount_ >= repeatCount_) {
        stop();
        TimerEvent done(TimerEvent::TIMER_COMPLETE);
        dispatchEvent(done);
    }
}

void TimerScheduler::runDue() {
    auto& s = get();
    const int64_t now = clock::monotonicMillis();
    // The due timers are collected first, because listeners run from fire() may start or stop
    // timers and so change running while it is walked.
    std::vector<Timer*> due;
    for (Timer* t : s.running)
        if (t->due_ <= now) due.push_back(t);
    for (Timer* t : due) {
        // A listener may have stopped, restarted or destroyed a timer of this batch.
        if (!s.isRunning(t) || t->due_ > now) continue;
        t->fire(now);
    }
}

std::optional<int64_t> TimerScheduler::nextDue() {
    std::optional<int64_t> next;
    for (const Timer* t : get().running)
        if (!next || t->due_ < *next) next = t->due_;
    return next;
}

namespace timers {

void runDue() { TimerScheduler::runDue(); }
std::optional<int64_t> nextDueMillis() { return TimerScheduler::nextDue(); }
int runningCount() { return static_cast<int>(TimerScheduler::get().running.size()); }

}  // namespace timers
}  // namespace plat
