// Construction, the timer loop and the character grid.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/screen/ScreenFixture.h"

using namespace screen_test;
using plat::String;

TEST_F(ScreenTest, CreateJoinsTheContainerAndStartsTheOpening) {
    boot();
    EXPECT_EQ(game->parent(), stage.get());
    EXPECT_EQ(game->numChildren(), 1);
    EXPECT_EQ(game->getChildAt(0), game->stageSp);
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_FALSE(game->log_box->visible());
    EXPECT_TRUE(game->stage_kazari->visible());
    ASSERT_NE(game->bmpKazari, nullptr);
    EXPECT_EQ(game->bmpKazari->width(), 4);
    ASSERT_NE(game->timer, nullptr);
    EXPECT_TRUE(game->timer->running());
    EXPECT_EQ(game->timer->delay(), 1.0);
    EXPECT_EQ(game->timer->repeatCount(), 0);
    // The grid: 25 columns of 10 empty cells, the sizes of the first resize, speed 1.
    ASSERT_EQ(game->allStr.size(), 25u);
    for (const auto& column : game->allStr) ASSERT_EQ(column.size(), 10u);
    EXPECT_EQ(game->use_max.x, 25);
    EXPECT_EQ(game->use_max.y, 5);
    EXPECT_DOUBLE_EQ(game->myNovel.getTextSpeed(), 0.01);
    EXPECT_EQ(game->status.get(u"count0"), 0);
    EXPECT_EQ(game->status.get(u"count1"), 0);
    // The opening's first page is in the backlog; nothing is revealed before the first tick.
    EXPECT_EQ(backlog(), std::vector<String>{u"first page"});
    EXPECT_TRUE(game->strPoss.empty());
    // The text-box background is drawn stretched over its whole bitmap.
    auto back = game->image_eventText_back->bitmapData();
    EXPECT_EQ(back->getPixel32(0, 0) >> 24, 0x80u);
    EXPECT_EQ(back->getPixel32(back->width() - 1, back->height() - 1) >> 24, 0x80u);
    // The settings picture is cleared.
    auto settingImage = std::dynamic_pointer_cast<plat::Bitmap>(
        game->setting_box->getChildByName(u"setting_image"));
    EXPECT_FALSE(hasInk(*settingImage->bitmapData(), 0, 0, 200, 200));
}

TEST_F(ScreenTest, TimerLoopStepsOnlyWhenTheirIntervalHasPassed) {
    boot();
    auto marker = [&] { game->stage_kazari->bitmapData()->setPixel32(1199, 799, 0xFF00FF00); };

    // The first tick runs both steps: both stored times start at 0.
    tickAt(1000.0);
    EXPECT_EQ(game->run_time_kazari, 1000.0);
    EXPECT_EQ(game->run_time_event, 1000.0);
    EXPECT_EQ(game->pos.x, 1);
    EXPECT_EQ(game->allStr[0][0].str, u"f");

    // Inside 0.01 s neither step runs: the marker stays, no character is revealed.
    marker();
    tickAt(1000.005);
    EXPECT_EQ(game->stage_kazari->bitmapData()->getPixel32(1199, 799), 0xFF00FF00u);
    EXPECT_EQ(game->pos.x, 1);
    // At the interval both run: the layer is cleared and redrawn.
    tickAt(1000.0 + 0.01);
    EXPECT_EQ(game->stage_kazari->bitmapData()->getPixel32(1199, 799) >> 24, 0u);
    EXPECT_EQ(game->pos.x, 2);

    // A tick late by seconds reveals one character, and the next interval counts from it.
    tickAt(1005.0);
    EXPECT_EQ(game->pos.x, 3);
    tickAt(1005.009);
    EXPECT_EQ(game->pos.x, 3);
    tickAt(1005.0 + 0.01);
    EXPECT_EQ(game->pos.x, 4);

    // A clock set back waits until it reaches the stored time again.
    tickAt(900.0);
    EXPECT_EQ(game->pos.x, 4);
    EXPECT_EQ(game->run_time_event, 1005.0 + 0.01);
}

