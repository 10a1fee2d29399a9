#include <gtest/gtest.h>

#include "platform/core/String.h"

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
    struct Case {
        std::string in;
        plat::String out;
    };
    const Case cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\x80"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong lead byte
        {"\xE3\x81", u"\uFFFD"},          // truncated at the end
        {"\xE3\x81x", u"\uFFFDx"},        // truncated before ASCII
        {"\xED\xA0\x80", u"\uFFFD"},      // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // above U+10FFFF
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

// Names in messages: a long one keeps its start and its end around an ellipsis, and no name
// can break the message's line.
TEST(NameForMessage, CutsLongNamesInTheMiddleAndKeepsTheLineWhole) {
    using plat::kNameInMessage;
    using plat::nameForMessage;
    const std::string many(1'000'000, 'a');
    const std::string path = "data/img/" + many + ".jpg";
    const std::string shown = nameForMessage(path);
    EXPECT_EQ(fromUtf8(shown).size(), kNameInMessage);
    EXPECT_EQ(shown.rfind("data/img/a", 0), 0u) << shown;
    EXPECT_NE(shown.find("a\u2026a"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 5), "a.jpg") << shown;

    struct Case {
        std::string in, out;
    };
    const std::string kana = "\xE3\x81\x82";  // one code point, three bytes
    std::string kanaLong, kanaHead, kanaTail;
    for (size_t i = 0; i < 200; ++i) kanaLong += kana;
    for (size_t i = 0; i < (kNameInMessage - 1) / 2; ++i) kanaHead += kana;
    for (size_t i = 0; i < kNameInMessage - 1 - (kNameInMessage - 1) / 2; ++i) kanaTail += kana;
    const Case cases[] = {
        {"data/img/street.jpg", "data/img/street.jpg"},
        {std::string(kNameInMessage, 'b'), std::string(kNameInMessage, 'b')},
        {kanaLong, kanaHead + "\xE2\x80\xA6" + kanaTail},  // cut between code points
        {"two\nlines\r\x1b[2J\x7f", "two?lines??[2J?"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        // C1 controls: U+0085 (next line), U+009B (CSI, which a terminal takes as ESC [).
        {"c1 \xC2\x80\xC2\x85\xC2\x9B"
         "2J\xC2\x9F \xC2\xA0",
         "c1 ???2J? \xC2\xA0"},
        // The line and paragraph separators.
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c",
         "a?b?c"},
        // The bidirectional embeddings and overrides (U+202A..202E) and isolates
        // (U+2066..2069), which would show the rest of the line reordered; their neighbours
        // U+202F and U+206A and the mark U+200E stay as they are.
        {"gpj.\xE2\x80\xAE"
         "exe \xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAF",
         "gpj.?exe ????\xE2\x80\xAF"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9\xE2\x81\xAA\xE2\x80\x8E",
         "????\xE2\x81\xAA\xE2\x80\x8E"},
    };
    for (const auto& c : cases) EXPECT_EQ(nameForMessage(c.in), c.out) << c.in;
    // A reason after a name is masked alike but kept whole.
    const std::string reason = "parse error at line 120, column 7: " + std::string(300, 'r');
    EXPECT_EQ(plat::reasonForMessage(reason + "\x1b[2J\xC2\x9B"), reason + "?[2J?");
    EXPECT_EQ(nameForMessage(plat::String(u"x\ny")), plat::String(u"x?y"));
    EXPECT_EQ(nameForMessage(fromUtf8(path)), fromUtf8(shown));
}
