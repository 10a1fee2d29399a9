// The layout creation pass.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/core/Error.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/text/StyleSheet.h"
#include "platform/text/TextField.h"
#include "platform/ui/Button.h"
#include "platform/ui/HScrollBar.h"
#include "platform/ui/VScrollBar.h"
#include "support/TEMPLATE.h"
#include "tests/support/TestAssets.h"

using plat::Record;
using plat::Sprite;
using plat::String;
using velmo::etc::LoopData;
using velmo::etc::TEMPLATE;

using testsupport::errorOf;

namespace {

// Each test gets a fresh Sprite as the parent that the pass adds to. SetUp installs the test font
// before anything is built, and every other asset comes from the testsupport::Library a test
// installs itself.
class TemplateCreate : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::installFontOnly(); }

    // Runs the pass over the root of the given layout text.
    void build(const std::string& xml, const std::optional<String>& prefix = std::nullopt,
               const std::optional<LoopData>& loops = std::nullopt) {
        pugi::xml_document doc;
        // A failed ASSERT in this helper returns only from build, but the test is still marked
        // failed. A malformed layout string therefore shows as a parse failure, not as a result of
        // the pass.
        ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
        // Passing the document element means the pass walks root's children. Prefix and loops go
        // through as given, and both are empty by default.
        TEMPLATE::addStage2Xml(parent, doc.document_element(), prefix, loops);
    }

    std::shared_ptr<plat::DisplayObject> child(int i) const { return parent.getChildAt(i); }

    template <class T>
    std::shared_ptr<T> named(const String& name) const {
        // The result is null when no child has the name or when the child is of another type,
        // which is why the tests assert before using it.
        return std::dynamic_pointer_cast<T>(parent.getChildByName(name));
    }

    std::vector<String> names() const {
        std::vector<String> out;
        // Names come in child order, and an object with no name gives an empty string.
        for (int i = 0; i < parent.numChildren(); ++i) out.push_back(parent.getChildAt(i)->name());
        return out;
    }

    Sprite parent;
};

}  // namespace

// An img with no sizes becomes a 100 x 100 opaque white canvas. Each object's y is the sum of the
// heights before it: 0, then 100, then 100 + 50 = 150. x stays 0 and no name is set.
TEST_F(TemplateCreate, ObjectsStackInDocumentOrder) {
    build(R"(<root><img/><img height="50"/><button/></root>)");
    ASSERT_EQ(parent.numChildren(), 3);
    auto first = std::dynamic_pointer_cast<plat::Bitmap>(child(0));
    auto second = std::dynamic_pointer_cast<plat::Bitmap>(child(1));
    auto button = std::dynamic_pointer_cast<plat::Button>(child(2));
    ASSERT_TRUE(first && second && button);
    EXPECT_EQ(first->bitmapData()->width(), 100);
    EXPECT_EQ(first->bitmapData()->height(), 100);
    EXPECT_EQ(first->bitmapData()->getPixel32(50, 50), 0xFFFFFFFFu);
    EXPECT_EQ(second->bitmapData()->width(), 100);
    EXPECT_EQ(second->bitmapData()->height(), 50);
    const double ys[] = {0, 100, 150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(child(i)->y(), ys[i]);
        EXPECT_EQ(child(i)->x(), 0);
        EXPECT_EQ(child(i)->name(), u"");
    }
}

TEST_F(TemplateCreate, NamesAndPrefixesDoNotAccumulate) {
    // The pass prefix goes only on top-level names. A sprite's id becomes the prefix of its own
    // children ("s_" + "b"), and a sprite with no id gives them none. The prefixes therefore never
    // stack into something like "p_s_b".
    build(R"(<root><img name="a"/>
               <sprite name="s" id="s_"><img name="b"/></sprite>
               <sprite name="t"><img name="c"/></sprite></root>)",
          u"p_");
    EXPECT_EQ(names(), (std::vector<String>{u"p_a", u"p_s", u"p_t"}));
    auto s = named<Sprite>(u"p_s");
    auto t = named<Sprite>(u"p_t");
    ASSERT_TRUE(s && t);
    ASSERT_EQ(s->numChildren(), 1);
    EXPECT_EQ(s->getChildAt(0)->name(), u"s_b");
    EXPECT_EQ(t->getChildAt(0)->name(), u"c");
    // A sprite's height spans its children and moves the offset.
    EXPECT_EQ(s->y(), 100);
    EXPECT_EQ(t->y(), 200);
}

// Inside a sprite the offset starts again at 0, so the second img sits at 10. The sprite itself
// sits at 30, below the 30-high img, and its height is 10 + 20 = 30.
TEST_F(TemplateCreate, NestedSpritesStackFromZeroInside) {
    build(
        R"(<root><img height="30"/><sprite name="s"><img height="10"/><img name="in" height="20"/></sprite></root>)");
    auto s = named<Sprite>(u"s");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->y(), 30);
    EXPECT_EQ(s->getChildAt(1)->y(), 10);
    EXPECT_EQ(s->height(), 30);
}

TEST_F(TemplateCreate, SkippedElementsAndTheirChildren) {
    // Element names are matched with their case: Sprite and IMG make nothing, and neither do their
    // children. space and pos add no object and do not move the offset, since "kept" lands at y 0.
    // Comments and loose text are passed over.
    build(R"(<root><Sprite name="x"><img/></Sprite><IMG/><space value="10"/><pos name="p"/>
               <!-- comment --> text <img name="kept"/></root>)");
    EXPECT_EQ(names(), std::vector<String>{u"kept"});
    EXPECT_EQ(child(0)->y(), 0);
}

