#include <gtest/gtest.h>

#include <string>

#include "components/NovelBorn.h"
#include "platform/core/Error.h"
#include "screen/EventScript.h"

using plat::String;
using velmo::game::NovelBorn;

namespace {

std::string u8(const String& s) { return plat::toUtf8(s); }

// Drives the engine as the game screen does and records its callbacks as one line of text:
// a character revealed one at a time is itself ("_" for the empty character of an empty
// line), one revealed at once is prefixed by "*", a line break is "/", a tag call is
// "[tag:argument]". The reveal callbacks also check that the text so far ends with the
// character.
struct Recorder {
    NovelBorn nb;
    std::string rec;
    std::function<void(const String&, const String&)> onTag;

    explicit Recorder(bool oneByOne = true, int32_t maxX = 25, int32_t maxY = 5) {
        nb.set([this](const String& text, const String& ch) { reveal(text, ch, ""); },
               [this](const String& text, const String& ch) { reveal(text, ch, "*"); },
               [this] { rec += "/"; }, [this] { rec += "(stop)"; },
               [this](const String& tag, const String& arg) {
                   rec += "[" + u8(tag) + ":" + u8(arg) + "]";
                   if (onTag) onTag(tag, arg);
               },
               u"\r", u"\r\r", eventscript::tagList());
        if (oneByOne) nb.setTextSpeed(1);
        nb.reSize_set(maxX, maxY);
    }

    void reveal(const String& text, const String& ch, const char* mark) {
        EXPECT_TRUE(text.ends_with(ch));
        EXPECT_EQ(text, nb.showText);
        rec += mark;
        rec += ch.empty() ? "_" : u8(ch);
    }

    // Calls show until the page ends, as the timer does; bounded so a fault cannot hang.
    void page(int limit = 100000) {
        for (int i = 0; i < limit && nb.runFlag; ++i) nb.show();
        EXPECT_FALSE(nb.runFlag);
    }

    // The whole script, page by page, "|" between pages (as the clicks go on).
    std::string all(const String& script, int pageLimit = 100000) {
        rec.clear();
        nb.start(script);
        page();
        for (int p = 0; p < pageLimit && !nb.finFlag; ++p) {
            rec += "|";
            nb.reStart();
            page();
        }
        EXPECT_TRUE(nb.finFlag);
        return rec;
    }
};

}  // namespace

TEST(NovelBornScript, LineEndsAndPageSeparators) {
    struct Case {
        String script;
        std::vector<String> pages;
    };
    const Case cases[] = {
        {u"A\r\nB\n\nC", {u"A\rB", u"C"}},
        {u"A\rB\r\rC", {u"A\rB", u"C"}},
        {u"A\r\n\r\nB", {u"A", u"B"}},
        {u"A\n\rB", {u"A", u"B"}},           // LF then CR: two line ends
        {u"A\r \rB", {u"A\r \rB"}},          // a blank line does not separate pages
        {u"A\r\r\rB", {u"A", u"\rB"}},       // two empty lines leave a CR
        {u"A\r\r\r\rB", {u"A", u"", u"B"}},  // three make an empty page
        {u"  \r\n A\r\n\r\n", {u"A"}},       // trimmed first
        {u"", {u""}},
        {u"\r\r\r\r\n\n", {u""}},
        {u"ABC", {u"ABC"}},
    };
    Recorder r;
    for (const auto& c : cases) EXPECT_EQ(r.nb.checkStr(c.script), c.pages) << u8(c.script);
    EXPECT_EQ(r.nb.checkStr(std::nullopt), std::vector<String>{u""});
}

TEST(NovelBornReveal, CrLfCrAndLfGiveTheSamePagesAndCalls) {
    const String variants[] = {u"A\r\nB\n\nC", u"A\rB\r\rC", u"A\nB\n\nC", u"A\r\nB\r\n\r\nC"};
    for (const String& s : variants) {
        Recorder r;
        EXPECT_EQ(r.all(s), "A/B|C") << u8(s);
    }
}

