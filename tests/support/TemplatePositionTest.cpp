// The layout positioning pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Error.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/geom/Matrix.h"
#include "platform/text/TextField.h"
#include "platform/ui/Button.h"
#include "platform/ui/HScrollBar.h"
#include "support/TEMPLATE.h"
#include "tests/support/TestAssets.h"

using plat::Point;
using plat::Record;
using plat::Sprite;
using plat::String;
using velmo::etc::LoopData;
using velmo::etc::TEMPLATE;

using testsupport::errorOf;

namespace {

class TemplatePosition : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::installFontOnly(); }

    // A child of the container: a bitmap of the given size.
    std::shared_ptr<plat::Bitmap> add(const String& name, int w, int h, Sprite* into = nullptr) {
        auto b = std::make_shared<plat::Bitmap>(std::make_shared<plat::BitmapData>(w, h));
        b->setName(name);
        (into ? *into : container).addChild(b);
        return b;
    }

    Point place(const std::string& xml, std::optional<double> bw = std::nullopt,
                std::optional<double> bh = std::nullopt, double scale = 1,
                const std::optional<LoopData>& loops = std::nullopt, double ox = 0, double oy = 0) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
        return TEMPLATE::posStage2Xml(&container, doc.document_element(), std::nullopt, bw, bh, ox,
                                      oy, scale, loops);
    }

    plat::DisplayObject& at(const String& name) { return *container.getChildByName(name); }

    Sprite container;
};

}  // namespace

