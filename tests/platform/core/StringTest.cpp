#include "platform/core/String.h"

#include <gtest/gtest.h>

using plat::fromUtf8;
using plat::toUtf8;

TEST(Utf8, RoundTripsBmpAndAstral) {
    const std::string s = "a\xE3\x81\x82\xF0\x9F\x98\x80";  // a, hiragana a, emoji
    const plat::String u = fromUtf8(s);
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[0], u'a');
    EXPECT_EQ(u[1], u'\u3042');
    EXPECT_EQ(u[2], 0xD83D);
    EXPECT_EQ(u[3], 0xDE00);
    EXPECT_EQ(toUtf8(u), s);
}

TEST(Utf8, DropsLeadingBomOnly) {
    EXPECT_EQ(fromUtf8("\xEF\xBB\xBFx\xEF\xBB\xBF"), plat::String(u"x\uFEFF"));
}

TEST(Utf8, InvalidBytesBecomeReplacement) {
    struct Case { std::string in; plat::String out; };
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\x80" "b", u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong lead byte
        {"\xE3\x81", u"\uFFFD"},                  // truncated at the end
        {"\xE3\x81x", u"\uFFFDx"},                // truncated before ASCII
        {"\xED\xA0\x80", u"\uFFFD"},              // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},          // above U+10FFFF
        {std::string("\0z", 2), plat::String(u"\0z", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(fromUtf8(c.in), c.out) << c.in;
}

TEST(Utf8, LoneSurrogatesEncodeAsReplacement) {
    const char16_t hi[] = {0xD800, u'x', 0};
    const char16_t lo[] = {0xDC00, 0};
    EXPECT_EQ(toUtf8(hi), "\xEF\xBF\xBDx");
    EXPECT_EQ(toUtf8(lo), "\xEF\xBF\xBD");
}
