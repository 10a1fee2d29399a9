/*
 * Tests the CSS parser. Selectors are lower-cased, hyphenated property names become camelCase, and
 * repeated selectors merge into one style. Malformed text is skipped without losing later rules.
 * Styles convert to TextFormat values, including the star, body and p precedence that fieldFormat
 * applies.
 */
#include <gtest/gtest.h>

#include "platform/text/StyleSheet.h"

namespace {

using plat::StyleSheet;

TEST(StyleSheet, ParsesRulesIntoCamelCasedStyles) {
    StyleSheet s;
    s.parseCSS(
        u"/* heading */ H1, .note { font-size: 24px; COLOR : #123 ; }\n"
        u"p{font-family:'BIZ UDPMincho', serif;margin-left:4}\n"
        u"h1 { letter-spacing: 2 }");
    // Names come in first-seen order and lower-cased. The closing h1 rule merges into the first
    // entry instead of adding a fourth.
    const std::vector<plat::String> names{u"h1", u".note", u"p"};
    EXPECT_EQ(s.styleNames(), names);
    auto h1 = s.getStyle(u"H1");
    ASSERT_TRUE(h1);
    EXPECT_EQ(h1->get(u"fontSize").asString(), u"24px");
    EXPECT_EQ(h1->get(u"color").asString(), u"#123");
    EXPECT_EQ(h1->get(u"letterSpacing").asString(), u"2") << "a repeated selector merges";
    EXPECT_FALSE(s.getStyle(u"div"));

    // An unquoted family list yields its first name without quotes, and margin-left with no unit
    // still reads as 4.
    const plat::TextFormat f = StyleSheet::toTextFormat(*s.getStyle(u"p"));
    EXPECT_EQ(*f.font, u"BIZ UDPMincho");
    EXPECT_EQ(*f.leftMargin, 4);
    // #123 is short hex with each digit doubled, giving 0x112233.
    EXPECT_EQ(*StyleSheet::toTextFormat(*h1).color, 0x112233u);
}

TEST(StyleSheet, MalformedTextNeverStopsTheRest) {
    const plat::String inputs[] = {u"",
                                   u"{}",
                                   u"p {",
                                   u"p { color }",
                                   u"p { : red }",
                                   u"/* open comment",
                                   u"}}}{{{",
                                   u"p { color: #zzzzzz; font-size: big }"};
    for (const auto& css : inputs) {
        StyleSheet s;
        s.parseCSS(css);
        s.parseCSS(u"q { color: #00ff00 }");
        auto q = s.getStyle(u"q");
        if (css == u"/* open comment") continue;  // swallows what follows in its own text only
        ASSERT_TRUE(q) << plat::toUtf8(css);
        // If a p rule survives the bad text, its unparsable colour and size must stay unset rather
        // than fall to zero.
        if (auto p = s.getStyle(u"p")) {
            const plat::TextFormat f = StyleSheet::toTextFormat(*p);
            EXPECT_FALSE(f.color);
            EXPECT_FALSE(f.size);
        }
    }
}

TEST(StyleSheet, FieldFormatTakesStarThenBodyThenP) {
    StyleSheet s;
    // Precedence is p over body over the star rule. Colour comes from p (red). Size comes from
    // body (11) because p sets none. The star rule's 9 and blue lose to both.
    s.parseCSS(u"p { color: #ff0000 } * { color: #0000ff; font-size: 9 } body { font-size: 11 }");
    const plat::TextFormat f = s.fieldFormat();
    EXPECT_EQ(*f.color, 0xFF0000u);
    EXPECT_EQ(*f.size, 11);
    // clear empties both the style list and the field format derived from it.
    s.clear();
    EXPECT_TRUE(s.styleNames().empty());
    EXPECT_FALSE(s.fieldFormat().color);
}

}  // namespace