TEST(NovelBornReveal, EachShowRevealsOneCodePoint) {
    Recorder r;
    r.nb.start(u"a\U0001F600b");
    EXPECT_EQ(r.rec, "");
    r.nb.show();
    EXPECT_EQ(r.rec, "a");
    r.nb.show();
    EXPECT_EQ(r.rec, u8(u"a\U0001F600"));
    EXPECT_TRUE(r.nb.runFlag);
    r.nb.show();
    EXPECT_FALSE(r.nb.runFlag);
    EXPECT_TRUE(r.nb.finFlag);
    EXPECT_EQ(r.nb.showText, u"a\U0001F600b");
    r.nb.show();  // nothing once stopped
    EXPECT_EQ(r.rec, u8(u"a\U0001F600b"));
}

TEST(NovelBornReveal, WrapsAtTheGridWidth) {
    const String s25 = u"abcdefghijklmnopqrstuvwxy";
    struct Case {
        String script;
        std::string rec;
    };
    const Case cases[] = {
        {s25 + u"z1234", u8(s25) + "/z1234"},  // 30 code points: 25 + 5
        {s25, u8(s25)},                        // exactly 25: not wrapped
        {s25 + u"   z", u8(s25) + "/z"},       // the rest is trimmed
        {s25 + s25 + u"!", u8(s25) + "/" + u8(s25) + "/!"},
        {s25 + u">fin", u8(s25) + "/[>fin:]"},  // the rest is read like any line
        {String(24, u'x') + u"\U0001F600\U0001F600",
         std::string(24, 'x') + u8(u"\U0001F600") + "/" + u8(u"\U0001F600")},
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_EQ(r.all(c.script), c.rec) << u8(c.script);
    }
}

TEST(NovelBornReveal, LinesBeyondThePageHeightMoveToAPageOfTheirOwn) {
    Recorder r;
    EXPECT_EQ(r.all(u"1\r2\r3\r4\r5\r6\r7"), "1/2/3/4/5|6/7");
    ASSERT_EQ(r.nb.logs.logList.size(), 1u);  // the 7-line page once, nothing for the rest
    EXPECT_EQ(r.nb.logs.logList[0], u"1\r2\r3\r4\r5\r6\r7");

    Recorder t;
    EXPECT_EQ(t.all(u">img>p1\r1\r2\r3\r4\r5\r6\r7\r\rX"), "[>img>:p1]1/2/3/4/5|6/7|X");
    EXPECT_EQ(t.nb.logs.logList.size(), 2u);

    // Wrapped remainders count as lines too.
    Recorder w(true, 3, 2);
    EXPECT_EQ(w.all(u"abcdefgh"), "abc/def|gh");
}

TEST(NovelBornReveal, TagLinesFirstBetweenAndOnly) {
    struct Case {
        String script;
        std::string rec;
    };
    const Case cases[] = {
        {u">img>pic1\rAB", "[>img>:pic1]AB"},
        {u"A\r>img2> p2 \rB", "A/[>img2>:p2]B"},
        {u">fin", "[>fin:]_"},
        {u">img>a\r>img_back>b\r>ending", "[>img>:a][>img_back>:b][>ending:]_"},
        {u"A\r >img>x", "A/[>img>:x]"},  // lines are trimmed before the test
        {u">IMG>x", ">IMG>x"},           // prefixes are case-sensitive
        {u"x>img>y", "x>img>y"},
        {u">img", ">img"},            // shorter than a prefix
        {u">finish", "[>fin:ish]_"},  // a prefix is enough
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_EQ(r.all(c.script), c.rec) << u8(c.script);
    }
}

TEST(NovelBornReveal, TagLineEndingAPageAfterADisplayedLine) {
    Recorder r;
    r.nb.start(u"AB\r>fin\r\rC");
    r.page();
    // The break comes before the tag is read; nothing is revealed twice and no break follows.
    EXPECT_EQ(r.rec, "AB/[>fin:]");
    EXPECT_FALSE(r.nb.runFlag);
    EXPECT_FALSE(r.nb.finFlag);
    r.nb.reStart();
    r.page();
    EXPECT_EQ(r.rec, "AB/[>fin:]C");
    EXPECT_TRUE(r.nb.finFlag);

    Recorder last;
    EXPECT_EQ(last.all(u"A\r>img>x\r>fin"), "A/[>img>:x][>fin:]");
    EXPECT_TRUE(last.nb.finFlag);

    Recorder atOnce(false);
    atOnce.nb.start(u"A\r>fin");
    EXPECT_EQ(atOnce.rec, "*A/[>fin:]");
    EXPECT_TRUE(atOnce.nb.finFlag);
}

