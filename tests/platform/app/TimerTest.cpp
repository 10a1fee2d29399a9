/*
 * Tests plat::Timer against a clock driven by hand. The ManualClock fixture installs a monotonic
 * source that returns its own now; advance() moves that value and turn() runs the due timers once,
 * as one loop turn would. Timers join the schedule in plat::timers on start(), and nextDueMillis()
 * and runningCount() show that schedule. They leave it on stop(), on reaching their repeat count,
 * or on destruction. Recorder collects a timer's TIMER and TIMER_COMPLETE events in order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/app/Timer.h"
#include "platform/core/Clock.h"
#include "platform/events/TimerEvent.h"

using plat::Event;
using plat::ListenerId;
using plat::Timer;
using plat::TimerEvent;

namespace {

// Drives the monotonic clock by hand; one turn() is one loop turn.
class ManualClock : public ::testing::Test {
  protected:
    // Starts at 1000 ms, so a 10 ms timer started at once is due at 1010.
    int64_t now = 1000;
    void SetUp() override {
        // The lambda captures this, so TearDown must reset the sources before the fixture is
        // destroyed.
        plat::clock::setMonotonicSource([this] { return now; });
    }
    void TearDown() override { plat::clock::resetSources(); }
    void turn() { plat::timers::runDue(); }
    void advance(int64_t ms) { now += ms; }
};

struct Recorder {
    std::vector<std::u16string> events;
    // Each listener gets a new token, so the two event types are registered as separate listeners.
    void listen(Timer& t) {
        t.addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                           [this](Event& e) { events.push_back(e.type()); });
        t.addEventListener(TimerEvent::TIMER_COMPLETE,
                           ListenerId::fromToken(ListenerId::newToken()),
                           [this](Event& e) { events.push_back(e.type()); });
    }
    int count(const char16_t* type) const {
        int n = 0;
        // The bool comparison adds 0 or 1.
        for (const auto& e : events) n += e == type;
        return n;
    }
};

}  // namespace

TEST_F(ManualClock, FiresOncePerDelayAndNotBeforeIt) {
    Timer t(10);
    Recorder r;
    r.listen(t);
    t.start();
    // The due time is start time plus delay: 1000 + 10.
    EXPECT_EQ(plat::timers::nextDueMillis(), std::optional<int64_t>(1010));
    advance(9);
    turn();
    EXPECT_EQ(t.currentCount(), 0);
    advance(1);
    turn();
    turn();  // a second turn at the same time does not fire again
    EXPECT_EQ(t.currentCount(), 1);
    // After firing at 1010, the next firing is due at 1020. Five more turns of 10 ms then bring
    // the count to 6.
    EXPECT_EQ(plat::timers::nextDueMillis(), std::optional<int64_t>(1020));
    for (int i = 0; i < 5; ++i) {
        advance(10);
        turn();
    }
    EXPECT_EQ(t.currentCount(), 6);
    EXPECT_EQ(r.count(TimerEvent::TIMER), 6);
}

TEST_F(ManualClock, LateTimerFiresOnceAndSkipsWhatItMissed) {
    Timer t(1);
    t.start();
    advance(500);  // the loop was busy for half a second
    turn();
    EXPECT_EQ(t.currentCount(), 1);
    turn();
    turn();
    EXPECT_EQ(t.currentCount(), 1) << "no burst of catch-up firings";
    // The next due time counts from the late firing: 1500 + 1 = 1501.
    EXPECT_EQ(plat::timers::nextDueMillis(), std::optional<int64_t>(1501));
    advance(1);
    turn();
    EXPECT_EQ(t.currentCount(), 2);
}

TEST_F(ManualClock, RepeatCountStopsAndCompletes) {
    struct Case {
        int repeat;
        int turns;
        int fired;
        bool running;
        int completes;
    };
    // A repeat of 0 means no limit. With a limit, the timer stops after that many firings and
    // sends TIMER_COMPLETE once, after the last TIMER.
    const Case cases[] = {
        {3, 5, 3, false, 1}, {1, 4, 1, false, 1}, {0, 7, 7, true, 0},  // no limit
    };
    for (const Case& c : cases) {
        Timer t(5, c.repeat);
        Recorder r;
        r.listen(t);
        t.start();
        for (int i = 0; i < c.turns; ++i) {
            advance(5);
            turn();
        }
        EXPECT_EQ(t.currentCount(), c.fired) << "repeat " << c.repeat;
        EXPECT_EQ(t.running(), c.running) << "repeat " << c.repeat;
        EXPECT_EQ(r.count(TimerEvent::TIMER_COMPLETE), c.completes) << "repeat " << c.repeat;
        if (c.completes) {
            EXPECT_EQ(r.events.back(), TimerEvent::TIMER_COMPLETE);
        }
        // Stops the unlimited timer so it is unscheduled before the next case starts.
        t.stop();
    }
}

TEST_F(ManualClock, StopResetAndRestart) {
    Timer t(10, 2);
    t.start();
    advance(10);
    turn();
    t.stop();
    EXPECT_FALSE(t.running());
    // A stopped timer leaves nothing due.
    EXPECT_EQ(plat::timers::nextDueMillis(), std::nullopt);
    advance(100);
    turn();
    EXPECT_EQ(t.currentCount(), 1) << "a stopped timer does not fire";

    t.start();  // keeps its count; the period starts again from now
    advance(9);
    turn();
    EXPECT_EQ(t.currentCount(), 1);
    advance(1);
    turn();
    EXPECT_EQ(t.currentCount(), 2);
    EXPECT_FALSE(t.running()) << "reached its repeat count";

    // reset() sets the count back to 0, so the repeat count of 2 allows firings again.
    t.reset();
    EXPECT_EQ(t.currentCount(), 0);
    t.start();
    advance(10);
    turn();
    EXPECT_EQ(t.currentCount(), 1);
}

// a's listener destroys b and stops c while all three are due in the same turn. Neither may fire
// afterwards, and only a stays scheduled.
TEST_F(ManualClock, ListenersMayStopOrDestroyOtherTimersOfTheSameTurn) {
    auto a = std::make_unique<Timer>(10);
    auto b = std::make_unique<Timer>(10);
    Timer c(10);
    int bFired = 0, cFired = 0;
    a->addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                        [&](Event&) {
                            b.reset();
                            c.stop();
                        });
    b->addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                        [&](Event&) { ++bFired; });
    c.addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                       [&](Event&) { ++cFired; });
    a->start();
    b->start();
    c.start();
    advance(10);
    turn();
    EXPECT_EQ(bFired, 0);
    EXPECT_EQ(cFired, 0);
    EXPECT_EQ(plat::timers::runningCount(), 1);
}

TEST_F(ManualClock, TimerStartedDuringATurnWaitsForItsDelay) {
    Timer outer(10, 1);
    Timer inner(10);
    outer.addEventListener(TimerEvent::TIMER, ListenerId::fromToken(ListenerId::newToken()),
                           [&](Event&) { inner.start(); });
    outer.start();
    advance(10);
    turn();
    // Inner, started at 1010, is due at 1020 and does not fire in the turn that started it.
    EXPECT_TRUE(inner.running());
    EXPECT_EQ(inner.currentCount(), 0);
    advance(10);
    turn();
    EXPECT_EQ(inner.currentCount(), 1);
}

TEST_F(ManualClock, DestroyingARunningTimerUnschedulesIt) {
    {
        Timer t(1);
        t.start();
        EXPECT_EQ(plat::timers::runningCount(), 1);
    }
    EXPECT_EQ(plat::timers::runningCount(), 0);
    advance(5);
    turn();  // must not touch the destroyed timer
}