// The placing rules, one layout each: where the object "o" lands and the running position.
TEST_F(TemplatePosition, PlacingRules) {
    struct Case {
        const char* what;
        std::string xml;
        std::optional<double> bw, bh;
        double scale;
        double x, y;        // where "o" lands
        double runX, runY;  // the result
    } cases[] = {
        {"plain flow", R"(<r><o name="a"/><o name="o"/></r>)", {}, {}, 1, 0, 40, 0, 70},
        {"space value",
         R"(<r><space value="10"/><o name="a"/><o name="o"/></r>)",
         {},
         {},
         1,
         10,
         60,
         0,
         90},
        {"space x and y", R"(<r><space x="3" y="4"/><o name="o"/></r>)", {}, {}, 1, 3, 4, 0, 34},
        {"x at scale 2", R"(<r><o name="o" x="50"/></r>)", {}, {}, 2, 100, 0, 0, 30},
        {"after an x, back to the flow",
         R"(<r><o name="a" x="50"/><o name="o"/></r>)",
         {},
         {},
         2,
         0,
         80,
         0,
         70},
        {"y sets the running y", R"(<r><o name="o" y="100"/></r>)", {}, {}, 2, 0, 200, 0, 230},
        {"x_sub", R"(<r><o name="o" x_sub="-100"/></r>)", 1200, {}, 1, 1100, 0, 1100, 30},
        {"x_sub without base", R"(<r><o name="o" x_sub="-100"/></r>)", {}, {}, 1, 0, 0, 0, 30},
        {"y_sub", R"(<r><o name="o" y_sub="-50"/></r>)", {}, 800, 1, 0, 750, 0, 780},
        {"margins", R"(<r><o name="o" xp="5" yp="6"/></r>)", {}, {}, 2, 10, 12, 0, 42},
        {"pos", R"(<r><pos name="o" x="20" y="30"/></r>)", {}, {}, 1, 20, 30, 20, 60},
        {"right window",
         R"(<r><o name="o" right="window" xp="20"/></r>)",
         1200,
         {},
         1,
         1020,
         0,
         0,
         30},
        {"right window, no base",
         R"(<r><o name="o" right="window"/></r>)",
         {},
         {},
         1,
         -180,
         0,
         0,
         30},
        {"bottom window",
         R"(<r><o name="o" bottom="window" yp="10"/></r>)",
         {},
         800,
         1,
         0,
         680,
         0,
         0},
        {"bottom window, scale 2",
         R"(<r><o name="o" bottom="window" yp="10"/></r>)",
         {},
         800,
         2,
         0,
         670,
         0,
         0},
        {"top window", R"(<r><o name="o" top="window" yp="5"/></r>)", {}, {}, 2, 0, 10, 0, 0},
        {"left window", R"(<r><o name="o" left="window" xp="7"/></r>)", {}, {}, 1, 7, 0, 0, 0},
        {"left next to the previous",
         R"(<r><o name="a"/><o name="o" left="10"/></r>)",
         {},
         {},
         1,
         110,
         0,
         0,
         40},
        {"left without a previous",
         R"(<r><space value="5"/><o name="o" left="10"/></r>)",
         {},
         {},
         1,
         0,
         0,
         0,
         0},
        {"right of the previous",
         R"(<r><o name="a" x="300"/><o name="o" right="10"/></r>)",
         {},
         {},
         1,
         290,
         0,
         0,
         40},
        {"right without a previous flows",
         R"(<r><space value="5"/><o name="o" right="10"/></r>)",
         {},
         {},
         1,
         5,
         5,
         0,
         35},
        {"bottom of the previous",
         R"(<r><o name="a" x="9"/><o name="o" bottom="3"/></r>)",
         {},
         {},
         1,
         9,
         43,
         0,
         40},
        {"top of the previous",
         R"(<r><o name="a" y="100"/><o name="o" top="3"/></r>)",
         {},
         {},
         1,
         0,
         97,
         0,
         140},
        {"top returns at once", R"(<r><o name="o" top="3"/></r>)", {}, {}, 1, 0, 0, 0, 0},
        {"a pos naming nothing",
         R"(<r><pos name="none" x="20" y="30"/><o name="o"/></r>)",
         {},
         {},
         1,
         0,
         0,
         0,
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (container.numChildren() > 0) container.removeChildAt(0);
        add(u"a", 100, 40);
        add(u"o", 100, 30);
        const Point end = place(c.xml, c.bw, c.bh, c.scale);
        EXPECT_DOUBLE_EQ(at(u"o").x(), c.x);
        EXPECT_DOUBLE_EQ(at(u"o").y(), c.y);
        EXPECT_DOUBLE_EQ(end.x, c.runX);
        EXPECT_DOUBLE_EQ(end.y, c.runY);
    }
}

TEST_F(TemplatePosition, AnObjectOfHeightZeroMovesTheFlowBy60) {
    auto empty = std::make_shared<Sprite>();
    empty->setName(u"e");
    container.addChild(empty);
    add(u"o", 10, 10);
    const Point end = place(R"(<r><sprite name="e"/><o name="o"/></r>)");
    EXPECT_EQ(at(u"o").y(), 60);
    EXPECT_EQ(end.y, 70);
}

TEST_F(TemplatePosition, TheBottomWindowRuleOfAButtonTakes60) {
    auto button = std::make_shared<plat::Button>(u"OK");
    button->setName(u"b");
    container.addChild(button);
    place(R"(<r><button name="b" bottom="window" right="window"/></r>)", 1200, 800);
    EXPECT_EQ(at(u"b").y(), 800 - 60 - 80);
    EXPECT_EQ(at(u"b").x(), 1200 - 48 - 80);
}

TEST_F(TemplatePosition, RightWindowOnAButtonElementThatIsNoButtonRaises) {
    add(u"b", 10, 10);
    const std::string e =
        errorOf([&] { place(R"(<r><button name="b" right="window"/></r>)", 1200); });
    EXPECT_NE(e.find("\"b\""), std::string::npos) << e;
}

TEST_F(TemplatePosition, VisibleMakesVisibleWhateverItsValue) {
    add(u"o", 10, 10)->setVisible(false);
    place(R"(<r><o name="o" visible="false"/></r>)");
    EXPECT_TRUE(at(u"o").visible());
}

TEST_F(TemplatePosition, Sizes) {
    struct Case {
        const char* what;
        std::string attrs;
        std::optional<double> bw;
        double scale;
        double width;
    } cases[] = {
        {"width_par", R"(width_par="50")", 1200, 0.5, 300},
        {"width_sub", R"(width_sub="-100")", 1200, 1, 1100},
        {"width_sub floors", R"(width_sub="-100")", 1200.7, 2, 2200},
        {"width_par without base", R"(width_par="50" width="70")", std::nullopt, 2, 140},
        {"width_sub without base", R"(width_sub="-100" width="70")", std::nullopt, 1, 70},
        {"sub wins over par", R"(width_sub="-100" width_par="50")", 1200, 1, 1100},
        {"width", R"(width="33")", 1200, 3, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (container.numChildren() > 0) container.removeChildAt(0);
        auto field = std::make_shared<plat::TextField>();
        field->setName(u"t");
        container.addChild(field);
        place("<r><text name=\"t\" " + c.attrs + "/></r>", c.bw, 800, c.scale);
        EXPECT_DOUBLE_EQ(field->width(), c.width);
        EXPECT_EQ(field->height(), 100);
    }
}

TEST_F(TemplatePosition, TextFormatAndSizing) {
    auto field = std::make_shared<plat::TextField>();
    field->setName(u"t");
    field->setText(u"text");
    container.addChild(field);
    place(R"(<r><text name="t" fontsize="25" leading="2.5" letterSpacing="1.5"/></r>)", {}, {},
          0.5);
    EXPECT_EQ(field->getTextFormat().size, 12);
    EXPECT_EQ(field->getTextFormat().leading, 1);
    EXPECT_EQ(field->getTextFormat().letterSpacing, 0.75);
    place(R"(<r><text name="t" leading="2.5"/></r>)");
    EXPECT_EQ(field->getTextFormat().leading, 2);
    place(R"(<r><text name="t" letterSpacing="1.5"/></r>)", {}, {}, 2);
    EXPECT_EQ(field->getTextFormat().letterSpacing, 3);
    EXPECT_EQ(field->getTextFormat().size, 12) << "a format without fontsize keeps the size";

    place(R"(<r><text name="t" auto="left" wardwrap=""/></r>)");
    EXPECT_EQ(field->autoSize(), plat::TextFieldAutoSize::LEFT);
    EXPECT_FALSE(field->wordWrap());
    place(R"(<r><text name="t" auto="sideways"/></r>)");
    EXPECT_EQ(field->autoSize(), plat::TextFieldAutoSize::LEFT);
    place(R"(<r><text name="t" auto="center"/></r>)");
    EXPECT_EQ(field->autoSize(), plat::TextFieldAutoSize::CENTER);
    place(R"(<r><text name="t" auto="right"/></r>)");
    EXPECT_EQ(field->autoSize(), plat::TextFieldAutoSize::RIGHT);
    place(R"(<r><text name="t" wardwrap="no"/></r>)");
    EXPECT_TRUE(field->wordWrap());
}

TEST_F(TemplatePosition, ButtonEstimates) {
    auto ok = std::make_shared<plat::Button>(u"OK");
    ok->setName(u"ok");
    container.addChild(ok);
    for (double scale : {1.0, 0.5, 3.0}) {
        place(R"(<r><button name="ok"/></r>)", 1200, 800, scale);
        EXPECT_EQ(ok->width(), 58);
        EXPECT_EQ(ok->height(), 34);
    }
    place(R"(<r><button name="ok" width="10" height="20"/></r>)", 1200, 800, 2);
    EXPECT_EQ(ok->width(), 20);
    EXPECT_EQ(ok->height(), 40);
}

TEST_F(TemplatePosition, ImgIsResampledByTheWidthRatio) {
    auto bitmap = add(u"i", 200, 100);
    bitmap->bitmapData()->fillRect({0, 0, 200, 100}, 0xFF00FF00);
    auto before = bitmap->bitmapData();
    place(R"(<r><img name="i" width="100"/></r>)");
    auto after = bitmap->bitmapData();
    ASSERT_NE(after, before);
    EXPECT_EQ(after->width(), 100);
    EXPECT_EQ(after->height(), 100);
    EXPECT_EQ(after->getPixel32(50, 25), 0xFF00FF00u);
    EXPECT_EQ(after->getPixel32(50, 75) >> 24, 0u);
    EXPECT_EQ(before->getPixel32(150, 50), 0xFF00FF00u) << "the old data is left untouched";
    // Without sizes it keeps its size. Held elsewhere too (here by `after`), it is drawn into
    // a fresh copy, so that the holder's pixels are never the ones drawn into later.
    place(R"(<r><img name="i"/></r>)");
    EXPECT_NE(bitmap->bitmapData(), after);
    EXPECT_EQ(bitmap->bitmapData()->width(), 100);
}

// A picture that keeps its size would be drawn 1:1 into a clear canvas of the same size: the
// pass keeps the bitmap itself when only the object holds it and it has an alpha channel, and
// otherwise draws it into a new one with the same pixels, which the next pass keeps.
TEST_F(TemplatePosition, ImgOfUnchangedSizeKeepsItsOwnBitmap) {
    struct Case {
        const char* what;
        bool transparent;
        bool heldElsewhere;
        bool kept;
    };
    const Case cases[] = {
        {"own, with alpha", true, false, true},
        {"held elsewhere too", true, true, false},
        {"without alpha", false, false, false},
    };
    for (const Case& c : cases) {
        Sprite box;
        auto bitmap = std::make_shared<plat::Bitmap>(
            std::make_shared<plat::BitmapData>(40, 20, c.transparent, 0));
        bitmap->setName(u"i");
        box.addChild(bitmap);
        bitmap->bitmapData()->fillRect({0, 0, 40, 10}, 0x80336699);
        const std::string before = bitmap->bitmapData()->encodePng();
        std::shared_ptr<plat::BitmapData> holder = c.heldElsewhere ? bitmap->bitmapData() : nullptr;
        const plat::BitmapData* raw = bitmap->bitmapData().get();
        bool kept = c.kept;
        for (const char* xml :
             {R"(<r><img name="i" width="40" height="20"/></r>)", R"(<r><img name="i"/></r>)"}) {
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_string(xml));
            TEMPLATE::posStage2Xml(&box, doc.document_element(), std::nullopt, std::nullopt,
                                   std::nullopt, 0, 0, 1, std::nullopt);
            EXPECT_EQ(bitmap->bitmapData().get() == raw, kept) << c.what << ": " << xml;
            raw = bitmap->bitmapData().get();
            kept = true;
            if (c.transparent) {
                EXPECT_EQ(bitmap->bitmapData()->encodePng(), before) << c.what << ": " << xml;
            }
            EXPECT_TRUE(bitmap->bitmapData()->transparent()) << c.what;
        }
    }
}

TEST_F(TemplatePosition, ImgZeroPixelsWideRaisesNamingIt) {
    add(u"flat", 0, 10);
    const std::string e = errorOf([&] { place(R"(<r><img name="flat" width="50"/></r>)"); });
    EXPECT_NE(e.find("\"flat\""), std::string::npos) << e;
}

TEST_F(TemplatePosition, ImgWithoutBitmapDataIsStillPlaced) {
    auto empty = std::make_shared<plat::Bitmap>();
    empty->setName(u"i");
    container.addChild(empty);
    place(R"(<r><img name="i" x="5"/></r>)");
    EXPECT_EQ(empty->x(), 5);
    EXPECT_EQ(empty->bitmapData(), nullptr);
}

TEST_F(TemplatePosition, OtherKindsTakeTheirSizes) {
    auto field = std::make_shared<plat::TextField>();
    field->setName(u"v");
    container.addChild(field);
    place(R"(<r><Vscrollbar name="v" width="20" height="30"/></r>)", {}, {}, 2);
    EXPECT_EQ(field->width(), 40);
    EXPECT_EQ(field->height(), 60);
    // An object of another kind than its element gets no kind step but is placed.
    auto s = std::make_shared<Sprite>();
    s->setName(u"notText");
    container.addChild(s);
    place(R"(<r><text name="notText" x="3" fontsize="50"/></r>)");
    EXPECT_EQ(s->x(), 3);
}

TEST_F(TemplatePosition, SpritesRecurseFromTheCallsOrigin) {
    add(u"a", 10, 40);
    auto s = std::make_shared<Sprite>();
    s->setName(u"s");
    container.addChild(s);
    add(u"s_in", 10, 10, s.get());
    add(u"out", 10, 10, s.get());
    place(
        R"(<r><o name="a"/><sprite name="s" id="s_"><o name="in"/><o name="out" x="3"/></sprite></r>)",
        {}, {}, 1, std::nullopt, 0, 5);
    EXPECT_EQ(s->getChildByName(u"s_in")->y(), 5) << "from the origin, not the running y";
    EXPECT_EQ(s->getChildByName(u"out")->x(), 0) << "outer prefix dropped: out is not looked up";
    EXPECT_EQ(s->y(), 45);
}

TEST_F(TemplatePosition, LoopRepetitionsFollowEachOther) {
    add(u"a_row", 10, 20);
    add(u"b_row", 10, 25);
    add(u"after", 10, 10);
    LoopData loops;
    loops[u"rows"] = Record::make({{u"a", nullptr}, {u"b", nullptr}});
    const Point end =
        place(R"(<r><space value="2"/><loop id="rows"><o name="row"/></loop><o name="after"/></r>)",
              {}, {}, 1, loops, 0, 7);
    EXPECT_EQ(at(u"a_row").y(), 0);
    EXPECT_EQ(at(u"b_row").y(), 20);
    EXPECT_EQ(at(u"after").y(), 9) << "the loop leaves the running position and spacing alone";
    EXPECT_EQ(at(u"after").x(), 2);
    EXPECT_EQ(end.y, 7 + 2 + 10);
}

TEST_F(TemplatePosition, LoopErrorsAndMissingData) {
    add(u"a", 10, 10);
    add(u"b", 10, 10);
    EXPECT_EQ(errorOf([&] { place(R"(<r><o name="a" x="4"/><loop/><o name="b" x="4"/></r>)"); }),
              "loop is missing attribute id");
    EXPECT_EQ(at(u"a").x(), 4);
    EXPECT_EQ(at(u"b").x(), 0);
    // No data at all, or no entry: no repetitions.
    EXPECT_NO_THROW(place(R"(<r><loop id="x"><o name="a"/></loop></r>)"));
}

TEST_F(TemplatePosition, NoContainerAndNoObjects) {
    pugi::xml_document doc;
    doc.load_string(R"(<r><o name="a" x="5"/></r>)");
    const Point p =
        TEMPLATE::posStage2Xml(nullptr, doc.document_element(), std::nullopt, 100, 100, 3, 4);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    const Point q =
        place(R"(<r><o name="none" x="5"/><img name="gone"/></r>)", {}, {}, 1, std::nullopt, 6, 8);
    EXPECT_EQ(q.x, 6);
    EXPECT_EQ(q.y, 8);
}

TEST_F(TemplatePosition, PossingChildWithoutAChildOnlyMovesAPos) {
    pugi::xml_document doc;
    doc.load_string(R"(<r><pos x="2" y="3"/><o x="2" y="3"/></r>)");
    const pugi::xml_node pos = doc.document_element().first_child();
    const Point p =
        TEMPLATE::possingChild(pos, nullptr, nullptr, 1, 1, 0, 0, std::nullopt, std::nullopt, 2);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 6);
    const Point q = TEMPLATE::possingChild(pos.next_sibling(), nullptr, nullptr, 1, 1, 0, 0,
                                           std::nullopt, std::nullopt, 2);
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 1);
}