TEST(NovelBornReveal, EmptyLinesAndTheEmptyScript) {
    Recorder r;
    EXPECT_EQ(r.all(u"A\r \rB"), "A/_/B");

    for (const std::optional<String>& script :
         {std::optional<String>(u""), std::optional<String>()}) {
        Recorder e;
        e.nb.start(script);
        e.page();
        EXPECT_EQ(e.rec, "_");
        EXPECT_TRUE(e.nb.finFlag);
        EXPECT_EQ(e.nb.logs.logList, std::vector<String>{u""});
        e.nb.reStart();  // finished: nothing happens
        EXPECT_EQ(e.rec, "_");
        EXPECT_EQ(e.nb.logs.logList.size(), 1u);
    }
}

TEST(NovelBornReveal, BreakCallbackThatStopsTheEngine) {
    Recorder r;
    r.nb.brFunc = [&] {
        r.rec += "/";
        r.nb.runFlag = false;
    };
    r.nb.start(u"A\rB");
    r.page();
    EXPECT_EQ(r.rec, "A/");
    EXPECT_EQ(r.nb.nowLine, u"A");  // the next line was not read
}

TEST(NovelBornSpeed, PagesShowAtOnceUntilASpeedIsSet) {
    Recorder r(false);
    r.nb.start(u"AB\rC\r\rD");
    EXPECT_EQ(r.rec, "*A*B/*C");
    EXPECT_FALSE(r.nb.runFlag);
    r.nb.reStart();
    EXPECT_EQ(r.rec, "*A*B/*C*D");
    EXPECT_TRUE(r.nb.finFlag);
    EXPECT_EQ(r.nb.getTextSpeed(), 0.01);
}

TEST(NovelBornSpeed, SpeedZeroMidPageRevealsTheRestAtOnce) {
    Recorder r;
    r.nb.setTextSpeed(10);
    EXPECT_EQ(r.nb.getTextSpeed(), 0.1);
    r.nb.start(u"ABC\rD\r\rE");
    r.nb.show();
    r.nb.show();
    r.nb.setTextSpeed(0);
    EXPECT_EQ(r.rec, "AB*C/*D");
    EXPECT_FALSE(r.nb.runFlag);
    EXPECT_EQ(r.nb.getTextSpeed(), 0.1);
    r.nb.reStart();  // later pages come at once
    EXPECT_EQ(r.rec, "AB*C/*D*E");

    Recorder idle;
    idle.nb.setTextSpeed(0);  // no page running: only the mode changes
    EXPECT_FALSE(idle.nb.textSpeedF);
    EXPECT_EQ(idle.rec, "");
}

TEST(NovelBornSpeed, ShowAllBlockFinishesThePage) {
    Recorder r;
    r.nb.start(u"AB\rC\r\rD");
    r.nb.show();
    r.nb.show_allBlock();
    EXPECT_EQ(r.rec, "A*B/*C");
    r.nb.reStart();  // the next page is one by one again
    EXPECT_TRUE(r.nb.runFlag);
    r.page();
    EXPECT_EQ(r.rec, "A*B/*CD");
}

TEST(NovelBornNextFile, AppendedFromTheTagCallback) {
    Recorder r;
    r.onTag = [&](const String& tag, const String&) {
        if (tag == u">ending") r.nb.add_nextFile(u"E1\r\rE2");
    };
    EXPECT_EQ(r.all(u"A\r\rB\r>ending"), "A|B/[>ending:]|E1|E2");

    Recorder mid;
    mid.onTag = [&](const String&, const String&) { mid.nb.add_nextFile(u"Z"); };
    EXPECT_EQ(mid.all(u">ending\rA\r\rB"), "[>ending:]A|B|Z");

    Recorder late;
    late.all(u"A");
    late.nb.add_nextFile(u"B");  // after the last page has ended: not shown
    late.nb.reStart();
    EXPECT_TRUE(late.nb.finFlag);
    EXPECT_EQ(late.rec, "A");
    EXPECT_EQ(late.nb.allBlocks.size(), 2u);
}

