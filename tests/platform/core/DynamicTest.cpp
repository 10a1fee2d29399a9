/*
 * Checks Dynamic, a value of kind null, bool, int, float, string or record, and Record, its
 * ordered list of named fields. Typed reads return the given fallback when the kind differs,
 * equality compares numbers across int and float but records by pointer, and toString prints in
 * the runtime's format. setField writes through PropertyTarget::trySetField and raises plat::Error
 * when the target refuses a name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/core/Dynamic.h"

using plat::Dynamic;
using plat::Record;
using plat::String;

TEST(Dynamic, TypedReadsFallBackOnOtherKinds) {
    const Dynamic n, b(true), i(42), f(2.75), s(String(u"x")), r(Record::make({{u"a", 1}}));
    EXPECT_TRUE(n.isNull());
    EXPECT_TRUE(i.isInt() && i.isNumber() && !i.isFloat());
    EXPECT_TRUE(f.isFloat() && f.isNumber());

    EXPECT_TRUE(b.asBool());
    // asBool on an Int gives the fallback, true here, not a conversion of 42.
    EXPECT_TRUE(i.asBool(true));  // an Int is not a Bool
    EXPECT_EQ(s.asInt(-1), -1);
    EXPECT_EQ(n.asFloat(0.5), 0.5);
    EXPECT_EQ(i.asString(u"fb"), u"fb");
    EXPECT_EQ(r.asRecord()->get(u"a").asInt(), 1);
    EXPECT_EQ(s.asRecord(), nullptr);

    // Float to int truncates toward zero, 2.75 to 2 and -2.75 to -2; NaN gives the int32 minimum,
    // and larger values wrap, so 4294967301, which is 2^32 + 5, gives 5.
    EXPECT_EQ(f.asInt(), 2);
    EXPECT_EQ(Dynamic(-2.75).asInt(), -2);
    EXPECT_EQ(Dynamic(std::nan("")).asInt(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Dynamic(4294967301.0).asInt(), 5);
    EXPECT_EQ(i.asFloat(), 42.0);
}

TEST(Dynamic, NarrowStringLiteralIsNotABool) {
    // A missing u prefix must not silently store true.
    static_assert(!std::is_constructible_v<Dynamic, const char*>);
    static_assert(std::is_constructible_v<Dynamic, const char16_t*>);
}

TEST(Dynamic, ToStringAsTheRuntimePrints) {
    auto inner = Record::make({{u"c", true}});
    auto rec = Record::make({{u"a", 1}, {u"b", u"x"}, {u"n", nullptr}, {u"r", inner}});
    struct Case {
        Dynamic in;
        String out;
    };
    // A whole float prints with no fraction (3.0 as "3"), a null RecordPtr prints as null, an
    // empty record as "{  }" with two spaces, and a nested record prints inline.
    const Case cases[] = {
        {Dynamic(), u"null"},
        {Dynamic(false), u"false"},
        {Dynamic(12), u"12"},
        {Dynamic(-1.5), u"-1.5"},
        {Dynamic(3.0), u"3"},
        {Dynamic(u"text"), u"text"},
        {Dynamic(plat::RecordPtr()), u"null"},
        {Dynamic(Record::make()), u"{  }"},
        {Dynamic(rec), u"{ a : 1, b : x, n : null, r : { c : true } }"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.in.toString(), c.out) << plat::toUtf8(c.out);
}

TEST(Dynamic, EqualityComparesNumbersByValueAndRecordsByIdentity) {
    EXPECT_EQ(Dynamic(1), Dynamic(1.0));
    EXPECT_FALSE(Dynamic(1) == Dynamic(u"1"));
    // 0 and false are different kinds and so unequal, while Dynamic() and Dynamic(nullptr) are
    // both null.
    EXPECT_FALSE(Dynamic(0) == Dynamic(false));
    EXPECT_FALSE(Dynamic() == Dynamic(0));
    EXPECT_EQ(Dynamic(), Dynamic(nullptr));
    auto a = Record::make({{u"x", 1}});
    auto b = Record::make({{u"x", 1}});
    EXPECT_EQ(Dynamic(a), Dynamic(a));
    // Records with equal fields still differ, since equality compares the record pointer.
    EXPECT_FALSE(Dynamic(a) == Dynamic(b));
}

TEST(Record, KeepsFirstSetOrderAndReplacesInPlace) {
    Record r{{u"b", 1}, {u"a", 2}};
    r.set(u"c", 3);
    // Setting an existing name replaces the value but keeps the field at its first position.
    r.set(u"b", u"again");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r.fields()[0].first, u"b");
    EXPECT_EQ(r.fields()[0].second.asString(), u"again");
    EXPECT_EQ(r.fields()[1].first, u"a");
    EXPECT_EQ(r.fields()[2].first, u"c");

    EXPECT_TRUE(r.has(u"a"));
    EXPECT_FALSE(r.has(u"z"));
    EXPECT_TRUE(r.get(u"z").isNull());
    EXPECT_EQ(r.find(u"z"), nullptr);

    // remove reports whether the field was present; the fields after it close up in order.
    EXPECT_TRUE(r.remove(u"a"));
    EXPECT_FALSE(r.remove(u"a"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.fields()[1].first, u"c");
    r.set(u"a", 9);  // a removed field comes back at the end
    EXPECT_EQ(r.fields().back().first, u"a");

    // A null field is present, unlike an absent one.
    r.set(u"n", nullptr);
    EXPECT_TRUE(r.has(u"n"));
}

namespace {
struct Target : plat::PropertyTarget {
    int32_t width = 0;
    // Only "width" is taken; returning false for any other name is what makes setField raise.
    bool trySetField(const String& name, const Dynamic& value) override {
        if (name != u"width") return false;
        width = value.asInt();
        return true;
    }
};
}  // namespace

TEST(SetField, WritesKnownAndRaisesOnUnknown) {
    Target t;
    plat::setField(t, u"width", 30);
    EXPECT_EQ(t.width, 30);
    try {
        plat::setField(t, u"heigth", 5);
        FAIL() << "no error raised";
    } catch (const plat::Error& e) {
        // The message joins "Invalid field:" and the name with no space, and what() gives the same
        // text as UTF-8.
        EXPECT_EQ(e.message(), u"Invalid field:heigth");
        EXPECT_STREQ(e.what(), "Invalid field:heigth");
    }
    // The refused set leaves the known field as it was.
    EXPECT_EQ(t.width, 30);
}
