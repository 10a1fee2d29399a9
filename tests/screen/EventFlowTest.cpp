// Clicks, choices, tags and pictures.
#include <gtest/gtest.h>

#include "tests/screen/ScreenFixture.h"

using namespace screen_test;
using plat::String;

namespace {

class EventFlowTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        files["data/event/0_0.dat"] = "zero first";
        files["data/event/0_1.dat"] = "zero second";
        files["data/event/1_0.dat"] = "one first";
    }

    // Reveals the running page to its end and goes past it: the click that ends the event.
    void finishEvent() {
        while (game->stageF == STAGE_FLAG::event && !game->myNovel.finFlag) clickBox();
        if (game->myNovel.runFlag) clickBox();
        clickBox();
    }

    void choose(const char16_t* name) { mouse(*button(name), plat::MouseEvent::MOUSE_UP); }
};

}  // namespace

TEST_F(EventFlowTest, ThreeClicksOnATwoPageEvent) {
    boot();
    tickAt(1000.0);
    ASSERT_TRUE(game->myNovel.runFlag);
    // 1: the rest of the first page at once.
    clickBox();
    EXPECT_FALSE(game->myNovel.runFlag);
    EXPECT_EQ(game->pos.x, 10);  // "first page"
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    // 2: the grid is cleared and the second page begins, and goes into the backlog.
    clickBox();
    EXPECT_TRUE(game->myNovel.runFlag);
    EXPECT_EQ(game->pos.x, 0);
    EXPECT_EQ(game->allStr[0][0].str, u"");
    EXPECT_EQ(backlog(), (std::vector<String>{u"first page", u"second page"}));
    // Revealing it one step at a time to its end.
    for (int i = 1; game->myNovel.runFlag && i < 100; ++i) tickAt(1000.0 + i * 0.02);
    EXPECT_TRUE(game->myNovel.finFlag);
    EXPECT_EQ(game->allStr[10][0].str, u"e");
    // 3: the event ends and the choices appear, each with its listener.
    clickBox();
    EXPECT_EQ(game->stageF, STAGE_FLAG::button);
    EXPECT_FALSE(game->event_box->hasEventListener(plat::MouseEvent::MOUSE_UP));
    for (auto name : {u"button0", u"button1"}) EXPECT_TRUE(button(name)->visible());
    // A click on the text box now does nothing.
    clickBox();
    EXPECT_EQ(game->stageF, STAGE_FLAG::button);
    EXPECT_EQ(game->allStr[10][0].str, u"e");
}

TEST_F(EventFlowTest, ChoicesCountTheirTakesApart) {
    boot();
    finishEvent();
    ASSERT_EQ(game->stageF, STAGE_FLAG::button);
    choose(u"button0");
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_EQ(game->status.get(u"count0"), 1);
    // The choice entry comes before the new event's first page.
    auto log = backlog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], u"choice : Left");
    EXPECT_EQ(log.back(), u"zero first");
    // While an event runs the buttons are hidden and deaf.
    for (auto name : {u"button0", u"button1"}) EXPECT_FALSE(button(name)->visible());
    const auto entries = backlog().size();
    choose(u"button1");
    EXPECT_EQ(backlog().size(), entries);
    EXPECT_EQ(game->status.get(u"count1"), 0);

    finishEvent();
    choose(u"button1");
    EXPECT_EQ(backlog().back(), u"one first");
    EXPECT_EQ(backlog()[backlog().size() - 2], u"choice : Right");
    finishEvent();
    choose(u"button0");
    EXPECT_EQ(backlog().back(), u"zero second");
    EXPECT_EQ(game->status.get(u"count0"), 2);
    EXPECT_EQ(game->status.get(u"count1"), 1);

    // An event without a script plays as one empty page: 0_2 does not exist.
    finishEvent();
    choose(u"button0");
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_EQ(backlog().back(), u"");
    tickAt(2000.0);
    EXPECT_EQ(game->strPoss.size(), 1u);
    EXPECT_EQ(game->allStr[0][0].str, u"");
    EXPECT_TRUE(game->myNovel.finFlag);
    clickBox();
    EXPECT_EQ(game->stageF, STAGE_FLAG::button);
}

TEST_F(EventFlowTest, AnArmedReturnRestartsTheOpeningWithCountsAndBacklogReset) {
    files["data/event/0_0.dat"] = "going home\r>fin";
    boot();
    finishEvent();
    choose(u"button0");
    ASSERT_EQ(game->status.get(u"count0"), 1);
    // The ">fin" line ends the page: armed, but nothing happens before the event stops.
    game->myNovel.show_allBlock();
    EXPECT_TRUE(static_cast<bool>(game->finFunc));
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    clickBox();
    // Back at the opening: counters at 0, backlog holding only the opening's first page.
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_FALSE(static_cast<bool>(game->finFunc));
    EXPECT_EQ(game->status.get(u"count0"), 0);
    EXPECT_EQ(backlog(), std::vector<String>{u"first page"});
    // The click that restarted the opening did not also reveal its first page.
    EXPECT_TRUE(game->myNovel.runFlag);
    EXPECT_TRUE(game->strPoss.empty());
    EXPECT_TRUE(game->event_box->hasEventListener(plat::MouseEvent::MOUSE_UP));
    finishEvent();
    choose(u"button0");
    EXPECT_EQ(backlog().back(), u"going home\r>fin");
}