// An event holds at most maxEventUnits of text, each script counting one unit more than its
// length: an append that would pass it appends nothing and says so, and a new event counts
// afresh.
TEST(NovelBornNextFile, AnEventHoldsABoundedText) {
    constexpr size_t max = NovelBorn::maxEventUnits;
    const String half(max / 2 - 4, u'a');
    Recorder r;
    r.nb.start(u"A");
    EXPECT_EQ(r.nb.eventUnits(), 2u);
    EXPECT_TRUE(r.nb.add_nextFile(half));
    EXPECT_TRUE(r.nb.add_nextFile(half));
    EXPECT_EQ(r.nb.eventUnits(), max - 4);
    EXPECT_FALSE(r.nb.add_nextFile(String(4, u'b'))) << "one unit too many";
    EXPECT_TRUE(r.nb.add_nextFile(String(3, u'c')));
    EXPECT_EQ(r.nb.eventUnits(), max);
    EXPECT_FALSE(r.nb.add_nextFile(std::nullopt)) << "even an empty script counts";
    EXPECT_FALSE(r.nb.add_nextFile(u""));
    EXPECT_EQ(r.nb.allBlocks.size(), 4u);
    EXPECT_EQ(r.nb.allBlocks[3].front(), u'c');

    r.nb.start(u"B");
    EXPECT_EQ(r.nb.eventUnits(), 2u);
    EXPECT_TRUE(r.nb.add_nextFile(half));
    EXPECT_EQ(r.nb.allBlocks.size(), 2u);
}

TEST(NovelBornBacklog, TagLinesStrippedByThePattern) {
    struct Case {
        String page;
        String entry;
    };
    const Case cases[] = {
        // A plain name is removed with its line end; one with a "." stays as written.
        {u">img>pic1\rtext\r>img2>a.png", u"text\r>img2>a.png"},
        {u">img_back>Back2\r>fin\rtext", u"text"},  // "_" lies between Z and a
        {u">IMG>Pic\rtext", u"text"},
        {u"text\r>fin", u"text\r>fin"},          // last line: no line end to match
        {u"ab>cd\ref", u"abef"},                 // inside a line too, joined to the next
        {u">img>a b\rtext", u">img>a b\rtext"},  // a blank is not in the class
        {u">img>\u753B\u50CF\rtext", u">img>\u753B\u50CF\rtext"},  // nor are other letters
        {u">>\r>\rx", u"x"},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.nb.start(c.page);
        ASSERT_EQ(r.nb.logs.logList.size(), 1u);
        EXPECT_EQ(r.nb.logs.logList[0], c.entry) << u8(c.page);
    }
}

TEST(NovelBornBacklog, EachPageIsLoggedAsItStartsUntrimmed) {
    Recorder r;
    r.nb.start(u"A\r\r\rB");
    EXPECT_EQ(r.nb.logs.logList, std::vector<String>{u"A"});
    r.page();
    r.nb.reStart();
    EXPECT_EQ(r.nb.logs.logList, (std::vector<String>{u"A", u"\rB"}));
    r.nb.start(u"C");  // a new script keeps the backlog
    EXPECT_EQ(r.nb.logs.logList.size(), 3u);
}

TEST(NovelBornBacklog, SeparatorThatIsNoPatternLogsThePageAsItIs) {
    for (const String& sep : {String(u"("), String(u"[z-a]"), String(1, char16_t(0xD800))}) {
        Recorder r;
        r.nb.br_split_str = sep;
        r.nb.start(u">img>a" + sep + u"text");
        ASSERT_EQ(r.nb.logs.logList.size(), 1u);
        EXPECT_EQ(r.nb.logs.logList[0], u">img>a" + sep + u"text");
        r.page();
        EXPECT_EQ(r.rec, "[>img>:a]text");
    }
}

