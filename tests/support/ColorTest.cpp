#include <gtest/gtest.h>

#include <deque>

#include "support/Color.h"
#include "support/ETC.h"

using color::Color;
using plat::String;

namespace {

// Reinterprets an unsigned ARGB literal as the signed Int that Color stores, so cases above
// 0x7FFFFFFF can be written in hex.
Color bits(uint32_t v) { return Color(static_cast<int32_t>(v)); }

// Replaces ETC's random source for its lifetime. Queued values are handed out in order, and 0.0 is
// returned once the queue is empty. draws counts every call, including those past the end of the
// queue. The destructor installs nullptr again. The lambda captures this, so each stub must stay
// alive for as long as its source is installed.
struct StubRandom {
    std::deque<double> values;
    int draws = 0;
    StubRandom() {
        velmo::etc::ETC::setRandomSourceForTesting([this] {
            ++draws;
            if (values.empty()) return 0.0;
            const double v = values.front();
            values.pop_front();
            return v;
        });
    }
    ~StubRandom() { velmo::etc::ETC::setRandomSourceForTesting(nullptr); }
};

}  // namespace

TEST(ColorFromString, LenientTexts) {
    struct Case {
        String in;
        uint32_t out;
    };
    // Only a lower-case "#" or "0x" prefix is read. Hex digits are taken until the first other
    // character, so "#12zz" gives 0x12. A missing prefix, a leading space, a space or a minus
    // after the prefix, or an empty text gives 0, not nullopt. Anything above 0x7FFFFFFF becomes
    // 0x7FFFFFFF, and six digits leave alpha at 0.
    const Case cases[] = {
        {u"#FF8000", 0x00FF8000},
        {u"#ff8000", 0x00FF8000},
        {u"#7FFF8000", 0x7FFF8000},
        {u"0x336699", 0x00336699},
        {u"0xabc", 0xABC},
        {u"#", 0},
        {u"0x", 0},
        {u"#12zz", 0x12},
        {u"0X12", 0},  // upper-case X is not recognised
        {u" #12", 0},
        {u"# 12", 0},
        {u"#-12", 0},
        {u"red", 0},
        {u"", 0},
        {u"12", 0},
        {u"0xFF000000", 0x7FFFFFFF},  // above the signed range
        {u"#80000000", 0x7FFFFFFF},
        {u"#FFFFFFFFFF", 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        const auto got = Color::fromString(c.in);
        ASSERT_TRUE(got.has_value()) << plat::toUtf8(c.in);
        EXPECT_EQ(static_cast<uint32_t>(got->value), c.out) << plat::toUtf8(c.in);
    }
    // Only an absent text yields no value; every string above, even "red", yields one.
    EXPECT_FALSE(Color::fromString(std::nullopt).has_value());
}

TEST(ColorChannels, ReadAsUnsignedBytes) {
    const Color c = bits(0xFF336699);
    // The top bit of 0xFF336699 makes the stored Int negative, yet each getter still returns
    // 0..255.
    EXPECT_LT(c.value, 0);  // bit for bit the same Int
    EXPECT_EQ(Color::get_alpha(c), 255);
    EXPECT_EQ(Color::get_red(c), 0x33);
    EXPECT_EQ(Color::get_green(c), 0x66);
    EXPECT_EQ(Color::get_blue(c), 0x99);
    const int32_t asInt = c;
    EXPECT_EQ(asInt, c.value);
}

TEST(ColorChannels, StoreSpillsUnmaskedValues) {
    struct Case {
        int32_t (*set)(Color&, int32_t);
        uint32_t start;
        int32_t v;
        uint32_t out;
    };
    // A setter clears its byte and ORs in the value shifted to that byte without masking. Red
    // 0x1FF << 16 gives 0x01FF0000. Blue 0x4400FF ORs 0x44 into red (0x11 | 0x44 = 0x55) and 0x00
    // into green. Blue -1 fills every bit. Only alpha loses its high bits, which are shifted out
    // past bit 31.
    const Case cases[] = {
        {&Color::set_red, 0x00112233, 0x1FF, 0x01FF2233},
        {&Color::set_alpha, 0x00112233, 0x1AB, 0xAB112233},  // only the low 8 bits remain
        {&Color::set_alpha, 0x00112233, 0x80, 0x80112233},
        {&Color::set_green, 0xFF112233, 0x44, 0xFF114433},
        {&Color::set_blue, 0xFF112233, 0x4400FF, 0xFF5522FF},  // the high bits OR into red
        {&Color::set_blue, 0x00112233, -1, 0xFFFFFFFF},  // a negative value sets every bit above
        {&Color::set_red, 0x80000000, -2, 0xFFFE0000},
        {&Color::set_green, 0x12345678, 0, 0x12340078},
    };
    for (const auto& c : cases) {
        Color col = bits(c.start);
        EXPECT_EQ(c.set(col, c.v), c.v);  // the setter hands back what it was given
        EXPECT_EQ(static_cast<uint32_t>(col.value), c.out) << std::hex << c.start << " " << c.v;
    }
}

TEST(ColorText, HexForms) {
    // rgbHex drops alpha and pads to six upper-case digits. toString keeps all eight digits after
    // "0x". The round trip is limited to 0x7FFFFFFF because fromString clamps anything higher.
    EXPECT_EQ(Color::get_rgbHex(bits(0x0012AB05)), u"12AB05");
    EXPECT_EQ(Color::get_rgbHex(bits(0xFFFFFFFF)), u"FFFFFF");
    EXPECT_EQ(Color::toString(bits(0)), u"0x00000000");
    EXPECT_EQ(Color::toString(bits(0xFF336699)), u"0xFF336699");
    EXPECT_EQ(Color::toString(bits(0x0000ABCD)), u"0x0000ABCD");
    // Text round trip for colours whose alpha fits the signed range.
    for (uint32_t v : {0u, 0x12345678u, 0x7FFFFFFFu})
        EXPECT_EQ(static_cast<uint32_t>(Color::fromString(Color::toString(bits(v)))->value), v);
}

TEST(ColorHsl, Table) {
    struct Case {
        uint32_t in;
        int32_t h, s, l;
    };
    // Lightness is the largest channel as a percentage: 0x99 = 153 gives 60, and 0x80 gives 50.
    // Saturation is (max − min) / max: (153 − 51) / 153 gives 67, and a grey gives 0. Hue is in
    // degrees and is not wrapped, so 0xFF0001 gives 360.
    const Case cases[] = {
        {0xFF0000, 0, 100, 100},   {0x00FF00, 120, 100, 100}, {0x0000FF, 240, 100, 100},
        {0xFFFF00, 60, 100, 100},  // red before green on a tie
        {0x00FFFF, 180, 100, 100}, {0xFF00FF, 300, 100, 100}, {0xFF0080, 330, 100, 100},
        {0xFF8000, 30, 100, 100},  {0x336699, 210, 67, 60},   {0x808080, 0, 0, 50},
        {0x000000, 0, 0, 0},       {0xFFFFFFFF, 0, 0, 100},  // alpha is ignored
        {0xFF0001, 360, 100, 100},                           // 359.76 rounds up to 360
        {0x800000, 0, 100, 50},
    };
    for (const auto& c : cases) {
        const color::HSL r = Color::hsl(bits(c.in));
        EXPECT_EQ(r.hue, c.h) << std::hex << c.in;
        EXPECT_EQ(r.saturation, c.s) << std::hex << c.in;
        EXPECT_EQ(r.lightness, c.l) << std::hex << c.in;
    }
}

TEST(ColorMix, Blends) {
    struct Case {
        uint32_t a, b;
        double t;
        uint32_t out;
    };
    // Each channel moves from a toward b by t and keeps the integer part. Alpha 255 + (128 − 255)
    // × 0.25 = 223.25 gives 0xDF. Green 255 × 2 = 510 = 0x1FE reaches into red. Blue −255 is
    // 0xFFFFFF01 and fills red and green, while the top byte ends at alpha 0.
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0.5, 0xFF7F7F7F},  // 127.5 rounds down
        {0xFF102030, 0x80405060, 0.25, 0xDF1C2C3C},
        {0x12345678, 0x9ABCDEF0, 0.0, 0x12345678},
        {0x12345678, 0x9ABCDEF0, 1.0, 0x9ABCDEF0},
        {0x00000000, 0x0000FF00, 2.0, 0x0001FE00},   // past 1 green (510) spills into red
        {0x00000000, 0x000000FF, -1.0, 0x00FFFF01},  // blue -255 ORs into red, green; alpha last
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(Color::mix(bits(c.a), bits(c.b), c.t).value), c.out)
            << std::hex << c.a << " " << c.b << " " << c.t;
}