TEST_F(EventFlowTest, FinAtTheOpeningIsArmedAtStartButNotAfterAReturn) {
    files["data/event/opn.dat"] = ">fin\rhello";
    boot();
    EXPECT_TRUE(static_cast<bool>(game->finFunc));
    finishEvent();
    // The return ran; the ">fin" read while it restarted the opening is disarmed.
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_FALSE(static_cast<bool>(game->finFunc));
    finishEvent();
    EXPECT_EQ(game->stageF, STAGE_FLAG::button);
}

TEST_F(EventFlowTest, EndingAppendsTheEndScript) {
    files["data/event/opn.dat"] = ">ending\rstory";
    files["data/event/end.dat"] = "the end\r>fin";
    boot();
    clickBox();  // "story" at once
    EXPECT_FALSE(game->myNovel.finFlag);
    clickBox();  // the ending's page follows in the same event
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_EQ(backlog(), (std::vector<String>{u"story", u"the end\r>fin"}));
    finishEvent();  // its ">fin" makes the click after the last page restart the opening
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_EQ(backlog(), std::vector<String>{u"story"});
}

// Each ">ending" appends the ending again, up to what an event may hold: then one line on
// stderr names the event's script and the ending, the further ">ending" lines are left out
// unread, and the event plays what it holds. The next event may append it again.
TEST_F(EventFlowTest, AnEndingThatWouldOverfillTheEventIsLeftOutAndNamedOnce) {
    // A third of what an event may hold, less a little: the opening takes two copies.
    const size_t third = velmo::game::NovelBorn::maxEventUnits / 3 - 10;
    std::string ending = "the end\r\r" + std::string(third - 9, 'x');
    std::string opening;
    for (int i = 0; i < 200; ++i) opening += ">ending\r";
    files["data/event/opn.dat"] = opening + "story";
    files["data/event/end.dat"] = ending;
    files["data/event/0_0.dat"] = ">ending\rzero";
    ::testing::internal::CaptureStderr();
    boot();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "data/event/opn.dat: \">ending\" left out: with data/event/end.dat once more the "
              "event would hold more than 8388608 characters\n");
    EXPECT_LE(game->myNovel.eventUnits(), velmo::game::NovelBorn::maxEventUnits);
    EXPECT_EQ(game->myNovel.allBlocks.size(), 5u) << "the opening and two endings of two pages";
    clickBox();  // "story" at once
    clickBox();
    EXPECT_EQ(backlog().back(), u"the end");
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);

    // The next event counts afresh.
    game->startNovel(u"0_0");
    EXPECT_EQ(game->myNovel.allBlocks.size(), 3u);
}

TEST_F(EventFlowTest, UnlistedTagsDoNothing) {
    files["data/event/opn.dat"] = ">next>0_0\r>text_box>false";
    boot();
    // Not in the tag list: shown as text.
    game->myNovel.show_allBlock();
    EXPECT_EQ(game->allStr[0][0].str, u">");
    EXPECT_EQ(game->allStr[0][1].str, u">");
    // Called directly, the handler ignores them too.
    const auto pages = game->myNovel.allBlocks.size();
    game->tagNovel(u">next>", u"0_0");
    game->tagNovel(u">text_box>", u"false");
    game->tagNovel(u">IMG>", u"a");
    EXPECT_EQ(game->myNovel.allBlocks.size(), pages);
    EXPECT_TRUE(game->image_eventText_back->visible());
}

TEST_F(EventFlowTest, PictureNamesAndTheirLayers) {
    files["data/img/a.jpg"] = png(10, 10, 0xFFFF0000);
    files["data/img/a.png"] = png(10, 10, 0xFF00FF00);
    files["data/img/a.png.old"] = png(10, 10, 0xFF0000FF);
    files["data/img/a.jpeg.jpg"] = png(10, 10, 0xFFFFFF00);
    boot();
    struct Case {
        const char16_t* name;
        uint32_t colour;
    };
    const Case cases[] = {{u"a", 0xFFFF0000},
                          {u"a.png", 0xFF00FF00},
                          {u"a.png.old", 0xFF0000FF},
                          {u"a.jpeg", 0xFFFFFF00}};
    for (const Case& c : cases) {
        game->drawImage(game->image, String(c.name));
        EXPECT_EQ(game->image->bitmapData()->getPixel32(600, 400), c.colour)
            << plat::toUtf8(c.name);
    }
    for (const char16_t* clear : {u"", u"none"}) {
        game->drawImage(game->image, String(u"a"));
        game->drawImage(game->image, String(clear));
        EXPECT_FALSE(hasInk(*game->image->bitmapData(), 0, 0, 1200, 800)) << plat::toUtf8(clear);
    }
    game->drawImage(game->image, String(u"a"));
    game->drawImage(game->image, std::nullopt);
    EXPECT_FALSE(hasInk(*game->image->bitmapData(), 0, 0, 1200, 800));

    // A picture the library lacks leaves the layer as it is.
    game->drawImage(game->image2, String(u"a"));
    game->drawImage(game->image2, String(u"missing"));
    EXPECT_EQ(game->image2->bitmapData()->getPixel32(600, 400), 0xFFFF0000u);
}