TEST(NovelBornEncoding, Utf8WithBomAndCrLfMatchesPlainLf) {
    const std::string body =
        ">img_back>back\n\xE9\x9B\xA8\xE3\x81\x8C\xE9\x99\x8D\xE3\x82\x8B\xE3\x80\x82\n"
        ">img>girl\n\xE5\xA4\x9C\n\n>fin\n\xE7\xB5\x82\n";
    std::string crlf;
    for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Recorder plain, bom;
    const std::string a = plain.all(plat::fromUtf8(body));
    const std::string b = bom.all(plat::fromUtf8("\xEF\xBB\xBF" + crlf));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a,
              "[>img_back>:back]"
              "\xE9\x9B\xA8\xE3\x81\x8C\xE9\x99\x8D\xE3\x82\x8B\xE3\x80\x82"
              "/[>img>:girl]\xE5\xA4\x9C|[>fin:]\xE7\xB5\x82");
    EXPECT_EQ(plain.nb.logs.logList, bom.nb.logs.logList);
}

TEST(NovelBornCallbacks, MissingCallbackRaisesInsteadOfCrashing) {
    NovelBorn nb;
    nb.reSize_set(25, 5);
    EXPECT_THROW(nb.start(u"A"), plat::Error);

    NovelBorn noTag;
    noTag.set([](const String&, const String&) {}, [](const String&, const String&) {}, [] {},
              nullptr, nullptr, std::nullopt, std::nullopt, {u">fin"});
    noTag.reSize_set(25, 5);
    EXPECT_EQ(noTag.br_split_str, u"\r");
    EXPECT_EQ(noTag.split_str, u"\r\r");
    EXPECT_NO_THROW(noTag.start(u"A\rB"));
    EXPECT_THROW(noTag.start(u">fin"), plat::Error);
}

// Bad scripts: every one is split and revealed to its end, and what is revealed is the
// script's text less line ends and blanks at line edges.
TEST(NovelBornBadInput, AnyScriptRevealsToTheEnd) {
    const String lone = String(1, char16_t(0xD800)) + u"x" + String(1, char16_t(0xDC00)) + u"y" +
                        String(1, char16_t(0xD800));
    const String nuls(5, u'\0');
    const String longLine(100000, u'\u3042');
    const String longTags = String(50000, u'>') + u"\r" + String(50000, u'>') + u".\rz";
    struct Case {
        const char* what;
        String script;
        size_t revealedUnits;
    };
    const Case cases[] = {
        {"no separators", String(3000, u'a'), 3000},
        {"only separators", String(1000, u'\r'), 0},
        {"only line feeds", String(999, u'\n'), 0},
        {"lone surrogates", lone + u"\r\r" + lone, 2 * lone.size()},
        {"NUL characters", nuls + u"\r" + nuls, 10},
        {"100,000-character line", longLine, 100000},
        {"long lines of tag signs", longTags, 100002},
    };
    for (const auto& c : cases) {
        Recorder r(false);
        String revealed;
        r.nb.showFunc_all = [&](const String&, const String& ch) { revealed += ch; };
        r.nb.start(c.script);
        for (int p = 0; p < 10000 && !r.nb.finFlag; ++p) r.nb.reStart();
        EXPECT_TRUE(r.nb.finFlag) << c.what;
        EXPECT_EQ(revealed.size(), c.revealedUnits) << c.what;
        EXPECT_FALSE(r.nb.logs.logList.empty()) << c.what;
    }
}

TEST(NovelBornBadInput, LoneSurrogatePageIsLoggedUnstripped) {
    const String page = u">img>a\rtext" + String(1, char16_t(0xDC00));
    Recorder r;
    r.nb.start(page);
    EXPECT_EQ(r.nb.logs.logList, std::vector<String>{page});
}

TEST(NovelBornBadInput, EmptySeparatorsCutIntoUnits) {
    Recorder r;
    r.nb.split_str = u"";
    r.nb.br_split_str = u"";
    EXPECT_EQ(r.nb.checkStr(u"ab"), (std::vector<String>{u"a", u"b"}));
    EXPECT_EQ(r.all(u"ab"), "a|b");
}

