/*
 * Table tests pin down plat's conversions between text and numbers. parseInt reads a leading
 * integer leniently and saturates at the int32 limits. parseFloat reads a leading number and gives
 * NaN when there is none. toInt32 truncates and then keeps the low 32 bits. numberToString writes
 * the shortest text that parseFloat reads back as the same double. Each loop passes the input to
 * the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Number.h"

using plat::String;

namespace {
// The saturation results parseInt's table expects, and the wrap results toInt32 is checked
// against.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
}  // namespace

// Hexadecimal text is clamped like decimal text: 0xFFFFFFFF gives kMax, not the negative value its
// bit pattern would make as an int32.
TEST(ParseInt, LenientTable) {
    struct Case {
        String in;
        int32_t out;
    };
    const Case cases[] = {
        {u"  12abc", 12},
        {u"\t\r\n 42", 42},
        {u"0x1F", 31},
        {u"0X1f", 31},
        {u"0xFFFFFFFF", kMax},  // hexadecimal above the signed range
        {u"0x80000000", kMax},
        {u"0x7FFFFFFF", kMax},
        {u"-0x80000000", kMin},
        {u"abc", 0},
        {u"", 0},
        {u"-5", -5},
        {u"+7", 7},
        {u"- 5", 0},  // a sign must touch its digits
        {u"0x", 0},   // "0x" without a digit reads the 0
        {u"0xg1", 0},
        {u"12 34", 12},
        {u"1e3", 1},
        {u"3.9", 3},
        {u"2147483647", kMax},
        {u"2147483648", kMax},
        {u"-2147483648", kMin},
        {u"-2147483649", kMin},
        {u"99999999999999999999999999", kMax},
        {u"0x123456789ABCDEF0123", kMax},
        {u"\uFF11", 0},  // full-width digit is not a digit
    };
    for (const auto& c : cases) EXPECT_EQ(plat::parseInt(c.in), c.out) << plat::toUtf8(c.in);
}

// The split literal u"2.5\0" u"7" keeps \0 and 7 apart, so they do not merge into the octal escape
// \07. The explicit length 5 keeps the NUL in the String, and the NUL ends the number before the
// 7.
TEST(ParseFloat, ReadsLikeStrtod) {
    struct Case {
        String in;
        double out;
    };
    const Case cases[] = {
        {u"1.5x", 1.5},
        {u"  -2.5e3", -2500.0},
        {u".5", 0.5},
        {u"1e", 1.0},
        {u"12abc", 12.0},
        {u"0x10", 16.0},
        {u"1.5\u0663", 1.5},  // a non-ASCII digit ends the number
        {String(u"2.5\0"
                u"7",
                5),
         2.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(plat::parseFloat(c.in), c.out) << plat::toUtf8(c.in);
}

TEST(ParseFloat, TextWithoutNumberIsNaN) {
    for (const String& s :
         {String(u"abc"), String(u""), String(u"  "), String(u"-"), String(u"\uFF11")})
        EXPECT_TRUE(std::isnan(plat::parseFloat(s))) << plat::toUtf8(s);
    EXPECT_TRUE(std::isinf(plat::parseFloat(u"inf")));
}

// Examples from the table: 4294967295.0 is 2^32 - 1, whose low 32 bits are all ones, giving -1.
// 2147483648.0 is 2^31, which wraps to kMin.
TEST(ToInt32, TruncatesAndWraps) {
    const double two32 = 4294967296.0;
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483647.0, kMax},
        {2147483647.9, kMax},
        {-2147483647.9, -2147483647},
        {-2147483648.0, kMin},  // outside the symmetric range: its low 32 bits
        {-2147483648.5, kMin},
        {2147483648.0, kMin},
        {4294967295.0, -1},
        {two32 + 5.0, 5},
        {-(two32 + 1.0), -1},
        {1099511627776.0 + 7.0, 7},  // 2^40 + 7
        {1e20, 0},                   // beyond 64 bits: the conversion gives 2^63, low bits 0
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::toInt32(c.in), c.out) << c.in;
    // NaN is checked outside the table because its expected result, kMin, differs from the 0 given
    // for both infinities.
    EXPECT_EQ(plat::toInt32(std::numeric_limits<double>::quiet_NaN()), kMin);
}

TEST(NumberToString, ShortestForm) {
    struct Case {
        double in;
        String out;
    };
    const Case cases[] = {
        {2.0, u"2"},
        {-0.5, u"-0.5"},
        {0.1, u"0.1"},
        {-0.0, u"0"},
        {123456789012.0, u"123456789012"},
        {1e21, u"1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), u"NaN"},
        {std::numeric_limits<double>::infinity(), u"Infinity"},
        {-std::numeric_limits<double>::infinity(), u"-Infinity"},
    };
    // The table shows that -0.0 prints as "0" and that integers print without an exponent below
    // 1e21.
    for (const auto& c : cases) EXPECT_EQ(plat::numberToString(c.in), c.out) << c.in;
    // Every text reads back as the same number.
    for (double v : {1.0 / 3.0, 1e-7, 6.02214076e23, -123.456})
        EXPECT_EQ(plat::parseFloat(plat::numberToString(v)), v);
}