TEST_F(EventFlowTest, PicturesScaleToTheLayerWidthOrFillIt) {
    files["data/img/wide.png"] = png(600, 100, 0xFF00FF00);  // half the layer's width
    boot();
    game->drawImage(game->image, String(u"wide.png"));
    auto layer = game->image->bitmapData();
    EXPECT_EQ(layer->getPixel32(1190, 190), 0xFF00FF00u);  // twice as wide and twice as high
    EXPECT_EQ(layer->getPixel32(600, 210) >> 24, 0u);
    // Drawn over: a smaller picture leaves the earlier one where it does not reach.
    game->drawImage(game->stage_back, String(u"wide.png"), true);
    auto back = game->stage_back->bitmapData();
    EXPECT_EQ(back->getPixel32(1, 1), 0xFF00FF00u);
    EXPECT_EQ(back->getPixel32(1198, 798), 0xFF00FF00u);
}

TEST_F(EventFlowTest, TagsDrawIntoTheirLayersAndStartClearsThem) {
    // Pictures far wider than the 1200 x 800 layers: scaled to the layer's width they end
    // a fifth of the way down; stretched to fill, they reach the bottom corner.
    files["data/img/red.png"] = png(100, 20, 0xFFFF0000);
    files["data/img/green.png"] = png(100, 20, 0xFF00FF00);
    files["data/event/opn.dat"] = ">img>red.png\r>img2>green.png\r>img_back>red.png\rtext";
    boot();
    struct Case {
        const char* tag;
        std::shared_ptr<plat::Bitmap> layer;
        uint32_t colour;
        bool fills;
    };
    const Case cases[] = {{">img>", game->image, 0xFFFF0000u, false},
                          {">img2>", game->image2, 0xFF00FF00u, false},
                          {">img_back>", game->stage_back, 0xFFFF0000u, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto layer = c.layer->bitmapData();
        EXPECT_EQ(layer->getPixel32(1199, 0), c.colour);
        EXPECT_EQ(layer->getPixel32(600, 230), c.colour);  // 240 high when it keeps its shape
        for (auto [x, y] : {std::pair{600, 250}, std::pair{1199, 799}}) {
            if (c.fills) {
                EXPECT_EQ(layer->getPixel32(x, y), c.colour) << x << "," << y;
            } else {
                EXPECT_EQ(layer->getPixel32(x, y) >> 24, 0u) << x << "," << y;
            }
        }
    }
    // drawClearAll leaves the decoration layer and the text-box background alone.
    game->stage_kazari->bitmapData()->setPixel32(3, 3, 0xFF123456);
    game->drawClearAll();
    EXPECT_FALSE(hasInk(*game->image->bitmapData(), 0, 0, 1200, 800));
    EXPECT_FALSE(hasInk(*game->image2->bitmapData(), 0, 0, 1200, 800));
    EXPECT_FALSE(hasInk(*game->stage_back->bitmapData(), 0, 0, 1200, 800));
    EXPECT_EQ(game->stage_kazari->bitmapData()->getPixel32(3, 3), 0xFF123456u);
    EXPECT_TRUE(hasInk(*game->image_eventText_back->bitmapData(), 0, 0, 10, 10));
}

TEST_F(EventFlowTest, PointerClicksReachTheTextBoxAndTheButtons) {
    boot();
    tickAt(1000.0);
    ASSERT_TRUE(game->myNovel.runFlag);
    auto clickAt = [this](double x, double y) {
        stage->pointerDown(x, y);
        stage->pointerUp(x, y);
    };
    // Above the text box (at (50, 500) in the landscape test layout): nothing happens.
    clickAt(300, 400);
    EXPECT_TRUE(game->myNovel.runFlag);
    // Every step of the two-page opening through the pointer alone.
    clickAt(300, 600);  // the rest of the first page
    EXPECT_FALSE(game->myNovel.runFlag);
    EXPECT_EQ(game->pos.x, 10);
    clickAt(300, 600);  // the second page begins
    EXPECT_TRUE(game->myNovel.runFlag);
    EXPECT_EQ(backlog().back(), u"second page");
    clickAt(1100, 770);  // the far corner of the box
    EXPECT_TRUE(game->myNovel.finFlag);
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    clickAt(300, 600);  // past the last page: the choices
    ASSERT_EQ(game->stageF, STAGE_FLAG::button);
    // Now the box is deaf and the choice button answers.
    clickAt(300, 600);
    EXPECT_EQ(game->stageF, STAGE_FLAG::button);
    auto right = button(u"button1");
    clickAt(right->x() + 5, right->y() + 5);
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_EQ(backlog().back(), u"one first");
    EXPECT_EQ(game->status.get(u"count1"), 1);
}