TEST(NovelBornBacklog, SeparatorWithPatternSyntaxIsUsedAsPattern) {
    // The separator's text goes into the pattern unescaped: "#+" is one or more "#" there,
    // while the page is still cut at the text "#+".
    Recorder r;
    r.nb.br_split_str = u"#+";
    r.nb.start(u">img>x#+y");
    EXPECT_EQ(r.nb.logs.logList, std::vector<String>{u"+y"});
    r.page();
    EXPECT_EQ(r.rec, "[>img>:x]y");
}

// The lines that overflow a page are inserted as a page of their own right after it: the
// pages already read stay where they were, and blockC points at the inserted page.
TEST(NovelBornPages, OverflowInsertsAPageAfterTheCurrentOne) {
    // Shown at once, the page overflows inside start.
    Recorder once(false);
    once.nb.start(u"1\r2\r3\r4\r5\r6\r7\r\rX");
    EXPECT_EQ(once.nb.blockC, 1);
    EXPECT_EQ(once.nb.allBlocks, (std::vector<String>{u"1\r2\r3\r4\r5\r6\r7", u"6\r7", u"X"}));

    // Revealed one character at a time, when its fifth line is loaded.
    Recorder r;
    r.nb.start(u"1\r2\r3\r4\r5\r6\r7\r\rX");
    EXPECT_EQ(r.nb.allBlocks.size(), 2u);
    r.page();
    EXPECT_EQ(r.nb.blockC, 1);
    EXPECT_EQ(r.nb.allBlocks, (std::vector<String>{u"1\r2\r3\r4\r5\r6\r7", u"6\r7", u"X"}));
    r.nb.reStart();
    EXPECT_EQ(r.nb.blockC, 2);
    r.page();
    r.nb.reStart();
    EXPECT_EQ(r.nb.blockC, 3);
    r.page();
    EXPECT_TRUE(r.nb.finFlag);
    EXPECT_EQ(r.rec,
              "1/2/3/4/5"
              "6/7"
              "X");

    // A page that overflows twice, between two others: each remainder goes right after the
    // page it came from, and blockC always names the next page to start.
    Recorder twice(true, 25, 2);
    twice.nb.start(u"A\r\r1\r2\r3\r4\r5\r\rZ");
    twice.page();
    twice.nb.reStart();
    twice.page();
    EXPECT_EQ(twice.nb.blockC, 2);
    EXPECT_EQ(twice.nb.allBlocks, (std::vector<String>{u"A", u"1\r2\r3\r4\r5", u"3\r4\r5", u"Z"}));
    twice.nb.reStart();
    twice.page();
    EXPECT_EQ(twice.nb.blockC, 3);
    EXPECT_EQ(twice.nb.allBlocks,
              (std::vector<String>{u"A", u"1\r2\r3\r4\r5", u"3\r4\r5", u"5", u"Z"}));
    for (int p = 0; p < 10 && !twice.nb.finFlag; ++p) {
        twice.nb.reStart();
        twice.page();
    }
    EXPECT_EQ(twice.rec,
              "A"
              "1/2"
              "3/4"
              "5"
              "Z");
    EXPECT_EQ(twice.nb.logs.logList, (std::vector<String>{u"A", u"1\r2\r3\r4\r5", u"Z"}));
}

// Sets up an engine that shows pages at once on a 25 x 5 grid with the given tag list, and
// records its calls into rec as Recorder does.
namespace {
void recordWith(NovelBorn& nb, std::string& rec, std::shared_ptr<std::vector<String>> tags) {
    auto reveal = [&rec](const String&, const String& ch) { rec += ch.empty() ? "_" : u8(ch); };
    nb.set(
        reveal, reveal, [&rec] { rec += "/"; }, [] {},
        [&rec](const String& tag, const String& arg) {
            rec += "[" + u8(tag) + ":" + u8(arg) + "]";
        },
        u"\r", u"\r\r", std::move(tags));
    nb.reSize_set(25, 5);
}
}  // namespace