TEST_F(TemplatePosition, LayoutFilesAreReadOnEveryCall) {
    add(u"o", 10, 10);
    testsupport::Library()
        .text("data/one.xml", R"(<r><o name="o" x="11"/></r>)")
        .text("data/broken.xml", "<r><o name=\"o\" x=\"1\"></r>")
        .install();
    TEMPLATE::posStage(&container, u"one");
    EXPECT_EQ(at(u"o").x(), 11);
    at(u"o").setX(0);
    TEMPLATE::posStage(&container, u"one", std::nullopt, 1200, 800, 0, 0, 2);
    EXPECT_EQ(at(u"o").x(), 22);
    for (const char* layout : {"broken", "nothing"}) {
        const std::string e =
            errorOf([&] { TEMPLATE::posStage(&container, plat::fromUtf8(layout)); });
        EXPECT_NE(e.find("data/" + std::string(layout) + ".xml"), std::string::npos) << e;
    }
}

// The display tree built from a layout is positioned by the same layout.
TEST_F(TemplatePosition, BuiltThenPositioned) {
    testsupport::Library()
        .text("data/stage_test.xml", R"(<stage>
            <space value="4"/>
            <sprite name="box" id="box_" x="10">
              <img name="bg" width="50" height="20" color="#FFFF0000"/>
              <text name="label" fontsize="10" auto="left" text="hi"/>
            </sprite>
            <button name="go" label="GO" right="window" bottom="window"/>
          </stage>)")
        .install();
    Sprite screen;
    TEMPLATE::addStage(screen, u"stage_test");
    TEMPLATE::posStage(&screen, u"stage_test", std::nullopt, 600, 400, 0, 0, 2);
    auto box = std::dynamic_pointer_cast<Sprite>(screen.getChildByName(u"box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x(), 20 + 4) << "the margin is added to an x of its own";
    EXPECT_EQ(box->y(), 4);
    auto bg = std::dynamic_pointer_cast<plat::Bitmap>(box->getChildByName(u"box_bg"));
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->bitmapData()->width(), 100);
    EXPECT_EQ(bg->bitmapData()->height(), 40);
    auto label = std::dynamic_pointer_cast<plat::TextField>(box->getChildByName(u"box_label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getTextFormat().size, 20);
    EXPECT_EQ(label->y(), 2 * 40) << "inside: no spacing, the running y scaled again";
    auto go = std::dynamic_pointer_cast<plat::Button>(screen.getChildByName(u"go"));
    ASSERT_TRUE(go);
    EXPECT_EQ(go->text(), u"GO");
    EXPECT_EQ(go->width(), 58);
    EXPECT_EQ(go->x(), 2 * (600 - 48 - 4 - 80));
    EXPECT_EQ(go->y(), 400 - 60 - 4 - 80);
}

// A scale that would size a picture below one pixel gives it one pixel, so a later pass at a
// larger scale can size it again.
TEST_F(TemplatePosition, ImgScaledToNothingKeepsOnePixel) {
    auto bitmap = add(u"i", 200, 100);
    bitmap->bitmapData()->fillRect({0, 0, 200, 100}, 0xFF00FF00);
    for (double scale : {0.0, 0.001}) {
        place(R"(<r><img name="i" width="200" height="100"/></r>)", std::nullopt, std::nullopt,
              scale);
        EXPECT_EQ(bitmap->bitmapData()->width(), 1) << scale;
        EXPECT_EQ(bitmap->bitmapData()->height(), 1) << scale;
    }
    EXPECT_NO_THROW(place(R"(<r><img name="i" width="200" height="100"/></r>)"));
    EXPECT_EQ(bitmap->bitmapData()->width(), 200);
    EXPECT_EQ(bitmap->bitmapData()->height(), 100);
}

// A canvas that is negative or over the pixel budget raises naming the layout and the
// element, and leaves the picture the object showed in place.
TEST_F(TemplatePosition, ImgCanvasesOutOfBoundsRaiseNamingLayoutAndElement) {
    auto bitmap = add(u"i", 20, 10);
    const auto before = bitmap->bitmapData();
    testsupport::Library()
        .text("data/neg.xml", R"(<r><img name="i" width="-1" height="800"/></r>)")
        .text("data/huge.xml", R"(<r><img name="i" width="16384" height="16384"/></r>)")
        .text("data/scaled.xml", R"(<r><img name="i" width="8000" height="8000"/></r>)")
        .install();
    for (const char* layout : {"neg", "huge", "scaled"}) {
        const std::string e = errorOf([&] {
            TEMPLATE::posStage(&container, plat::fromUtf8(layout), std::nullopt, 1200, 800, 0, 0,
                               2);
        });
        EXPECT_NE(e.find("data/" + std::string(layout) + ".xml"), std::string::npos) << e;
        EXPECT_NE(e.find("img \"i\""), std::string::npos) << e;
        EXPECT_EQ(bitmap->bitmapData(), before) << layout;
    }
}

namespace {

// A sharp pattern, where any blur shows: one-pixel stripes of colour over a half-transparent
// checkerboard.
void paintPattern(plat::BitmapData& b) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setPixel32(x, y, (x + y) % 2 ? 0x80FF2010u : (x % 3 ? 0xFF10C040u : 0xFF2040FFu));
}

// What one pass from this content gives: a clear canvas of w x h with the content drawn at
// w / its width, smoothed.
std::string onePass(const plat::BitmapData& content, int w, int h) {
    plat::BitmapData canvas(w, h, true, 0x00FFFFFF);
    plat::Matrix m;
    const double k = double(w) / content.width();
    m.scale(k, k);
    canvas.draw(content, m, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, true);
    return canvas.encodePng();
}

}  // namespace

// Every pass scales the content as it was last drawn, not the copy the pass before left: each
// size shows what one pass from the content gives, and back at its own size the object shows
// the content itself again, so a window shrunk and grown back loses nothing.
TEST_F(TemplatePosition, ImgPassesScaleTheContentNotTheLastCopy) {
    auto bitmap = add(u"i", 200, 100);
    paintPattern(*bitmap->bitmapData());
    const auto drawn = bitmap->bitmapData()->clone();
    const plat::BitmapData* content = bitmap->bitmapData().get();
    for (double scale : {0.1, 0.37, 3.0, 0.004, 1.5, 0.5}) {
        place(R"(<r><img name="i" width="200" height="100"/></r>)", std::nullopt, std::nullopt,
              scale);
        const int w = std::max(1, int(200 * scale)), h = std::max(1, int(100 * scale));
        EXPECT_EQ(bitmap->bitmapData()->encodePng(), onePass(*drawn, w, h)) << scale;
    }
    place(R"(<r><img name="i" width="200" height="100"/></r>)");
    EXPECT_EQ(bitmap->bitmapData().get(), content) << "back at its size: the content itself";
    EXPECT_EQ(bitmap->bitmapData()->encodePng(), drawn->encodePng());
    EXPECT_EQ(bitmap->bitmapData()->resampledFrom(), nullptr);
}

// Drawing into a copy makes the copy the content, whatever draws: the next pass scales it as
// the drawing left it, exactly as a pass from it alone would. Code that kept the bitmap from
// before a pass draws where nothing is shown, and that drawing never comes back either.
TEST_F(TemplatePosition, DrawingIntoACopyMakesItTheContent) {
    const char* xml = R"(<r><img name="i" width="200" height="100"/></r>)";
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "drawn into the bitmap of before the pass" : "drawn into the copy");
        while (container.numChildren() > 0) container.removeChildAt(0);
        auto bitmap = add(u"i", 200, 100);
        paintPattern(*bitmap->bitmapData());
        const auto before = bitmap->bitmapData();
        place(xml, std::nullopt, std::nullopt, 0.5);
        if (stale) {
            before->fillRect(before->rect(), 0xFFFF0000);
        } else {
            bitmap->bitmapData()->fillRect({10, 10, 20, 5}, 0xFF000000);
        }
        const auto small = bitmap->bitmapData()->clone();
        place(xml);
        EXPECT_EQ(bitmap->bitmapData()->encodePng(), onePass(*small, 200, 100));
    }
}