TEST_F(ScreenTest, TheRealTimerDrivesTheLoop) {
    int64_t ms = 0;
    plat::clock::setMonotonicSource([&] { return ms; });
    boot();
    for (int i = 0; i < 30; ++i) {
        ms += 1;
        now += 0.001;
        plat::timers::runDue();
    }
    // 30 ms at 0.01 s per character: the first tick and then one every ten ticks.
    EXPECT_GE(game->pos.x, 3);
    EXPECT_LE(game->pos.x, 4);
}

TEST_F(ScreenTest, DecorationsFallOnTheirLayer) {
    boot();
    tickAt(1000.0);
    // Twenty drops spawn above the stage and come down over the steps.
    auto layer = game->stage_kazari->bitmapData();
    const auto& drops = game->myKazari.kazari;
    auto onStage = [](const velmo::game::KazariElement& d) {
        return d.pos.x >= 0 && d.pos.y >= 0 && d.pos.x + 4 <= 1200 && d.pos.y + 8 <= 800;
    };
    int visible = 0;
    for (int i = 1; i <= 600 && visible < 3; ++i) {
        tickAt(1000.0 + i * 0.01);
        visible = static_cast<int>(std::count_if(drops.begin(), drops.end(), onStage));
    }
    ASSERT_GE(visible, 3);
    // Each drop's 4 x 8 picture lies where the drop is, and the layer holds nothing else.
    int ink = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x) ink += (layer->getPixel32(x, y) >> 24) != 0;
    int covered = 0;
    for (const auto& d : drops) {
        if (!onStage(d)) continue;
        const int x = static_cast<int>(d.pos.x), y = static_cast<int>(d.pos.y);
        EXPECT_EQ(layer->getPixel32(x, y), 0xFF3060C0u) << d.pos.x << "," << d.pos.y;
        EXPECT_EQ(layer->getPixel32(x + 3, y + 7), 0xFF3060C0u) << d.pos.x << "," << d.pos.y;
        covered += 32;
    }
    // Drops may overlap one another or hang over an edge, never add ink elsewhere.
    EXPECT_LE(ink, static_cast<int>(drops.size()) * 32);
    EXPECT_GE(ink, 32);
    EXPECT_LE(ink, covered + 32 * (static_cast<int>(drops.size()) - visible));
}

TEST_F(ScreenTest, EachCharacterIsDrawnElevenTimesAtRisingOpacity) {
    files["data/event/opn.dat"] = "a";
    boot();
    game->myNovel.show();  // reveals "a" into cell (0, 0) at 0.1
    ASSERT_EQ(game->strPoss.size(), 1u);
    const double expected[] = {0.1,
                               0.2,
                               0.30000000000000004,
                               0.4,
                               0.5,
                               0.6,
                               0.7,
                               0.7999999999999999,
                               0.8999999999999999,
                               0.9999999999999999,
                               1};
    for (double alpha : expected) {
        ASSERT_EQ(game->strPoss.size(), 1u);
        EXPECT_EQ(game->allStr[0][0].alpha, alpha);
        game->draw();
    }
    EXPECT_TRUE(game->strPoss.empty());

    // A page shown whole starts at 1 and is drawn once.
    game->clearNovel();
    game->showNovel_all(u"b", u"b");
    EXPECT_EQ(game->allStr[0][0].alpha, 1.0);
    game->draw();
    EXPECT_TRUE(game->strPoss.empty());
}

TEST_F(ScreenTest, TheDrawnOpacityFollowsTheCell) {
    files["data/event/opn.dat"] = "漢";
    boot();
    game->myNovel.show();
    game->draw();
    auto canvas = game->image_eventText->bitmapData();
    const int faint = maxAlpha(*canvas, 39, 0, 68, 29);
    EXPECT_GT(faint, 0);
    EXPECT_LE(faint, 30);  // about 0.1 of full
    for (int i = 0; i < 10; ++i) game->draw();
    EXPECT_GT(maxAlpha(*canvas, 39, 0, 68, 29), 200);
}