TEST(ColorRandom, DrawsOnlyForAbsentChannelsInOrder) {
    {
        // With all four channels given, the random source is never called.
        StubRandom rnd;
        EXPECT_EQ(static_cast<uint32_t>(Color::random(0x80, 0x11, 0x22, 0x33).value), 0x80112233u);
        EXPECT_EQ(rnd.draws, 0);
    }
    {
        StubRandom rnd;
        // alpha, then green, then blue: 0 -> 0, 0.5 -> 128 (127.5 half up), just below 1 -> 255.
        rnd.values = {0.0, 0.5, 1.0 - 1.0 / 4294967296.0};
        const Color c = Color::random(std::nullopt, 0x44);
        EXPECT_EQ(rnd.draws, 3);
        EXPECT_EQ(static_cast<uint32_t>(c.value), 0x004480FFu);
    }
    {
        StubRandom rnd;
        // Red is 0.49 → 0 and green is 254.49 → 254 (0xFE). Blue 0x300 leaves 0 in its own byte
        // and ORs 0x03 into green, which gives 0xFF.
        rnd.values = {1.0 / 255.0 * 0.49, 0.998};  // 0.49 -> 0, 254.49 + 0.5 -> 254
        const Color c = Color::random(0x10, std::nullopt, std::nullopt, 0x300);  // blue spills
        EXPECT_EQ(static_cast<uint32_t>(c.value), 0x1000FF00u);
    }
    // With the real source restored, 200 draws all stay within a byte for every channel.
    for (int i = 0; i < 200; ++i) {
        const Color c = Color::random();
        for (int32_t v :
             {Color::get_alpha(c), Color::get_red(c), Color::get_green(c), Color::get_blue(c)}) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 255);
        }
    }
}
