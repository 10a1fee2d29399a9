/*
 * Unit tests for Kazari, a set of moving elements, on a 1200 x 800 stage with a stubbed random
 * source whose draws the tests script and count. start spawns each element with two draws, x then
 * y. Each show moves the first kazari_max elements by a move plus two randomly scaled ranges, for
 * position and then size. It adds the colour change, calls the draw callback, and only then
 * respawns any element strictly beyond a 100-unit margin around the stage. clearPos respawns one
 * element on demand, and misuse raises plat::Error.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <new>

#include "components/Kazari.h"
#include "platform/core/Error.h"
#include "support/ETC.h"

// Counts allocations made while a test looks, to show that a step allocates nothing.
// The replacement pairs malloc with free throughout; GCC cannot see that across inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Off by default, so setup and other tests allocate freely; only the no-allocation test turns it
// on, around its loop.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Replaces the global allocator for the whole test binary; it counts only while gCounting is set.
void* operator new(std::size_t n) {
    if (gCounting) ++gAllocations;
    // A zero-byte request is raised to one byte so each call gets its own non-null block; a failed
    // malloc throws bad_alloc, as operator new must.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both deletes free, matching the malloc in operator new; the sized form ignores its size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using velmo::etc::ETC;
using velmo::game::Kazari;
using velmo::game::KazariChange;
using velmo::game::KazariColor;
using velmo::game::KazariElement;

namespace {

// ETC's random source fed from a queue (0.0 once it runs dry), counting the draws.
struct StubRandom {
    // Values returned by later draws, in order; tests assign it just before the call whose draws
    // they script.
    std::deque<double> values;
    // Counted so tests can prove how many random numbers a call used; tests reset it to 0 before
    // the call they check.
    int draws = 0;
    StubRandom() {
        // The lambda keeps this, so the stub is valid only while this object lives; the destructor
        // removes it first.
        ETC::setRandomSourceForTesting([this] {
            ++draws;
            // A dry queue yields 0.0, so tests that script nothing spawn elements at the minimum
            // offsets, (0, 0) by default.
            if (values.empty()) return 0.0;
            const double v = values.front();
            values.pop_front();
            return v;
        });
    }
    // nullptr puts ETC back on its own random source, so no later test draws from this queue.
    ~StubRandom() { ETC::setRandomSourceForTesting(nullptr); }
};

// The game's configuration: 1200 x 800, spawning across the width and up to 700 above.
struct KazariTest : ::testing::Test {
    // Declared before k, so the stub is installed before the Kazari is built and removed only
    // after it is destroyed.
    StubRandom rnd;
    Kazari k;
    int drawn = 0;
    // Optional per-test hook run on each drawn element; it may move the element before show tests
    // its bounds.
    std::function<void(KazariElement&)> onDraw;

    // One element; with this stage, bounds are x -100..1300 and y -100..900, and spawns fall in x
    // 0..1200 and y -700..0.
    void SetUp() override {
        k.set(1, [this](KazariElement& e) {
            ++drawn;
            if (onDraw) onDraw(e);
        });
        k.reSize_set(1200, 800);
        k.start_width = 1200;
        k.start_height = -700;
    }
};

}  // namespace

// With kazari_max 0, nothing is spawned, stepped or drawn, and no random number is used.
TEST_F(KazariTest, ZeroElementsBuildAndDrawNothing) {
    k.kazari_max = 0;
    k.start();
    k.show();
    EXPECT_TRUE(k.kazari.empty());
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(rnd.draws, 0);
}

TEST_F(KazariTest, SpawnDrawsXThenY) {
    k.start_width_min = 10;
    k.start_height_min = 5;
    rnd.values = {0.5, 0.25};
    k.start();
    ASSERT_EQ(k.kazari.size(), 1u);
    // x = 0.5 * 1200 + 10 = 610, and y = 0.25 * -700 + 5 = -170, with x drawn first.
    EXPECT_EQ(k.kazari[0].pos.x, 610.0);
    EXPECT_EQ(k.kazari[0].pos.y, -175.0 + 5.0);
    EXPECT_EQ(rnd.draws, 2);
}

// Each axis gets move plus fura times one draw plus fura2 times another: position first, then
// size, which starts from zero.
TEST_F(KazariTest, StepDrawsInOrderAndAddsMovePlusTwoRanges) {
    k.start();
    auto pos = std::make_shared<KazariChange>();
    pos->move = {0.5, 3.0};
    pos->fura = {0.3, 1.0};
    pos->fura2 = {0.0, 1.0};
    auto size = std::make_shared<KazariChange>();
    size->move = {1.0, 2.0};
    size->fura = {10.0, 100.0};
    size->fura2 = {1000.0, 10000.0};
    k.pos_change = pos;
    k.size_change = size;
    k.kazari[0].pos = {100.0, 200.0};
    rnd.draws = 0;
    // pos: fura.x, fura2.x, fura.y, fura2.y; then the same four of size.
    rnd.values = {0.5, 0.75, 0.25, 0.5, 0.1, 0.2, 0.3, 0.4};
    KazariElement seen;
    onDraw = [&](KazariElement& e) { seen = e; };
    k.show();
    EXPECT_EQ(rnd.draws, 8);
    // x: 100 + 0.5 + 0.3 * 0.5 + 0.0 * 0.75; y: 200 + 3 + 1 * 0.25 + 1 * 0.5.
    EXPECT_DOUBLE_EQ(seen.pos.x, 100.0 + 0.5 + 0.15 + 0.0);
    EXPECT_DOUBLE_EQ(seen.pos.y, 200.0 + 3.0 + 0.25 + 0.5);
    // x: 0 + 1 + 10 * 0.1 + 1000 * 0.2; y: 0 + 2 + 100 * 0.3 + 10000 * 0.4.
    EXPECT_DOUBLE_EQ(seen.size.x, 1.0 + 1.0 + 200.0);
    EXPECT_DOUBLE_EQ(seen.size.y, 2.0 + 30.0 + 4000.0);
}

TEST_F(KazariTest, BoundsAreStrictAndTestedAfterTheCallback) {
    struct Case {
        double x, y;
        bool respawned;
    };
    // No pos_change is set, so the callback's position is final for the step; only strict excess
    // respawns, at a cost of two draws.
    const Case cases[] = {
        {600, -100.0, false},  // exactly on the margin stays
        {600, -100.001, true}, {-100.0, 300, false}, {-100.5, 300, true},
        {600, 900.0, false},   {600, 900.1, true},   {1300.0, 300, false},
        {1300.1, 300, true},   {-500, -500, true},  // beyond two bounds: one respawn
    };
    for (const auto& c : cases) {
        k.start();
        rnd.draws = 0;
        drawn = 0;
        onDraw = [&](KazariElement& e) { e.pos = {c.x, c.y}; };
        rnd.values = {0.5, 0.5};
        k.show();
        EXPECT_EQ(drawn, 1) << "drawn once, before its bounds are tested";
        EXPECT_EQ(rnd.draws, c.respawned ? 2 : 0) << c.x << "," << c.y;
        if (c.respawned) {
            EXPECT_EQ(k.kazari[0].pos.x, 600.0);
            // Respawn with draws 0.5, 0.5: x = 0.5 * 1200 = 600, y = 0.5 * -700 = -350.
            EXPECT_EQ(k.kazari[0].pos.y, -350.0);
        } else {
            EXPECT_EQ(k.kazari[0].pos.x, c.x);
        }
    }
}

// The callback moves the element far above the stage; it respawns after drawing and is not drawn
// again in that show.
TEST_F(KazariTest, RespawnedElementIsNotDrawnAgainInThatStep) {
    k.start();
    onDraw = [](KazariElement& e) { e.pos.y = -1000; };
    k.show();
    EXPECT_EQ(drawn, 1);
}

TEST_F(KazariTest, GameMotionRespawnsHighSpawnsUntilOneLandsLowEnough) {
    k.kazari_max = 20;
    auto pos = std::make_shared<KazariChange>();
    pos->move = {0.5, 3.0};
    pos->fura = {0.3, 1.0};
    pos->fura2 = {0.0, 1.0};
    k.pos_change = pos;
    k.start();  // every draw 0: all at (0, 0)
    for (const auto& e : k.kazari) EXPECT_EQ(e.pos.y, 0.0);
    // Element 0 is spawned at y -650 (above the margin), the rest stay low.
    rnd.values = {0.5, 650.0 / 700.0};
    k.clearPos(0);
    EXPECT_NEAR(k.kazari[0].pos.y, -650.0, 1e-9);
    rnd.draws = 0;
    k.show();
    // Four position draws for each of 20 elements plus two for element 0's respawn; the others
    // land at y 0 + 3 + 0 + 0 = 3.
    EXPECT_EQ(rnd.draws, 20 * 4 + 2);  // one respawn, for element 0
    for (size_t i = 1; i < 20; ++i) EXPECT_EQ(k.kazari[i].pos.y, 3.0);
}

TEST_F(KazariTest, NarrowerStageRespawnsOnlyTheElementsBeyondIt) {
    k.kazari_max = 3;
    k.start();
    k.kazari[0].pos = {650.0, 10.0};
    k.kazari[1].pos = {750.0, 10.0};
    k.kazari[2].pos = {700.0, 10.0};
    // The right bound moves to 700: only 750 lies strictly beyond it, and 700, exactly on it,
    // stays.
    k.reSize_set(600, 800);
    rnd.draws = 0;
    rnd.values = {0.1, 0.9};
    k.show();
    EXPECT_EQ(rnd.draws, 2);
    EXPECT_EQ(k.kazari[0].pos.x, 650.0);
    // The respawn still spans start_width, not the new stage: 0.1 * 1200 = 120.
    EXPECT_EQ(k.kazari[1].pos.x, 120.0);
    EXPECT_EQ(k.kazari[2].pos.x, 700.0);
}

// color_change is added on each show: two steps give r = 2 * 1 and alpha = 2 * 0.5.
TEST_F(KazariTest, ColoursFollowColorStartAndColorChange) {
    k.start();
    auto change = std::make_shared<KazariColor>(KazariColor{1, 2, 3, 0.5});
    k.color_change = change;
    k.show();
    k.show();
    EXPECT_EQ(k.kazari[0].color.r, 2.0);
    EXPECT_EQ(k.kazari[0].color.alpha, 1.0);
    k.clearPos(0);  // without color_start the colour carries over
    // g was 2 * 2 = 4 before clearPos and is kept.
    EXPECT_EQ(k.kazari[0].color.g, 4.0);

    auto startColor = std::make_shared<KazariColor>(KazariColor{10, 20, 30, 0.25});
    k.color_start = startColor;
    // With color_start set, a respawn copies that record as it is at that moment.
    k.clearPos(0);
    EXPECT_EQ(k.kazari[0].color.b, 30.0);
    k.kazari[0].color.b = 99;
    EXPECT_EQ(startColor->b, 30.0);  // a copy, not the shared record
    startColor->r = 11;              // the owner may edit it between steps
    k.clearPos(0);
    EXPECT_EQ(k.kazari[0].color.r, 11.0);
    // b is 30 again because each respawn takes a fresh copy over the element's own edit.
    EXPECT_EQ(k.kazari[0].color.b, 30.0);
}

// Respawns keep the grown size: two steps with move {1, 2} give {2, 4} though the element respawns
// each time, while start zeroes size and colour.
TEST_F(KazariTest, SizesGrowAcrossRespawnsUntilTheNextStart) {
    k.start();
    auto grow = std::make_shared<KazariChange>();
    grow->move = {1.0, 2.0};
    k.size_change = grow;
    onDraw = [](KazariElement& e) { e.pos.y = -1000; };  // respawn every step
    k.show();
    k.show();
    EXPECT_EQ(k.kazari[0].size.x, 2.0);
    EXPECT_EQ(k.kazari[0].size.y, 4.0);
    k.start();
    EXPECT_EQ(k.kazari[0].size.x, 0.0);
    EXPECT_EQ(k.kazari[0].color.r, 0.0);
}

// A start with a smaller kazari_max keeps the larger array; only the first kazari_max elements are
// respawned, stepped and drawn.
TEST_F(KazariTest, LoweredCountLeavesHigherElementsUnstepped) {
    k.kazari_max = 4;
    k.start();
    k.kazari[3].pos = {5.0, 5.0};
    k.kazari_max = 2;
    k.start();
    ASSERT_EQ(k.kazari.size(), 4u);
    k.show();
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(k.kazari[3].pos.x, 5.0);
}

// Fifty steps of 20 elements falling 300 a step, many of them respawning with colour and size
// changes, must allocate nothing and leave each record at its address.
TEST_F(KazariTest, StepsAndRespawnsKeepTheRecordsAndAllocateNothing) {
    k.kazari_max = 20;
    k.color_start = std::make_shared<KazariColor>(KazariColor{1, 1, 1, 1});
    k.color_change = std::make_shared<KazariColor>(KazariColor{0.1, 0.1, 0.1, 0.1});
    auto pos = std::make_shared<KazariChange>();
    pos->move = {0.5, 300.0};  // fast enough to leave the stage and respawn
    pos->fura = {0.3, 1.0};
    k.pos_change = pos;
    // One record drives both position and size.
    k.size_change = pos;
    k.start();
    const KazariElement* first = &k.kazari[0];
    const auto* firstPos = &k.kazari[0].pos;
    ETC::setRandomSourceForTesting(nullptr);  // the real source must not allocate either

    gAllocations = 0;
    gCounting = true;
    // Counting covers only the steps; the setup above and the checks below are outside it.
    for (int i = 0; i < 50; ++i) k.show();
    gCounting = false;

    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(drawn, 50 * 20);
    EXPECT_EQ(&k.kazari[0], first);
    EXPECT_EQ(&k.kazari[0].pos, firstPos);
}

// show applies the position change before it finds no draw callback, so it raises after x has
// moved to 1.
TEST_F(KazariTest, ShowWithoutDrawCallbackRaisesAfterTheFirstChanges) {
    k.start();
    auto pos = std::make_shared<KazariChange>();
    pos->move = {1.0, 1.0};
    k.pos_change = pos;
    k.drawFunc = nullptr;
    EXPECT_THROW(k.show(), plat::Error);
    EXPECT_EQ(k.kazari[0].pos.x, 1.0);
}

// Before start, show and clearPos raise; after it, clearPos accepts only 0 to kazari_max - 1.
TEST_F(KazariTest, ShowBeforeStartAndBadIndexRaise) {
    k.kazari_max = 3;
    EXPECT_THROW(k.show(), plat::Error);
    EXPECT_THROW(k.clearPos(0), plat::Error);
    k.start();
    EXPECT_THROW(k.clearPos(3), plat::Error);
    EXPECT_THROW(k.clearPos(-1), plat::Error);
    EXPECT_NO_THROW(k.show());
}

// The callback restarts with kazari_max 50 inside the step; the step still draws only the two
// elements it began with, and the array grows to 50.
TEST_F(KazariTest, CallbackMayRestartDuringAStep) {
    k.kazari_max = 2;
    k.start();
    bool restarted = false;
    onDraw = [&](KazariElement&) {
        if (restarted) return;
        restarted = true;
        k.kazari_max = 50;
        k.start();  // grows the array under the step
    };
    k.show();
    EXPECT_EQ(drawn, 2);  // the step keeps its own count
    EXPECT_EQ(k.kazari.size(), 50u);
}