// The list handed to set is the owner's own: a prefix added to it later counts from the next
// line read, and one removed no longer does.
TEST(NovelBornTags, TheTagListIsTheOwnersArray) {
    auto tags = std::make_shared<std::vector<String>>(std::vector<String>{u">img>"});
    NovelBorn nb;
    std::string rec;
    recordWith(nb, rec, tags);
    EXPECT_EQ(nb.tag_list, tags);
    tags->push_back(u">new>");
    nb.start(u">new>a\rB\r\r>img>c\rD");
    EXPECT_EQ(rec, "[>new>:a]B");
    tags->erase(tags->begin());
    nb.reStart();
    EXPECT_EQ(rec, "[>new>:a]B>img>c/D");
}

// The first prefix of the list that matches wins, even when a later one matches more of
// the line; an empty prefix matches every line.
TEST(NovelBornTags, TheFirstMatchingPrefixWinsAndAnEmptyOneMatchesAll) {
    struct Case {
        std::vector<String> tags;
        String script;
        std::string rec;
    };
    const Case cases[] = {
        {{u">img", u">img>"}, u">img>pic\rA", "[>img:>pic]A"},
        {{u">img>", u">img"}, u">img>pic\rA", "[>img>:pic]A"},
        {{u">a>", u""}, u">a>x\rtext\r  \r>b>y", "[>a>:x][:text][:][:>b>y]_"},
        {{u""}, u"", "[:]_"},
    };
    for (const Case& c : cases) {
        NovelBorn nb;
        std::string rec;
        recordWith(nb, rec, std::make_shared<std::vector<String>>(c.tags));
        nb.start(c.script);
        EXPECT_EQ(rec, c.rec) << u8(c.script);
        EXPECT_TRUE(nb.finFlag) << u8(c.script);
    }
}

// A new grid size set in the middle of a page applies from the next line loaded: the line
// being revealed keeps the width it was cut to, and the page height counts the lines
// already loaded.
TEST(NovelBornReveal, ResizeInTheMiddleOfAPageAppliesFromTheNextLine) {
    Recorder r(true, 6, 5);
    r.nb.start(u"abcdefgh\rijklmnop\rq\rr\rs\rt");
    for (int i = 0; i < 3; ++i) r.nb.show();
    EXPECT_EQ(r.nb.nowLine, u"abcdef");
    r.nb.reSize_set(3, 3);
    EXPECT_EQ(r.nb.nowLine, u"abcdef") << "the loaded line keeps its width";
    r.page();
    // "gh" is the next line loaded, at width 3; the page now holds 3 lines.
    EXPECT_EQ(r.rec, "abcdef/gh/ijk");
    r.nb.reStart();
    r.page();
    EXPECT_EQ(r.rec,
              "abcdef/gh/ijk"
              "lmn/op/q");

    // Growing mid-page: the next line loaded may be longer, and more lines fit.
    Recorder g(true, 2, 2);
    g.nb.start(u"abcd\refgh\rij");
    g.nb.show();
    g.nb.reSize_set(25, 5);
    g.page();
    EXPECT_EQ(g.rec, "ab/cd/efgh/ij");
    EXPECT_TRUE(g.nb.finFlag);
}

// The page list reads as the array it stands for, whatever the order of insertions and
// appends: checked against a plain array over a fixed pseudo-random sequence.
TEST(NovelBornPages, ThePageListReadsAsOneArray) {
    velmo::game::PageList pages{u"a", u"b"};
    std::vector<String> model{u"a", u"b"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 2000; ++step) {
        const String page = plat::fromUtf8(std::to_string(step));
        if (next(5) == 0) {
            pages.append({page, page + u"'"});
            model.push_back(page);
            model.push_back(page + u"'");
        } else {
            const size_t at = next(static_cast<uint32_t>(model.size() + 1));
            pages.insert(at, page);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), page);
        }
        ASSERT_EQ(pages.size(), model.size());
        if (step % 97 == 0) {
            ASSERT_EQ(pages, model) << step;
        }
    }
    EXPECT_EQ(pages.toVector(), model);
    pages[3] = u"changed";
    EXPECT_EQ(pages[3], u"changed");
}