// A copy that shows none of its content's ink, cleared, is what the next pass scales: the
// picture does not come back from the content the copy was made from.
TEST_F(TemplatePosition, AClearedCopyStaysClearOnTheNextPass) {
    auto bitmap = add(u"i", 100, 100);
    bitmap->bitmapData()->fillRect({0, 0, 100, 50}, 0);
    bitmap->bitmapData()->fillRect({0, 50, 100, 50}, 0xFFFF0000);
    place(R"(<r><img name="i" width="100" height="40"/></r>)");
    ASSERT_EQ(bitmap->bitmapData()->height(), 40);
    ASSERT_TRUE(bitmap->bitmapData()->ink().empty()) << "the ink lies below the canvas";
    bitmap->bitmapData()->fillRect(bitmap->bitmapData()->rect(), 0x00FFFFFF);
    place(R"(<r><img name="i" width="100" height="100"/></r>)");
    ASSERT_EQ(bitmap->bitmapData()->height(), 100);
    EXPECT_EQ(bitmap->bitmapData()->getPixel32(50, 75), 0u);
    EXPECT_EQ(bitmap->bitmapData()->getPixel32(50, 20), 0u);
}

// A picture shared with the asset library is scaled from, never drawn into nor shown as a
// canvas: back at its own size the object gets a copy with the same pixels.
TEST_F(TemplatePosition, ASharedPictureStaysTheLibrarysAcrossPasses) {
    auto picture = std::make_shared<plat::BitmapData>(40, 20, true, 0);
    paintPattern(*picture);
    const std::string pixels = picture->encodePng();
    auto bitmap = std::make_shared<plat::Bitmap>(picture);
    bitmap->setName(u"i");
    container.addChild(bitmap);
    for (double scale : {0.25, 2.0, 1.0}) {
        place(R"(<r><img name="i" width="40" height="20"/></r>)", std::nullopt, std::nullopt,
              scale);
        EXPECT_NE(bitmap->bitmapData(), picture) << scale;
        EXPECT_EQ(bitmap->bitmapData()->encodePng(),
                  onePass(*picture, int(40 * scale), int(20 * scale)))
            << scale;
    }
    EXPECT_EQ(bitmap->bitmapData()->encodePng(), pixels);
    EXPECT_EQ(picture->encodePng(), pixels) << "the library's picture is untouched";
}