TEST_F(ScreenTest, CellsSitOnePitchInAndUseTheCurrentMetrics) {
    files["data/event/opn.dat"] = "漢字";
    boot();
    auto canvas = game->image_eventText->bitmapData();
    game->myNovel.show();
    game->draw();
    // Cell (0, 0) covers x 39 to 68: nothing left of it, ink inside it.
    EXPECT_FALSE(hasInk(*canvas, 0, 0, 39, 280));
    EXPECT_TRUE(hasInk(*canvas, 39, 0, 68, 29));
    EXPECT_FALSE(hasInk(*canvas, 78, 0, 1100, 280));
    game->myNovel.show();
    game->draw();
    // Cell (1, 0) begins at x 78.
    EXPECT_TRUE(hasInk(*canvas, 78, 0, 107, 29));

    // The rectangle is cleared before each draw: a marker inside it goes, one outside stays.
    canvas = game->image_eventText->bitmapData();
    canvas->setPixel32(40, 1, 0xFFFF0000);
    canvas->setPixel32(70, 1, 0xFFFF0000);
    game->drawString_set(0, 0);
    EXPECT_NE(canvas->getPixel32(40, 1), 0xFFFF0000u);
    EXPECT_EQ(canvas->getPixel32(70, 1), 0xFFFF0000u);
}

TEST_F(ScreenTest, GridWritesLineBreaksAndClears) {
    boot();
    game->addChar(String(u"x"));
    game->addChar(std::nullopt);
    game->brNovel();
    game->addChar(String(u"y"), 0.5);
    EXPECT_EQ(game->allStr[0][0].str, u"x");
    EXPECT_EQ(game->allStr[0][0].alpha, 0.1);
    EXPECT_EQ(game->allStr[1][0].str, u"");
    EXPECT_EQ(game->allStr[0][1].str, u"y");
    EXPECT_EQ(game->allStr[0][1].alpha, 0.5);
    EXPECT_EQ(game->strPoss.size(), 3u);
    EXPECT_EQ(game->pos.x, 1);
    EXPECT_EQ(game->pos.y, 1);

    // A cell outside the active area keeps its content through a clear.
    game->allStr[24][9] = Main::Cell{u"z", 1.0};
    game->image_eventText->bitmapData()->setPixel32(5, 5, 0xFF000000);
    game->clearNovel();
    EXPECT_TRUE(game->strPoss.empty());
    EXPECT_EQ(game->pos.x, 0);
    EXPECT_EQ(game->pos.y, 0);
    EXPECT_EQ(game->allStr[0][0].str, u"");
    EXPECT_EQ(game->allStr[0][0].alpha, 0.0);
    EXPECT_EQ(game->allStr[24][9].str, u"z");
    EXPECT_FALSE(hasInk(*game->image_eventText->bitmapData(), 0, 0, 1100, 280));
}

TEST_F(ScreenTest, RevealAllRaisesFadingCellsAndShowsTheRest) {
    files["data/event/opn.dat"] = "abcdef";
    boot();
    tickAt(1000.0);
    tickAt(1000.0 + 0.01);
    ASSERT_EQ(game->strPoss.size(), 2u);
    game->showNovel_allBlock();
    EXPECT_FALSE(game->myNovel.runFlag);
    EXPECT_EQ(game->strPoss.size(), 6u);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(game->allStr[x][0].alpha, 1.0) << x;
    game->draw();
    EXPECT_TRUE(game->strPoss.empty());
}

TEST_F(ScreenTest, TheFadePausesWhileTheChoicesAreShown) {
    files["data/event/opn.dat"] = "ab";
    boot();
    tickAt(1000.0);
    clickBox();  // shows the rest at once
    clickBox();  // ends the event: the choices
    ASSERT_EQ(game->stageF, STAGE_FLAG::button);
    const auto queued = game->strPoss.size();
    const double alpha = game->allStr[0][0].alpha;
    for (int i = 1; i < 50; ++i) tickAt(1000.0 + i * 0.01);
    EXPECT_EQ(game->strPoss.size(), queued);
    EXPECT_EQ(game->allStr[0][0].alpha, alpha);
}
