/*
 * Checks ETC's UTF-16 string helpers, its random helpers and its wall-clock read, mostly by
 * running tables of inputs against expected outputs. The random tests create a StubRandom, which
 * routes ETC's random source to a queue of chosen draws for as long as it lives and clears that
 * source when it is destroyed. Because of this, the default-source test must run with no stub
 * alive. The clock test overrides the platform wall source, then resets it before checking real
 * time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <set>

#include "platform/core/Clock.h"
#include "support/ETC.h"

using plat::String;
using velmo::etc::ETC;

namespace {

// Feeds ETC's random source from a queue; fails the test when it runs dry.
struct StubRandom {
    std::deque<double> values;
    // Counts every call, including one that found the queue empty, so a test can insist that a
    // helper drew exactly once.
    int draws = 0;
    StubRandom() {
        // The lambda captures this, so the stub must outlive every draw; the destructor clears the
        // source before the object goes.
        ETC::setRandomSourceForTesting([this] {
            ++draws;
            if (values.empty()) {
                ADD_FAILURE() << "unexpected random draw";
                return 0.0;
            }
            const double v = values.front();
            values.pop_front();
            return v;
        });
    }
    ~StubRandom() { ETC::setRandomSourceForTesting(nullptr); }
};

// This is 1 - 2^-32, the largest draw on a 32-bit grid; it reaches the top of each range without
// hitting 1.
const double kJustBelowOne = 1.0 - 1.0 / 4294967296.0;

// Builds a String from raw UTF-16 units, so the tables can hold lone surrogates that no valid u""
// literal has.
String units(std::initializer_list<char16_t> u) { return String(u); }

}  // namespace

// A high surrogate takes the next unit whatever it is, and the pair counts once; any other unit
// counts alone. So D800 D800 D800 is one pair plus a lone unit, giving 2.
TEST(ETCStrLen, CountsCodePointsBySurrogateRule) {
    struct Case {
        String in;
        int32_t out;
    };
    const Case cases[] = {
        {u"", 0},
        {u"abc", 3},
        {u"\U0001F600", 1},
        {u"a\U0001F600b", 3},
        {u"\u3042\u3044", 2},
        {units({u'a', 0xD800}), 2},  // high surrogate at the end stands alone
        {units({0xDC00, u'a'}), 2},  // low surrogate without a high one
        {units({0xD800, u'a'}), 1},  // a high surrogate takes whatever follows
        {units({0xD800, 0xD800}), 1},
        {units({0xD800, 0xD800, 0xD800}), 2},
        {units({0, 0, 0}), 3},
    };
    for (const auto& c : cases) EXPECT_EQ(ETC::str_len(c.in), c.out) << plat::toUtf8(c.in);
}

// A negative start counts back from the end and is clamped at 0, so -2 on length 6 gives 4, which
// is "e". A negative count is added to the length (-1 gives 5), and any count is clipped to what
// remains. int32 extremes must not overflow. All positions are in code points.
TEST(ETCSubstr, StartAndCountRules) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        String text;
        int32_t start, count;
        String out;
    };
    const Case cases[] = {
        {u"abcdef", 4, 10, u"ef"},
        {u"abcdef", -2, 1, u"e"},
        {u"abcdef", -10, 2, u"ab"},
        {u"abcdef", 2, -1, u"cdef"},  // count becomes 5, only 4 remain
        {u"abcdef", 2, -6, u""},
        {u"abcdef", 0, 6, u"abcdef"},
        {u"abcdef", 5, 1, u"f"},
        {u"abcdef", 6, 1, u""},
        {u"abcdef", kMin, 1, u"a"},
        {u"abcdef", 1, kMin, u""},
        {u"abcdef", 1, kMax, u"bcdef"},
        {u"abcdef", kMax, kMax, u""},
        {u"abc", 3, 1, u""},
        {u"abc", 0, 0, u""},
        {u"", 0, 1, u""},
        {u"", -1, -1, u""},
        {u"a\U0001F600b", 1, 1, u"\U0001F600"},
        {u"a\U0001F600b", 2, 1, u"b"},
        {u"a\U0001F600b", -2, 1, u"\U0001F600"},
        {u"a\U0001F600b", 0, 2, u"a\U0001F600"},
        {units({0xD800, u'a', u'b'}), 0, 1, units({0xD800, u'a'})},
        {units({u'x', 0xD800}), 1, 5, units({0xD800})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ETC::substr(c.text, c.start, c.count), c.out)
            << plat::toUtf8(c.text) << " " << c.start << " " << c.count;
}

// Taking the last code point and the rest by substr must not split a surrogate pair: the piece is
// one code point, ends the string, and rejoins it exactly.
TEST(ETCSubstr, LastCodePointIsWholeEvenWhenAPair) {
    for (const String& s : {String(u"abc"), String(u"x\U0001F600"), String(u"\U0001F600"),
                            String(u"\u3042\U00020BB7")}) {
        const String last = ETC::substr(s, ETC::str_len(s) - 1, 1);
        EXPECT_EQ(ETC::str_len(last), 1);
        EXPECT_TRUE(s.ends_with(last));
        EXPECT_EQ(ETC::substr(s, 0, ETC::str_len(s) - 1) + last, s);
    }
}

// Blanks are trimmed before cutting, so a string of blanks gives one empty piece rather than none.
// With an empty delimiter the pieces are single UTF-16 units, which splits surrogate pairs.
TEST(ETCTextSplit, TrimsThenCutsKeepingEmptyPieces) {
    using V = std::vector<String>;
    struct Case {
        String text, delim;
        V out;
    };
    const Case cases[] = {
        {u"  a,b,  ", u",", V{u"a", u"b", u""}},
        {u",a,,b,", u",", V{u"", u"a", u"", u"b", u""}},
        {u"abc", u",", V{u"abc"}},
        {u"", u",", V{u""}},
        {u" \t\r\n\v\f ", u",", V{u""}},
        {u"aaa", u"aa", V{u"", u"a"}},  // left to right, no overlap
        {u"x--y--", u"--", V{u"x", u"y", u""}},
        {u" , ", u",", V{u"", u""}},
        {u"\u3000x\u3000", u",", V{u"\u3000x\u3000"}},  // only ASCII blanks are trimmed
        {u" ab ", u"", V{u"a", u"b"}},                  // empty delimiter: single units
        {u"\U0001F600", u"", V{units({0xD83D}), units({0xDE00})}},
        {u"", u"", V{u""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ETC::TextSplit(c.text, c.delim), c.out) << plat::toUtf8(c.text);
}

// ran floors r*max toward minus infinity: 0.001*-700 = -0.7 gives -1, and (1-2^-32)*10 gives 9. So
// for max < 0 the result lies in [max, 0], and max itself is reachable.
TEST(ETCRandom, RanFloorsTheScaledDraw) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        double r;
        int32_t max;
        int32_t out;
    };
    const Case cases[] = {
        {0.0, 10, 0},
        {kJustBelowOne, 10, 9},
        {0.55, 10, 5},
        {kJustBelowOne, 1, 0},
        {0.5, 0, 0},
        {kJustBelowOne, 0, 0},
        {0.0, -700, 0},
        {0.5, -700, -350},
        {0.001, -700, -1},
        {kJustBelowOne, -700, -700},
        {kJustBelowOne, kMin, kMin},
    };
    for (const auto& c : cases) {
        // A fresh stub per case restarts the draw count at zero.
        StubRandom rnd;
        rnd.values = {c.r};
        EXPECT_EQ(ETC::ran(c.max), c.out) << c.r << " x " << c.max;
        EXPECT_EQ(rnd.draws, 1);
    }
}

// ranF returns r*max with no floor: 0.25*3 = 0.75 and 0.25*-3 = -0.75.
TEST(ETCRandom, RanFIsUnrounded) {
    StubRandom rnd;
    rnd.values = {0.25, 0.25, 0.0, kJustBelowOne};
    EXPECT_EQ(ETC::ranF(3.0), 0.75);
    EXPECT_EQ(ETC::ranF(-3.0), -0.75);
    EXPECT_EQ(ETC::ranF(-3.0), 0.0);  // for max < 0 the result lies in (max, 0]
    EXPECT_GT(ETC::ranF(-3.0), -3.0);
}

// The statistical bounds are loose: 4000 draws over 4 buckets expect 1000 each, and 2000 draws on
// a 2^32 grid should almost never repeat.
TEST(ETCRandom, DefaultSourceIsUniformOn32Bits) {
    std::set<double> seen;
    for (int i = 0; i < 2000; ++i) {
        const double r = ETC::ranF(1.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        const double scaled = r * 4294967296.0;
        // Multiplying by 2^32 is exact in a double, so the product is whole only when r lies on
        // the 2^-32 grid.
        ASSERT_EQ(scaled, std::floor(scaled));  // resolution 2^-32
        seen.insert(r);
    }
    EXPECT_GT(seen.size(), 1990u);
    int buckets[4] = {};
    // ran(4) indexes the array directly, which relies on its results lying in 0 to 3.
    for (int i = 0; i < 4000; ++i) ++buckets[ETC::ran(4)];
    for (int b : buckets) EXPECT_GT(b, 800);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = ETC::ran(-700);
        ASSERT_GE(v, -700);
        ASSERT_LE(v, 0);
    }
}

TEST(ETCGetNow, ReadsTheWallClock) {
    plat::clock::setWallSource([] { return 1700000000.123; });
    // getNow reports the wall source's seconds unchanged, fraction included.
    EXPECT_EQ(ETC::getNow(), 1700000000.123);
    EXPECT_EQ(ETC::getNow(), ETC::getNow());
    plat::clock::resetSources();
    const double now = ETC::getNow();
    EXPECT_GT(now, 1.6e9);  // seconds since 1970, not since some other epoch
    // The real reading is in whole milliseconds: now*1000 lies within 1e-3 of an integer.
    EXPECT_NEAR(now * 1000.0, std::round(now * 1000.0), 1e-3);
}
