#include <gtest/gtest.h>

#include "components/STATUS.h"

using velmo::game::STATUS;

TEST(STATUS, GetOfUnknownNameIsZeroAndCreatesNothing) {
    STATUS s;
    EXPECT_EQ(s.get(u"count0"), 0);
    EXPECT_TRUE(s.myStatus.empty());
    EXPECT_EQ(s.check(u"count0", 5), 5);
    EXPECT_TRUE(s.myStatus.empty());
}

TEST(STATUS, WritesAreClamped) {
    struct Case {
        std::map<plat::String, int32_t> bounds;
        int32_t start;  // stored first (through set), unless absent
        bool plus;
        int32_t value;  // set value or plus delta
        int32_t stored;
    };
    const std::map<plat::String, int32_t> none;
    const Case cases[] = {
        {none, 0, false, 12000, 9999},
        {none, 0, false, -12000, -9999},
        {none, 9999, true, 1, 9999},
        {none, 0, false, 9999, 9999},
        {none, 0, false, -9999, -9999},
        {{{u"n_max", 100}}, 0, false, 150, 100},
        {{{u"n_max", 100}}, 95, true, 10, 100},
        {{{u"n_min", 10}}, 0, false, 5, 10},
        {{{u"n_min", 10}}, 0, false, 12000, 9999},  // default upper bound still applies
        // Crossed bounds: the upper one is tested first, so above it gives it, anything
        // else lies below the lower one.
        {{{u"n_max", 5}, {u"n_min", 10}}, 0, false, 7, 5},
        {{{u"n_max", 5}, {u"n_min", 10}}, 0, false, 20, 5},
        {{{u"n_max", 5}, {u"n_min", 10}}, 0, false, 5, 10},
        {{{u"n_max", 5}, {u"n_min", 10}}, 0, false, -3, 10},
    };
    for (const auto& c : cases) {
        STATUS s;
        for (const auto& [k, v] : c.bounds) s.myStatus[k] = v;
        s.myStatus[u"n"] = c.start;
        if (c.plus)
            s.plus(u"n", c.value);
        else
            s.set(u"n", c.value);
        EXPECT_EQ(s.get(u"n"), c.stored) << c.value;
    }
}

TEST(STATUS, PlusOnAbsentNameStoresClampedDelta) {
    STATUS s;
    s.plus(u"a", 3);
    EXPECT_EQ(s.get(u"a"), 3);
    s.plus(u"b", 20000);
    EXPECT_EQ(s.get(u"b"), 9999);
    s.myStatus[u"c_max"] = 10;
    s.myStatus[u"c_min"] = 20;
    s.plus(u"c", 7);  // crossed bounds: clamped once (a second clamp would give 10)
    EXPECT_EQ(s.get(u"c"), 20);
}

TEST(STATUS, BoundsAreVariablesReadAtWriteTime) {
    STATUS s;
    s.set(u"n_max", 20000);
    EXPECT_EQ(s.get(u"n_max"), 9999);  // the bound has the default bounds itself
    s.set(u"n", 500);
    s.set(u"n_max", 100);
    EXPECT_EQ(s.get(u"n"), 500);  // a new bound does not touch stored values
    s.plus(u"n", 0);
    EXPECT_EQ(s.get(u"n"), 100);
}

TEST(STATUS, PlusWrapsInsteadOfOverflowing) {
    STATUS s;
    s.myStatus[u"n_max"] = INT32_MAX;
    s.myStatus[u"n_min"] = INT32_MIN;
    s.myStatus[u"n"] = INT32_MAX;
    s.plus(u"n", 1);
    EXPECT_EQ(s.get(u"n"), INT32_MIN);
}

TEST(STATUS, ClearRemovesBoundsToo) {
    STATUS s;
    s.set(u"n_max", 10);
    s.set(u"n", 50);
    s.clear();
    EXPECT_TRUE(s.myStatus.empty());
    s.set(u"n", 50);
    EXPECT_EQ(s.get(u"n"), 50);
}