TEST_F(TemplateCreate, TextFields) {
    // Installing the library makes data/t.txt readable to the pass; data/none.txt is left absent
    // on purpose.
    testsupport::Library().text("data/t.txt", "from the file").install();
    build(R"(<root>
        <text name="msg"/>
        <text name="both" file="data/t.txt" text="from the attribute"/>
        <text name="file" file="data/t.txt"/>
        <text name="red" color="#FF0000" bordercolor="#00FF00" bgcolor="0x0000FF"/>
        <text name="css" StyleSheet="p { color: #00FF00; }"/>
        <text name="missing" file="data/none.txt"/>
      </root>)");
    auto msg = named<plat::TextField>(u"msg");
    ASSERT_TRUE(msg);
    // A field given no text shows its own name followed by a colon, in the installed font at size
    // 24.
    EXPECT_EQ(msg->text(), u"msg:");
    EXPECT_EQ(msg->getTextFormat().font, std::optional<String>(testsupport::kFontName));
    EXPECT_EQ(msg->getTextFormat().size, 24);
    // When both are given, the text attribute wins over the file.
    EXPECT_EQ(named<plat::TextField>(u"both")->text(), u"from the attribute");
    EXPECT_EQ(named<plat::TextField>(u"file")->text(), u"from the file");
    auto red = named<plat::TextField>(u"red");
    // Only the low 24 bits are compared. Both the "#" and the "0x" forms are read, and giving
    // bordercolor or bgcolor also turns the border or background on.
    EXPECT_EQ(red->getTextFormat().color.value_or(0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(red->border());
    EXPECT_EQ(red->borderColor() & 0xFFFFFF, 0x00FF00u);
    EXPECT_TRUE(red->background());
    EXPECT_EQ(red->backgroundColor() & 0xFFFFFF, 0x0000FFu);
    EXPECT_FALSE(msg->border());
    EXPECT_FALSE(msg->background());
    EXPECT_TRUE(named<plat::TextField>(u"css")->styleSheet());
    // A file that cannot be found gives an empty field, not an error.
    EXPECT_EQ(named<plat::TextField>(u"missing")->text(), u"");
    // Fields keep the default size and stack by it.
    EXPECT_EQ(named<plat::TextField>(u"both")->y(), 100);
}

// A label on a text field raises out of the whole pass. The object already added stays, and
// nothing after the faulty element is made.
TEST_F(TemplateCreate, TextWithLabelStopsThePassAndKeepsWhatCameBefore) {
    EXPECT_EQ(
        errorOf([&] {
            build(
                R"(<root><img name="before"/><text name="t" label="x"/><img name="after"/></root>)");
        }),
        "Invalid field:label");
    EXPECT_EQ(names(), std::vector<String>{u"before"});
}

TEST_F(TemplateCreate, Buttons) {
    build(
        R"(<root><button name="b1" label="L" text="T"/><button name="b2" text="T"/><button name="b3"/></root>)",
        u"p_");
    // Button text comes from label, then text, then the object's full name with its prefix, in
    // that order.
    EXPECT_EQ(named<plat::Button>(u"p_b1")->text(), u"L");
    EXPECT_EQ(named<plat::Button>(u"p_b2")->text(), u"T");
    EXPECT_EQ(named<plat::Button>(u"p_b3")->text(), u"p_b3");
    auto b = named<plat::Button>(u"p_b1");
    // All four states get a text format in the installed font.
    for (auto state : {plat::ButtonState::UP, plat::ButtonState::HOVER, plat::ButtonState::DOWN,
                       plat::ButtonState::DISABLED}) {
        auto format = b->getTextFormatForState(state);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->font, std::optional<String>(testsupport::kFontName));
    }
}

TEST_F(TemplateCreate, ScrollBars) {
    build(R"(<root><Vscrollbar name="v1" value="0.7"/><Vscrollbar name="v2" value="0x10"/>
               <Hscrollbar name="h" minimum="zz"/><Hscrollbar name="h2" value="3" minimum="1" maximum="5"/></root>)");
    auto v1 = named<plat::VScrollBar>(u"v1");
    auto v2 = named<plat::VScrollBar>(u"v2");
    auto h = named<plat::HScrollBar>(u"h");
    auto h2 = named<plat::HScrollBar>(u"h2");
    ASSERT_TRUE(v1 && v2 && h && h2);
    // Defaults are value 0, minimum 0 and maximum 1. The value "0.7" reads as 0.
    EXPECT_EQ(v1->value(), 0);
    EXPECT_EQ(v1->minimum(), 0);
    EXPECT_EQ(v1->maximum(), 1);
    // What the layout gives is kept: a value past the default maximum of 1, a NaN minimum.
    EXPECT_EQ(v2->value(), 16);
    EXPECT_EQ(v2->maximum(), 1);
    // A minimum that is not a number becomes NaN; it does not fall back to 0.
    EXPECT_TRUE(std::isnan(h->minimum()));
    EXPECT_EQ(h->maximum(), 1);
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(h2->value(), 3);
    EXPECT_EQ(h2->minimum(), 1);
    EXPECT_EQ(h2->maximum(), 5);
}

TEST_F(TemplateCreate, Pictures) {
    // The 50 x 25 picture has its left 25 x 25 square in one colour and its right half in another.
    auto picture = testsupport::solid(50, 25, 0xFF0000FF);
    picture->fillRect({0, 0, 25, 25}, 0xFFFF0000);
    testsupport::Library().picture("data/img/p.png", *picture).install();
    build(R"(<root>
        <img name="fixed" src="data/img/p.png" fixed="" width="200" height="100"/>
        <img name="shared" src="data/img/p.png" width="200" height="100"/>
        <img name="abc" width="abc"/>
        <img name="colour" color="#40FF0000" width="4" height="4"/>
        <img name="fixedAlone" fixed="1" width="3" height="3"/>
        <img name="gone" src="data/img/none.png"/>
      </root>)");
    // fixed draws the picture stretched onto a canvas of its own size. From 50 to 200 across and
    // 25 to 100 down is 4 times each way, so x 96 maps to 24, in the left half, and x 104 maps to
    // 26, in the right half.
    auto fixed = named<plat::Bitmap>(u"fixed")->bitmapData();
    EXPECT_EQ(fixed->width(), 200);
    EXPECT_EQ(fixed->height(), 100);
    EXPECT_EQ(fixed->getPixel32(10, 90), 0xFFFF0000u);  // the left half, scaled 4 times
    EXPECT_EQ(fixed->getPixel32(190, 10), 0xFF0000FFu);
    EXPECT_EQ(fixed->getPixel32(96, 50), 0xFFFF0000u);
    EXPECT_EQ(fixed->getPixel32(104, 50), 0xFF0000FFu);
    // Without fixed, the Bitmap shows the library's own BitmapData, still 50 wide, and width and
    // height do not resize it. It stacks at y 100, below the 100-high fixed canvas.
    auto shared = named<plat::Bitmap>(u"shared")->bitmapData();
    EXPECT_EQ(shared, plat::Assets::getBitmapData(u"data/img/p.png"));
    EXPECT_EQ(shared->width(), 50);
    EXPECT_EQ(named<plat::Bitmap>(u"shared")->y(), 100);
    // A width that is not a number gives a 0-wide canvas.
    EXPECT_EQ(named<plat::Bitmap>(u"abc")->bitmapData()->width(), 0);
    // color fills the whole canvas, alpha byte included.
    EXPECT_EQ(named<plat::Bitmap>(u"colour")->bitmapData()->getPixel32(1, 1), 0x40FF0000u);
    // fixed with no src falls back to a plain white canvas of the given size.
    EXPECT_EQ(named<plat::Bitmap>(u"fixedAlone")->bitmapData()->getPixel32(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(named<plat::Bitmap>(u"fixedAlone")->bitmapData()->width(), 3);
    // When fixed is not set, a missing src gives a Bitmap with no data and no error.
    EXPECT_EQ(named<plat::Bitmap>(u"gone")->bitmapData(), nullptr);
}

TEST_F(TemplateCreate, FixedWithoutAPictureRaisesNamingIt) {
    // With fixed, a missing picture raises. The message quotes the element's name and the path,
    // and the "ok" object made before it stays.
    const std::string e = errorOf([&] {
        build(R"(<root><img name="ok"/><img name="bg" src="data/img/none.png" fixed=""/></root>)");
    });
    EXPECT_NE(e.find("\"bg\""), std::string::npos) << e;
    EXPECT_NE(e.find("data/img/none.png"), std::string::npos) << e;
    EXPECT_EQ(names(), std::vector<String>{u"ok"});
}

TEST_F(TemplateCreate, LoopRepetitions) {
    // LoopData maps a loop id to a record whose keys are the repetitions, here a and then b, each
    // holding the fields for that repetition.
    LoopData loops;
    loops[u"rows"] = Record::make({{u"a", Record::make({{u"label", u"A"}})},
                                   {u"b", Record::make({{u"label", u"B"}, {u"id", u"own"}})}});
    // Each repetition prefixes its top-level names with its key and an underscore, in place of the
    // pass prefix. ${id} is the key unless the item has its own id, ${motoid} is the loop id, and
    // unknown placeholders stay as written.
    build(R"(<root><img name="top" height="10"/>
               <loop id="rows"><text name="row" text="${label}/${id}/${motoid}/${nope}"/></loop>
               <img name="after"/></root>)",
          u"ignored_", loops);
    EXPECT_EQ(names(), (std::vector<String>{u"ignored_top", u"a_row", u"b_row", u"ignored_after"}));
    EXPECT_EQ(named<plat::TextField>(u"a_row")->text(), u"A/a/rows/${nope}");
    EXPECT_EQ(named<plat::TextField>(u"b_row")->text(), u"B/own/rows/${nope}");
    // Every repetition starts at y 0, not at the running offset, so a_row and b_row overlap. The
    // loop also adds nothing to the offset, so "after" sits at 10, right below "top".
    EXPECT_EQ(named<plat::TextField>(u"a_row")->y(), 0);
    EXPECT_EQ(named<plat::TextField>(u"b_row")->y(), 0);
    EXPECT_EQ(parent.getChildByName(u"ignored_after")->y(), 10);
}

// The first pass has loops but no "rows" entry, and the second has no loops at all; both make
// nothing for their loop. The second pass adds to the same parent and contributes no children, so
// the list stays "after" and the unnamed img at y 5.
TEST_F(TemplateCreate, LoopsWithoutAnEntryMakeNothing) {
    LoopData loops;
    loops[u"other"] = Record::make({{u"a", nullptr}});
    build(
        R"(<root><loop id="rows"><img name="x"/></loop><img name="after" height="5"/><img/></root>)",
        std::nullopt, loops);
    build(R"(<root><loop id="rows"><img name="y"/></loop></root>)");
    EXPECT_EQ(names(), (std::vector<String>{u"after", u""}));
    EXPECT_EQ(child(1)->y(), 5);
}

// Values are written into the loop body's text before it is parsed, so a value can add elements of
// its own. The number 7 becomes "7" and null becomes nothing.
TEST_F(TemplateCreate, LoopValuesBecomeMarkup) {
    LoopData loops;
    loops[u"l"] = Record::make(
        {{u"k",
          Record::make({{u"more", u"<img name=\"extra\"/>"}, {u"n", 7}, {u"empty", nullptr}})}});
    build(R"(<root><loop id="l">${more}<img name="n${n}-${empty}"/></loop></root>)", std::nullopt,
          loops);
    EXPECT_EQ(names(), (std::vector<String>{u"k_extra", u"k_n7-"}));

    loops[u"l"] = Record::make({{u"k", Record::make({{u"more", u"<img"}})}});
    // A value that breaks the markup surfaces as the XML parser's error, with the loop's id in the
    // message.
    const std::string e =
        errorOf([&] { build(R"(<root><loop id="l">${more}</loop></root>)", std::nullopt, loops); });
    EXPECT_NE(e.find("loop \"l\""), std::string::npos) << e;
    EXPECT_NE(e.find("Error parsing start element tag"), std::string::npos) << e;
}

TEST_F(TemplateCreate, LoopErrors) {
    // A loop without id raises and stops the pass, so "a" stays and "b" is never made.
    EXPECT_EQ(errorOf([&] {
                  build(R"(<root><img name="a"/><loop><img/></loop><img name="b"/></root>)");
              }),
              "loop is missing attribute id");
    EXPECT_EQ(names(), std::vector<String>{u"a"});

    LoopData loops;
    // The value of v contains ${v} again, so substitution cannot end. The error names the loop.
    loops[u"grow"] = Record::make({{u"k", Record::make({{u"v", u"ab${v}"}})}});
    const std::string e = errorOf([&] {
        build(R"(<root><loop id="grow"><text text="${v}"/></loop></root>)", std::nullopt, loops);
    });
    EXPECT_NE(e.find("loop \"grow\""), std::string::npos) << e;
}

TEST(TemplateSubstitute, Rules) {
    const auto item = [](std::initializer_list<std::pair<String, plat::Dynamic>> f) {
        return plat::Dynamic(Record::make(f));
    };
    // After a replacement, scanning resumes two units past where the placeholder began. With
    // "ab${y}", the scan restarts exactly at "${y}" and replaces it. With "${y}" as the value, it
    // restarts at "y}" and misses it. With "1", it restarts past "1$" and misses the next ${y}.
    struct Case {
        const char* what;
        String text;
        plat::Dynamic item;
        String expected;
    } cases[] = {
        {"field", u"<l a=\"${x}\">${x}</l>", item({{u"x", u"1"}}), u"<l a=\"1\">1</l>"},
        {"key and loop id", u"<l>${id}${motoid}</l>", item({}), u"<l>KEYLOOP</l>"},
        {"item field before key", u"<l>${id}</l>", item({{u"id", 5}}), u"<l>5</l>"},
        {"no item", u"<l>${id}${x}</l>", plat::Dynamic(), u"<l>KEY${x}</l>"},
        {"unknown stays", u"<l>${a}${b}</l>", item({{u"b", u"B"}}), u"<l>${a}B</l>"},
        {"no closing brace", u"<l>${x</l>", item({{u"x", u"1"}}), u"<l>${x</l>"},
        {"null puts nothing", u"<l>[${x}]</l>", item({{u"x", nullptr}}), u"<l>[]</l>"},
        {"numbers as text", u"<l>${i} ${f} ${t}</l>", item({{u"i", 3}, {u"f", 1.5}, {u"t", true}}),
         u"<l>3 1.5 true</l>"},
        {"rescanned from the value's third unit", u"<l>${x}</l>",
         item({{u"x", u"ab${y}"}, {u"y", u"Y"}}), u"<l>abY</l>"},
        {"not at its first or second unit", u"<l>${x}</l>", item({{u"x", u"${y}"}, {u"y", u"Y"}}),
         u"<l>${y}</l>"},
        {"a one-unit value hides a placeholder right after it", u"<l>${x}${y}</l>",
         item({{u"x", u"1"}, {u"y", u"Y"}}), u"<l>1${y}</l>"},
        {"nothing escaped", u"<l>${x}</l>", item({{u"x", u"<b>&amp;</b>"}}),
         u"<l><b>&amp;</b></l>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing UTF-8 strings lets a failure print readable text.
        EXPECT_EQ(plat::toUtf8(TEMPLATE::substitute(c.text, c.item, u"KEY", u"LOOP")),
                  plat::toUtf8(c.expected));
    }
}

TEST(TemplateSubstitute, EndlessValuesAreStopped) {
    // The value holds ${v} at its third unit, exactly where scanning resumes, so each replacement
    // brings the placeholder straight back and the call raises.
    const auto self = plat::Dynamic(Record::make({{u"v", u"xx${v}"}}));
    EXPECT_THROW(TEMPLATE::substitute(u"<l>${v}</l>", self, u"k", u"L"), plat::Error);
    // Two values that bring each other back.
    const auto pair = plat::Dynamic(Record::make({{u"a", u"..${b}"}, {u"b", u"..${a}"}}));
    try {
        TEMPLATE::substitute(u"<l>${a}</l>", pair, u"k", u"pairs");
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        // Besides raising, the message carries the loop id in quotes.
        EXPECT_NE(e.message().find(u"\"pairs\""), String::npos);
    }
}

// Only a real cycle is endless: many placeholders, or one that comes back through another
// value that ends, are finite.
TEST(TemplateSubstitute, FiniteTextsOfAnySizeAreSubstituted) {
    auto many = Record::make();
    String text = u"<l>";
    std::string expected = "<l>";
    // There are 10001 distinct placeholders and each is replaced once, so their number alone must
    // not be taken for a cycle.
    for (int i = 0; i < 10001; ++i) {
        const String n = u"p" + plat::fromUtf8(std::to_string(i));
        many->set(n, plat::Dynamic(u"v" + plat::fromUtf8(std::to_string(i))));
        text += u"${" + n + u"} ";
        expected += "v" + std::to_string(i) + " ";
    }
    EXPECT_EQ(plat::toUtf8(TEMPLATE::substitute(text + u"</l>", plat::Dynamic(many), u"k", u"L")),
              expected + "</l>");

    // n is replaced, then brought back by m's value: replaced again, and that is the end.
    const auto again = plat::Dynamic(Record::make({{u"n", u"x"}, {u"m", u"zz${n}"}}));
    EXPECT_EQ(plat::toUtf8(TEMPLATE::substitute(u"<l>${n} ${m}</l>", again, u"k", u"L")),
              "<l>x zzx</l>");
    // b's value brings b back, but the empty a before it pulls that back behind the scan.
    const auto pulled = plat::Dynamic(Record::make({{u"a", u""}, {u"b", u"aa${a}${b}"}}));
    // When ${a} becomes empty, the scan resumes two units on, already inside the following "${b}",
    // so that ${b} is never seen and stays.
    EXPECT_EQ(plat::toUtf8(TEMPLATE::substitute(u"<p>${b}</p>", pulled, u"k", u"L")),
              "<p>aa${b}</p>");
    // A chain of values, each bringing the next.
    const auto chain =
        plat::Dynamic(Record::make({{u"a", u"..${b}"}, {u"b", u"..${c}"}, {u"c", u"end"}}));
    // Each ${a} runs down the chain a, b, c once, giving "..", "..", "end" every time.
    EXPECT_EQ(plat::toUtf8(TEMPLATE::substitute(u"<l>${a}${a}</l>", chain, u"k", u"L")),
              "<l>....end....end</l>");
}

TEST(TemplateSubstitute, ACycleIsNamedWithItsLoopAndPlaceholder) {
    struct Case {
        const char* what;
        plat::Dynamic item;
        String text;
        String key;
    };
    // The key counts as a value too. When the key holds ${id}, or holds ${x} while x holds ${id},
    // each replacement brings the placeholder back just as a field value would.
    const Case cases[] = {
        {"its own value", plat::Dynamic(Record::make({{u"v", u"xx${v}"}})), u"<l>${v}</l>", u"k"},
        {"a value leading into a cycle",
         plat::Dynamic(Record::make({{u"a", u"..${b}"}, {u"b", u"..${c}"}, {u"c", u"..${b}"}})),
         u"<l>${a}</l>", u"k"},
        {"the key", plat::Dynamic(), u"<l>${id}</l>", u"..${id}"},
        {"through the key", plat::Dynamic(Record::make({{u"x", u"..${id}"}})), u"<l>${x}</l>",
         u"..${x}"},
        // At the value's second unit, but copies further on keep the scan going.
        {"ahead of the scan", plat::Dynamic(Record::make({{u"a", u"a${a}"}})),
         u"<${$}b${${a}a${a}}${a$$}${${", u"k"},
    };
    for (const Case& c : cases) {
        try {
            TEMPLATE::substitute(c.text, c.item, c.key, u"rows");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const plat::Error& e) {
            // Every case must raise, and the message must name the loop and the cycle.
            EXPECT_NE(e.message().find(u"loop \"rows\""), String::npos) << c.what;
            EXPECT_NE(e.message().find(u"keeps coming back in its own value"), String::npos)
                << c.what;
        }
    }
}

// The bound holds for the text that results: a thousand placeholders filled with a value of
// 999,000 characters raise at once instead of building a billion characters.
TEST(TemplateSubstitute, TheResultStaysWithinItsBound) {
    String text = u"<l>";
    // 1000 placeholders times 999,000 units would build about a billion units. The bound of
    // 1,000,000 is checked against the result as it grows.
    for (int i = 0; i < 1000; ++i) text += u"${v}";
    text += u"</l>";
    const auto big = plat::Dynamic(Record::make({{u"v", String(999'000, u'x')}}));
    const auto start = std::chrono::steady_clock::now();
    try {
        TEMPLATE::substitute(text, big, u"k", u"rows");
        ADD_FAILURE() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_NE(e.message().find(u"loop \"rows\""), String::npos);
        EXPECT_NE(e.message().find(u"longer than 1000000 characters"), String::npos)
            << plat::toUtf8(e.message());
    }
    // The two-second ceiling shows the error comes before the large text is built.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Up to the bound itself, the text is filled; a replacement that does not grow the text
    // never raises.
    const String fits = TEMPLATE::substitute(u"<l>${v}</l>", big, u"k", u"rows");
    // "<l>" plus "</l>" is 7 units. 999,993 + 7 is exactly 1,000,000 and passes, while 999,994 + 7
    // = 1,000,001 raises.
    EXPECT_EQ(fits.size(), 999'000u + 7);
    const auto exact = plat::Dynamic(Record::make({{u"v", String(1'000'000 - 7, u'x')}}));
    EXPECT_EQ(TEMPLATE::substitute(u"<l>${v}</l>", exact, u"k", u"rows").size(), 1'000'000u);
    const auto over = plat::Dynamic(Record::make({{u"v", String(1'000'000 - 6, u'x')}}));
    EXPECT_THROW(TEMPLATE::substitute(u"<l>${v}</l>", over, u"k", u"rows"), plat::Error);
    // This text starts above the bound. Replacing the 4-unit "${v}" with "z" shrinks it by 3, and
    // that does not raise.
    const String longText = u"<l>" + String(1'200'000, u'y') + u"${v}</l>";
    EXPECT_EQ(
        TEMPLATE::substitute(longText, plat::Dynamic(Record::make({{u"v", u"z"}})), u"k", u"rows")
            .size(),
        longText.size() - 3);
}

// Layout files read through the asset library.
TEST_F(TemplateCreate, LayoutFilesAndTheirFaults) {
    std::string deep;
    // 10000 nested sprites make the file that is nested too deeply.
    for (int i = 0; i < 10000; ++i) deep += "<sprite>";
    deep += "<img/>";
    for (int i = 0; i < 10000; ++i) deep += "</sprite>";
    // good.xml starts with a UTF-8 byte-order mark and an XML declaration before its root, and the
    // pass accepts both.
    testsupport::Library()
        .text("data/good.xml",
              "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root a=\"1\"><img name=\"i\"/></root>")
        .text("data/empty.xml", "")
        .text("data/notxml.xml", "just words, no markup")
        .text("data/cut.xml", "<root>\n  <img name=\"a\"/>\n  <img name=")
        .text("data/mismatch.xml", "<root>\n<sprite></img>\n</root>")
        .text("data/deep.xml", "<root>" + deep + "</root>")
        .install();

    // addStage takes a layout name and reads data/<name>.xml through the asset library; the prefix
    // works as it does with build.
    TEMPLATE::addStage(parent, u"good");
    EXPECT_EQ(names(), std::vector<String>{u"i"});
    TEMPLATE::addStage(parent, u"good", u"p_");
    EXPECT_EQ(parent.getChildAt(1)->name(), u"p_i");

    // Every fault raises with the file's path in the message. Parse faults add the parser's text
    // and a line or a line and column.
    struct Case {
        const char* layout;
        std::vector<std::string> inMessage;
    } cases[] = {
        {"missing", {"data/missing.xml"}},
        {"empty", {"data/empty.xml", "no root element"}},
        {"notxml", {"data/notxml.xml"}},
        {"cut", {"data/cut.xml", "line 3", "Error parsing"}},
        {"mismatch", {"data/mismatch.xml", "line 2, column 11", "Start-end tags mismatch"}},
        {"deep", {"data/deep.xml", "nested too deeply"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Each case builds into a fresh target, so the shared parent is left alone.
        Sprite target;
        std::string e;
        try {
            TEMPLATE::addStage(target, plat::fromUtf8(c.layout));
            e = "(no error)";
        } catch (const plat::Error& err) {
            e = plat::toUtf8(err.message());
        }
        for (const std::string& part : c.inMessage) EXPECT_NE(e.find(part), std::string::npos) << e;
    }
}

// A loop without "id" in a layout file: the error's own text, after the file's name; and a
// layout file larger than a layout may be counts as missing, named on stderr.
TEST_F(TemplateCreate, LayoutFileFaultsNameTheFile) {
    // big.xml is maxLayoutBytes of spaces plus 13 bytes of root tags, so it lies just past the
    // size limit.
    testsupport::Library()
        .text("data/noid.xml", "<root><img name=\"a\"/><loop><img/></loop></root>")
        .text("data/big.xml", "<root>" + std::string(TEMPLATE::maxLayoutBytes, ' ') + "</root>")
        .install();
    // Errors from a layout file are prefixed with its path and a colon, and posStage reports them
    // the same way.
    EXPECT_EQ(errorOf([&] { TEMPLATE::addStage(parent, u"noid"); }),
              "data/noid.xml: loop is missing attribute id");
    EXPECT_EQ(errorOf([&] { TEMPLATE::posStage(&parent, u"noid"); }),
              "data/noid.xml: loop is missing attribute id");
    ::testing::internal::CaptureStderr();
    // A file over the limit is reported as missing, with a line on stderr naming the file and the
    // limit.
    const std::string e = errorOf([&] { TEMPLATE::addStage(parent, u"big"); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(e.find("data/big.xml"), std::string::npos) << e;
    EXPECT_NE(err.find("big.xml"), std::string::npos) << err;
    EXPECT_NE(err.find("allowed"), std::string::npos) << err;
}

// Nesting inside a loop body is checked as well, though that body is parsed apart from the layout.
// The error names the file, and the parent gets no child.
TEST_F(TemplateCreate, DeepNestingInsideALoopRaises) {
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "<sprite>";
    for (int i = 0; i < 10000; ++i) deep += "</sprite>";
    testsupport::Library()
        .text("data/deeploop.xml", "<root><loop id=\"l\">" + deep + "</loop></root>")
        .install();
    LoopData loops;
    loops[u"l"] = Record::make({{u"k", nullptr}});
    const std::string e =
        errorOf([&] { TEMPLATE::addStage(parent, u"deeploop", std::nullopt, loops); });
    EXPECT_NE(e.find("nested too deeply in data/deeploop.xml"), std::string::npos) << e;
    EXPECT_EQ(parent.numChildren(), 0);
}

TEST_F(TemplateCreate, BrokenPictures) {
    // Half a PNG and plain text stored as images both give a Bitmap with no data. With fixed, the
    // same picture raises naming its path.
    const std::string png = testsupport::solid(8, 8, 0xFF00FF00)->encodePng();
    testsupport::Library()
        .file("data/img/cut.png", png.substr(0, png.size() / 2), plat::AssetType::IMAGE)
        .file("data/img/text.png", "not a picture", plat::AssetType::IMAGE)
        .install();
    build(
        R"(<root><img name="cut" src="data/img/cut.png"/><img name="text" src="data/img/text.png"/></root>)");
    EXPECT_EQ(named<plat::Bitmap>(u"cut")->bitmapData(), nullptr);
    EXPECT_EQ(named<plat::Bitmap>(u"text")->bitmapData(), nullptr);
    const std::string e =
        errorOf([&] { build(R"(<root><img name="f" src="data/img/cut.png" fixed=""/></root>)"); });
    EXPECT_NE(e.find("data/img/cut.png"), std::string::npos) << e;
}

// Canvases get the pictures' limits: four 16384 x 16384 canvases would take 4 GiB.
TEST_F(TemplateCreate, ImgCanvasesOutOfBoundsRaiseNamingLayoutAndElement) {
    testsupport::Library()
        .text("data/neg.xml",
              "<root>\n<img name=\"a\"/><img name=\"neg\" width=\"-1\" height=\"800\"/></root>")
        .text("data/huge.xml", R"(<root><img name="huge" width="16384" height="16384"/></root>)")
        .text("data/wide.xml", R"(<root><img name="wide" width="16385" height="1"/></root>)")
        .text("data/fits.xml", R"(<root><img name="fits" width="4096" height="4096"/></root>)")
        .install();
    struct Case {
        const char* layout;
        const char* element;
        const char* says;
    };
    // Each of these sizes raises, with the message giving the file, the element and the size as
    // "width x height"; 4096 x 4096 is within the limits.
    const Case cases[] = {
        {"neg", "img \"neg\"", "-1 x 800"},
        {"huge", "img \"huge\"", "16384 x 16384"},
        {"wide", "img \"wide\"", "16385 x 1"},
    };
    for (const Case& c : cases) {
        const std::string e =
            errorOf([&] { TEMPLATE::addStage(parent, plat::fromUtf8(c.layout)); });
        EXPECT_NE(e.find("data/" + std::string(c.layout) + ".xml"), std::string::npos) << e;
        EXPECT_NE(e.find(c.element), std::string::npos) << e;
        EXPECT_NE(e.find(c.says), std::string::npos) << e;
    }
    TEMPLATE::addStage(parent, u"fits");
    EXPECT_EQ(named<plat::Bitmap>(u"fits")->bitmapData()->width(), 4096);
}

// One budget for everything a layout makes: canvases and the own size of fields and controls,
// summed over the pass, nested sprites and loop repetitions included. What goes past it raises
// naming the part and the file, and is not added; a picture shown as it is makes no canvas
// and counts nothing. Each pass has its own count.
TEST_F(TemplateCreate, ALayoutsPartsShareOneBudget) {
    // The budget is three full 4096 x 4096 canvases, 50,331,648 pixels. full.xml uses exactly
    // that: the shared picture and the empty sprite add nothing to the count.
    ASSERT_EQ(TEMPLATE::maxLayoutPixels, 3 * 4096 * 4096);
    const std::string big = R"(<img color="0" width="4096" height="4096"/>)";
    LoopData loops;
    loops[u"l"] = Record::make({{u"a", Record::make({})},
                                {u"b", Record::make({})},
                                {u"c", Record::make({})},
                                {u"d", Record::make({})}});
    testsupport::Library()
        .picture("data/img/p.png", *testsupport::solid(8, 8, 0xFF0000FF))
        .text("data/full.xml", "<root>" + big + "<sprite>" + big + "</sprite>" + big +
                                   R"(<img name="shared" src="data/img/p.png"/><sprite/></root>)")
        .text("data/img.xml", "<root>" + big + "<sprite name=\"s\">" + big + big +
                                  R"(<img name="last" width="1" height="1"/></sprite></root>)")
        .text("data/text.xml",
              "<root>" + big + big +
                  R"(<img color="0" width="4096" height="4095"/><text name="t"/></root>)")
        .text(
            "data/loop.xml",
            R"(<root><loop id="l"><img name="r" color="0" width="4096" height="4096"/></loop></root>)")
        .text(
            "data/many.xml", "<root>" +
                                 [] {
                                     std::string imgs;
                                     for (int i = 0; i < 5034; ++i) imgs += R"(<img color="0"/>)";
                                     return imgs;
                                 }() +
                                 "</root>")
        .install();

    // Running full.xml again on the same parent succeeds, so the count belongs to the pass and not
    // to the parent.
    EXPECT_EQ(errorOf([&] { TEMPLATE::addStage(parent, u"full"); }), "(no error)");
    EXPECT_EQ(errorOf([&] { TEMPLATE::addStage(parent, u"full"); }), "(no error)")
        << "a second pass counts afresh";
    EXPECT_EQ(named<plat::Bitmap>(u"shared")->bitmapData(),
              plat::Assets::getBitmapData(u"data/img/p.png"));

    // img: the 1 x 1 in sprite s is one pixel over, and s is not added either. text: the budget
    // left after the three canvases is 4096 pixels, which the field's own size passes. loop: the
    // fourth repetition d is the one over. many: each default 100 x 100 img is 10,000 pixels, and
    // 5033 of them are 50,330,000 while 5034 go past.
    struct Case {
        const char* layout;
        const char* part;
        int children;  // of parent, the part that raised not among them
    } cases[] = {
        {"img", "img \"last\"", 1},
        {"text", "text \"t\"", 3},
        {"loop", "img \"d_r\"", 3},
        {"many", "img \"\"", 5033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        while (parent.numChildren() > 0) parent.removeChildAt(0);
        const std::string e = errorOf(
            [&] { TEMPLATE::addStage(parent, plat::fromUtf8(c.layout), std::nullopt, loops); });
        EXPECT_NE(e.find(c.part), std::string::npos) << e;
        EXPECT_NE(e.find("data/" + std::string(c.layout) + ".xml"), std::string::npos) << e;
        EXPECT_NE(e.find("50331648 pixels"), std::string::npos) << e;
        EXPECT_EQ(parent.numChildren(), c.children);
    }
}

// A pass makes at most maxLayoutObjects objects, sprites and those inside them included,
// whatever their size; the one past it raises naming itself and the file, and is not made.
TEST_F(TemplateCreate, APassMakesABoundedNumberOfObjects) {
    std::string sprites;
    // Sprite s plus the maxLayoutObjects - 1 sprites inside it is exactly the limit. In over.xml
    // the button b is the one past it.
    for (int i = 1; i < TEMPLATE::maxLayoutObjects; ++i) sprites += "<sprite/>";
    testsupport::Library()
        .text("data/fits.xml", "<root><sprite name=\"s\">" + sprites + "</sprite></root>")
        .text("data/over.xml",
              "<root><sprite name=\"s\">" + sprites + "</sprite><button name=\"b\"/></root>")
        .install();
    TEMPLATE::addStage(parent, u"fits");
    EXPECT_EQ(named<Sprite>(u"s")->numChildren(), TEMPLATE::maxLayoutObjects - 1);
    while (parent.numChildren() > 0) parent.removeChildAt(0);
    const std::string e = errorOf([&] { TEMPLATE::addStage(parent, u"over"); });
    EXPECT_NE(e.find("button \"b\" in data/over.xml"), std::string::npos) << e;
    EXPECT_NE(e.find("more than 10000 objects"), std::string::npos) << e;
    // The error does not take back what came before, so s stays in the parent.
    EXPECT_EQ(parent.numChildren(), 1) << "what came before stays";
}

// The text a pass puts into its fields and buttons, from files and attributes, is bounded
// as one text file is: what passes it raises naming the part and the file.
TEST_F(TemplateCreate, TheTextAPassHoldsIsBounded) {
    // In fits.xml the file gives 3,670,016 units and the attribute gives 524,288, together
    // 4,194,304, which is exactly the bound. A second copy of the file, or 600,000 units from the
    // attribute, goes past it.
    const std::string big(3670016, 'a');  // 3.5 Mi
    auto layout = [&](const std::string& second) {
        return R"(<root><text name="a" file="data/t.txt"/>)" + second + "</root>";
    };
    testsupport::Library()
        .text("data/t.txt", big)
        .text("data/fits.xml", layout(R"(<text text=")" + std::string(524288, 'x') + R"("/>)"))
        .text("data/file.xml", layout(R"(<text name="b" file="data/t.txt"/>)"))
        .text("data/text.xml",
              layout(R"(<text name="b" text=")" + std::string(600000, 'x') + R"("/>)"))
        .install();
    EXPECT_EQ(errorOf([&] { TEMPLATE::addStage(parent, u"fits"); }), "(no error)");
    EXPECT_EQ(named<plat::TextField>(u"a")->text().size(), big.size());
    for (const char* name : {"file", "text"}) {
        SCOPED_TRACE(name);
        while (parent.numChildren() > 0) parent.removeChildAt(0);
        const std::string e = errorOf([&] { TEMPLATE::addStage(parent, plat::fromUtf8(name)); });
        EXPECT_NE(e.find("text \"b\" in data/" + std::string(name) + ".xml"), std::string::npos)
            << e;
        EXPECT_NE(e.find("hold more than 4194304 characters"), std::string::npos) << e;
        // Field "a" from before the fault stays, and b is not added.
        EXPECT_EQ(parent.numChildren(), 1);
    }
}

TEST_F(TemplateCreate, NestingUpToTheLimitWorks) {
    // maxNesting - 1 levels of sprites below the root still build. Each level holds only the chain
    // below it, so every sprite, the outermost included, is 7 high.
    const int depth = TEMPLATE::maxNesting - 1;
    std::string xml = "<root>";
    for (int i = 0; i < depth; ++i) xml += "<sprite name=\"s\">";
    xml += "<img name=\"leaf\" height=\"7\"/>";
    for (int i = 0; i < depth; ++i) xml += "</sprite>";
    xml += "</root>";
    build(xml);
    const plat::DisplayObjectContainer* at = &parent;
    for (int i = 0; i < depth; ++i) {
        // Every level's sprite has the name "s", so looking the name up at each level finds its
        // single child.
        auto next = std::dynamic_pointer_cast<Sprite>(at->getChildByName(u"s"));
        ASSERT_TRUE(next) << i;
        at = next.get();
    }
    EXPECT_EQ(at->getChildByName(u"leaf")->height(), 7);
    EXPECT_EQ(parent.getChildAt(0)->height(), 7);
}