// A canvas scaled for the window answers to the side limit of a bitmap: the layout's own size,
// at scale 1, answers to the picture budget as a picture file does, at any scale. So the
// game's 1200 x 800 background fits any window, a canvas past the side limit through the scale
// alone is cut there with the picture at its scale, and what no window could need raises at
// every window size, a small one too.
TEST_F(TemplatePosition, ImgCanvasesForLargeWindowsAreJudgedAtTheLayoutsSize) {
    struct Case {
        const char* what;
        const char* size;  // the img element's width and height
        double scale;
        int w, h;  // the canvas; 0 x 0 for an error
    } cases[] = {
        {"the background at scale 6", R"(width="1200" height="800")", 6, 7200, 4800},
        {"past the side limit, cut", R"(width="2000" height="10")", 10, 16384, 100},
        {"below scale 1, as it comes", R"(width="2000" height="10")", 0.5, 1000, 5},
        {"over the side limit at scale 1, scaled down", R"(width="20000" height="10")", 0.5, 0, 0},
        {"scaled to almost nothing", R"(width="16385" height="1")", 0.001, 0, 0},
        {"over the budget at scale 1", R"(width="8000" height="8000")", 6, 0, 0},
        {"over the side limit at scale 1", R"(width="16385" height="1")", 1, 0, 0},
        {"past the side limit even scaled down", R"(width="40000" height="10")", 0.5, 0, 0},
        {"negative", R"(width="-1" height="10")", 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (container.numChildren() > 0) container.removeChildAt(0);
        auto bitmap = add(u"i", 2000, 10);
        for (int x = 0; x < 2000; ++x)
            bitmap->bitmapData()->setPixel32(x, x % 10, 0xFF000000u | uint32_t(x));
        const auto drawn = bitmap->bitmapData()->clone();
        const std::string xml = std::string(R"(<r><img name="i" )") + c.size + "/></r>";
        const std::string e = errorOf([&] { place(xml, 1200, 800, c.scale); });
        if (c.w == 0) {
            EXPECT_NE(e.find("img \"i\""), std::string::npos) << e;
            continue;
        }
        ASSERT_EQ(e, "(no error)");
        EXPECT_EQ(bitmap->bitmapData()->width(), c.w);
        EXPECT_EQ(bitmap->bitmapData()->height(), c.h);
        if (c.scale == 10) {
            plat::BitmapData expected(16384, 100, true, 0x00FFFFFF);
            plat::Matrix m;
            m.scale(10, 10);
            expected.draw(*drawn, m, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, true);
            EXPECT_EQ(bitmap->bitmapData()->encodePng(), expected.encodePng());
        }
    }
}

// The positioning pass counts what it makes, at the window's scale, against the layout's
// budget: a canvas that would pass it raises before it is made, and the object keeps what it
// showed. posStagePixels gives the same count and changes nothing, past the budget too.
TEST_F(TemplatePosition, APassAndItsMeasureShareTheBudget) {
    // Transparent: nothing to draw, so the canvases cost no time.
    auto bitmap =
        std::make_shared<plat::Bitmap>(std::make_shared<plat::BitmapData>(1200, 800, true, 0));
    bitmap->setName(u"i");
    container.addChild(bitmap);
    auto field = std::make_shared<plat::TextField>();
    field->setName(u"t");
    container.addChild(field);
    auto button = std::make_shared<plat::Button>(u"OK");
    button->setName(u"b");
    container.addChild(button);
    auto bar = std::make_shared<plat::HScrollBar>(0.0, 0.0, 1.0);
    bar->setName(u"h");
    container.addChild(bar);
    testsupport::Library()
        .text("data/fit.xml", R"(<r><img name="i" width="1200" height="800" x="5"/>
              <text name="t" width="100" height="20"/><button name="b"/><sprite name="none"/>
              <Hscrollbar name="h" width="100" height="10"/></r>)")
        .install();
    auto measure = [&](double scale) {
        return TEMPLATE::posStagePixels(&container, u"fit", std::nullopt, 1200, 800, scale);
    };
    auto pass = [&](double scale) {
        return errorOf(
            [&] { TEMPLATE::posStage(&container, u"fit", std::nullopt, 1200, 800, 0, 0, scale); });
    };
    // 8400 x 5600 + 700 x 140 + 58 x 34 (a button's own estimate, not scaled) + 700 x 70.
    const auto before = bitmap->bitmapData();
    EXPECT_EQ(measure(7), 8400 * 5600 + 700 * 140 + 58 * 34 + 700 * 70);
    EXPECT_EQ(bitmap->bitmapData(), before);
    EXPECT_EQ(bitmap->x(), 0);
    EXPECT_EQ(field->width(), 100);
    EXPECT_EQ(button->width(), plat::Button(u"OK").width());

    EXPECT_EQ(pass(7), "(no error)");
    const auto at7 = bitmap->bitmapData();
    EXPECT_EQ(at7->width(), 8400);
    EXPECT_EQ(bitmap->x(), 35);
    EXPECT_EQ(field->width(), 700);

    EXPECT_EQ(measure(7.3), 8760 * 5840 + 730 * 146 + 58 * 34 + 730 * 73);
    EXPECT_GT(measure(7.3), TEMPLATE::maxLayoutPixels);
    const std::string e = pass(7.3);
    EXPECT_NE(e.find("img \"i\" in data/fit.xml"), std::string::npos) << e;
    EXPECT_NE(e.find("50331648 pixels"), std::string::npos) << e;
    EXPECT_EQ(bitmap->bitmapData(), at7);
}

// Objects are found by name as getChildByName finds them, the first of a name, also among
// thousands of children of distinct names.
TEST_F(TemplatePosition, ObjectsAreFoundByNameAmongMany) {
    std::string xml = "<r>";
    for (int i = 0; i < 3000; ++i) {
        auto s = std::make_shared<Sprite>();
        s->setName(plat::fromUtf8("s" + std::to_string(i)));
        container.addChild(s);
        xml += "<sprite name=\"s" + std::to_string(i) + "\" x=\"" + std::to_string(i) + "\"/>";
    }
    auto twin = std::make_shared<Sprite>();
    twin->setName(u"s7");
    container.addChild(twin);
    place(xml + "</r>");
    for (int i : {0, 7, 1500, 2999}) EXPECT_EQ(at(plat::fromUtf8("s" + std::to_string(i))).x(), i);
    EXPECT_EQ(twin->x(), 0) << "only the first of a name is placed";
}
