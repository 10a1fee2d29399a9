// Orientation and scale, and a layout that lacks parts.
#include <gtest/gtest.h>

#include "support/TEMPLATE.h"
#include "tests/screen/ScreenFixture.h"

using namespace screen_test;
using plat::String;

TEST_F(ScreenTest, ResizeWorkedValues) {
    struct Case {
        int w, h;
        bool portrait;
        double scale, x, y;
        Main::FontMetrics font;  // space, wp, line_space, size
        int logFont;
    };
    const Case cases[] = {
        {1200, 800, false, 1.0, 0, 0, {15, 5, 15, 24}, 22},
        {1920, 1080, false, 1.35, 150, 0, {20, 6, 20, 32}, 29},
        {1366, 768, false, 0.96, 107, 0, {14, 4, 14, 23}, 21},
        {720, 1280, true, 1.2, 0, 160, {18, 6, 18, 28}, 19},
        {800, 800, false, 1.0, -200, 0, {15, 5, 15, 24}, 22},
        {801, 800, false, 1.0, -199.5, 0, {15, 5, 15, 24}, 22},
        {700, 800, true, 700.0 / 600, 0, (800 - 800 * (700.0 / 600)) * 0.5, {17, 5, 17, 28}, 18},
        // Tiny windows follow the same formula on their real size.
        {30, 50, true, 0.05, 0, 5, {0, 0, 0, 1}, 0},
        {50, 30, false, 30.0 / 800, (50 - 1200 * (30.0 / 800)) * 0.5, 0, {0, 0, 0, 0}, 0},
        {1, 1, false, 1.0 / 800, -0.25, 0, {0, 0, 0, 0}, 0},
        {0, 0, false, 0, 0, 0, {0, 0, 0, 0}, 0},
    };
    boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        stage->setSize(c.w, c.h);                  // dispatches "resize"
        for (int round = 0; round < 2; ++round) {  // a second resize changes nothing
            EXPECT_DOUBLE_EQ(game->screen_scale, c.scale);
            EXPECT_DOUBLE_EQ(game->stageSp->x(), c.x);
            EXPECT_DOUBLE_EQ(game->stageSp->y(), c.y);
            EXPECT_EQ(game->stageSp->scaleX(), 1.0);
            EXPECT_EQ(game->use_font.space, c.font.space);
            EXPECT_EQ(game->use_font.wp, c.font.wp);
            EXPECT_EQ(game->use_font.line_space, c.font.line_space);
            EXPECT_EQ(game->use_font.size, c.font.size);
            EXPECT_EQ(game->use_log_font_size, c.logFont);
            EXPECT_EQ(game->use_stage.width, c.portrait ? 600 : 1200);
            EXPECT_EQ(game->use_stage.height, 800);
            EXPECT_EQ(game->use_max.x, c.portrait ? 14 : 25);
            EXPECT_EQ(game->use_max.y, c.portrait ? 10 : 5);
            EXPECT_EQ(game->use_log_max, c.portrait ? 8 : 5);
            EXPECT_EQ(game->myNovel.logs.log_max, c.portrait ? 8 : 5);
            EXPECT_EQ(game->log_hp, c.portrait ? 93.75 : 150.0);
            EXPECT_EQ(game->myNovel.max_x, c.portrait ? 14 : 25);
            EXPECT_EQ(game->myNovel.max_y, c.portrait ? 10 : 5);
            EXPECT_EQ(game->myKazari.stage_width, c.portrait ? 600 : 1200);
            EXPECT_EQ(game->myKazari.start_width, c.portrait ? 600 : 1200);
            game->resize();
        }
    }
}

TEST_F(ScreenTest, ATinyWindowDoesNotCollapseTheLayout) {
    files["data/event/opn.dat"] = "abc\r\rdef";
    boot();
    for (auto [w, h] : {std::pair{1, 1}, {1200, 800}, {2, 600}, {1200, 800}, {0, 0}, {720, 1280}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EXPECT_NO_THROW(stage->setSize(w, h));
    }
    EXPECT_DOUBLE_EQ(game->screen_scale, 1.2);
    EXPECT_EQ(game->image_eventText->bitmapData()->width(), 672);  // 560 x 1.2
    stage->setSize(1, 1);
    EXPECT_DOUBLE_EQ(game->screen_scale, 1.0 / 800);
    EXPECT_EQ(game->image->bitmapData()->width(), 1) << "a picture keeps one pixel";
    EXPECT_EQ(game->image_eventText->bitmapData()->height(), 1);
    // The game goes on at that size: text drawn at a font size of 0, the backlog opened.
    for (int i = 0; i < 40; ++i) tickAt(1000.0 + i * 0.02);
    EXPECT_NO_THROW(clickBox());
    EXPECT_NO_THROW(game->logShow());
    game->logHide();
    stage->setSize(1200, 800);
    EXPECT_EQ(game->image_eventText->bitmapData()->width(), 1100);
    EXPECT_EQ(game->image->bitmapData()->width(), 1200);
}

// A window too large for what a layout may take: the screen is drawn at the largest scale the
// budget holds, about, and enlarged to the window, placed and centred as at the window's own
// scale; the grid's and the backlog's metrics follow the scale it is drawn at. Once the window
// is back within the budget the rules for scale hold exactly again.
TEST_F(ScreenTest, AWindowTooLargeForTheLayoutIsDrawnSmallerAndEnlarged) {
    boot();
    for (auto [w, h] : {std::pair{7200, 4800}, {4800, 7200}, {16384, 16384}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        stage->setSize(w, h);
        const bool portrait = w < h;
        const String layout = portrait ? u"stage_tate" : u"stage_yoko";
        const double windowScale = portrait ? w / 600.0 : h / 800.0;
        const double s = game->screen_scale;
        auto pixels = [&](double scale) {
            return velmo::etc::TEMPLATE::posStagePixels(game->stageSp.get(), layout, String(),
                                                        game->use_stage.width, 800, scale);
        };
        EXPECT_LE(pixels(s), velmo::etc::TEMPLATE::maxLayoutPixels);
        EXPECT_GT(pixels(s * 1.01), velmo::etc::TEMPLATE::maxLayoutPixels);
        EXPECT_DOUBLE_EQ(game->stageSp->scaleX() * s, windowScale);
        EXPECT_DOUBLE_EQ(game->stageSp->scaleY() * s, windowScale);
        EXPECT_DOUBLE_EQ(game->stageSp->x(), (w - game->use_stage.width * windowScale) * 0.5);
        EXPECT_DOUBLE_EQ(game->stageSp->y(), (h - 800 * windowScale) * 0.5);
        EXPECT_EQ(game->image->bitmapData()->width(), int(game->use_stage.width * s));
        EXPECT_EQ(game->use_font.size, int(24 * s));
        EXPECT_EQ(game->use_log_font_size, int((portrait ? 16 : 22) * s));
        // On screen the background spans the layout's width at the window's scale.
        const plat::Rectangle back = game->stage_back->getBounds(stage.get());
        EXPECT_NEAR(back.width, game->use_stage.width * windowScale, windowScale / s);
        // And the text box takes the clicks where it shows.
        const double boxX = portrait ? 20 + 280 : 50 + 550, boxY = portrait ? 380 + 200 : 500 + 140;
        plat::DisplayObject* hit = stage->objectUnderPoint(game->stageSp->x() + boxX * windowScale,
                                                           game->stageSp->y() + boxY * windowScale);
        EXPECT_EQ(hit, game->event_box.get());
    }
    stage->setSize(1920, 1080);
    EXPECT_DOUBLE_EQ(game->screen_scale, 1.35);
    EXPECT_EQ(game->stageSp->scaleX(), 1.0);
    EXPECT_EQ(game->stageSp->scaleY(), 1.0);
    EXPECT_EQ(game->image_eventText->bitmapData()->width(), 1485);
}

TEST_F(ScreenTest, EachOrientationPositionsItsOwnLayout) {
    boot(600, 800);
    EXPECT_EQ(game->event_box->x(), 20);
    EXPECT_EQ(game->event_box->y(), 380);
    EXPECT_EQ(game->image_eventText->bitmapData()->width(), 560);
    stage->setSize(1200, 800);
    EXPECT_EQ(game->event_box->x(), 50);
    EXPECT_EQ(game->event_box->y(), 500);
    EXPECT_EQ(game->image_eventText->bitmapData()->width(), 1100);
    stage->setSize(1920, 1080);
    EXPECT_DOUBLE_EQ(game->event_box->x(), 50 * 1.35);
    EXPECT_EQ(game->image_eventText->bitmapData()->width(), 1485);
}

TEST_F(ScreenTest, PortraitWrapsAtFourteen) {
    files["data/event/opn.dat"] = "abcdefghijklmnopqrstuvwxyz";
    boot(600, 800);
    game->myNovel.show_allBlock();
    EXPECT_EQ(game->allStr[13][0].str, u"n");
    EXPECT_EQ(game->allStr[0][1].str, u"o");
    // Drawn at the portrait metrics: cell (0, 0) at x 39 at scale 1.
    game->draw();
    EXPECT_TRUE(hasInk(*game->image_eventText->bitmapData(), 39, 0, 68, 29));
    EXPECT_FALSE(hasInk(*game->image_eventText->bitmapData(), 0, 0, 39, 400));
}

TEST_F(ScreenTest, GridCellsFollowTheScaledMetrics) {
    files["data/event/opn.dat"] = "漢";
    boot(1920, 1080);
    // size 32, space 20: cell (0, 0) begins at x 52, 38 wide.
    game->myNovel.show();
    game->draw();
    auto canvas = game->image_eventText->bitmapData();
    EXPECT_FALSE(hasInk(*canvas, 0, 0, 52, 300));
    EXPECT_TRUE(hasInk(*canvas, 52, 0, 90, 38));
}

// Every part missing, or of the wrong kind: the screen still runs, and skips what it lacks.
TEST_F(ScreenTest, MissingAndWrongKindPartsAreSkipped) {
    files["data/stage_yoko.xml"] = R"(<layout>
  <sprite name="stage_back"/>
  <img name="event_box" width="10" height="10"/>
  <sprite name="setting_box"><img name="setting_detail"/></sprite>
  <img name="log_box"/>
  <sprite name="button0"/>
</layout>)";
    files["data/stage_tate.xml"] = "<layout/>";
    files["data/img/red.png"] = png(10, 10, 0xFFFF0000);
    files["data/event/opn.dat"] = ">img>red.png\r>img_back>red.png\r>ending\rtext";
    boot();
    EXPECT_EQ(game->stage_back, nullptr);
    EXPECT_EQ(game->event_box, nullptr);
    EXPECT_EQ(game->image_eventText, nullptr);
    EXPECT_EQ(game->setting_detail, nullptr);
    EXPECT_EQ(game->button_log, nullptr);
    EXPECT_EQ(game->log_box, nullptr);
    EXPECT_NE(game->setting_box, nullptr);
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    for (int i = 0; i < 50; ++i) tickAt(1000.0 + i * 0.01);
    plat::MouseEvent up(plat::MouseEvent::MOUSE_UP);
    for (int i = 0; i < 10 && game->stageF == STAGE_FLAG::event; ++i) game->onClick(up);
    EXPECT_EQ(game->stageF, STAGE_FLAG::button);
    game->logShow();
    game->logHide();
    mouse(*game->setting_box, plat::MouseEvent::MOUSE_OVER);
    mouse(*game->setting_box, plat::MouseEvent::MOUSE_OUT);
    stage->setSize(600, 800);
    stage->setSize(1920, 1080);
    game->start();
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
}

TEST_F(ScreenTest, ABrokenLayoutRaisesTheParsersError) {
    files["data/stage_yoko.xml"] = "<layout><img name=\"x\"</layout>";
    writeLibrary();
    stage = std::make_shared<plat::Stage>(1200, 800);
    try {
        DocumentClass::create(stage);
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("stage_yoko"), std::string::npos) << text;
        EXPECT_EQ(text.find("not found"), std::string::npos) << text;
    }
}

// Any word but "yoko" takes the portrait sizes, and the layout named after that word.
TEST_F(ScreenTest, ResizeGameWithAnotherWordTakesPortraitSizesAndItsOwnLayout) {
    files["data/stage_odd.xml"] = R"(<layout><sprite name="event_box" x="7" y="9"/></layout>)";
    boot(1920, 1080);
    game->resize_game(u"odd");
    EXPECT_EQ(game->event_box->x(), 7 * 1.35);
    EXPECT_EQ(game->event_box->y(), 9 * 1.35);
    EXPECT_EQ(game->use_stage.width, 600);
    EXPECT_EQ(game->use_stage.height, 800);
    EXPECT_EQ(game->use_max.x, 14);
    EXPECT_EQ(game->use_max.y, 10);
    EXPECT_EQ(game->use_log_max, 8);
    EXPECT_EQ(game->use_log_font_size, 21);  // floor(16 x 1.35)
    EXPECT_EQ(game->log_hp, 93.75);
    EXPECT_EQ(game->myNovel.max_x, 14);
    EXPECT_EQ(game->myKazari.start_width, 600);
}

// Switching orientation in the middle of a page: the line being revealed keeps its width,
// the next lines take the new grid, and every character lands inside the 25 x 10 grid.
TEST_F(ScreenTest, AnOrientationSwitchMidPageKeepsTheCursorInTheGrid) {
    auto lines = [](const std::string& line, int n) {
        std::string page;
        for (int i = 0; i < n; ++i) page += (i ? "\r" : "") + line;
        return page;
    };
    files["data/event/opn.dat"] = lines("abcdefghijklmn", 12);                // 14 wide
    files["data/event/b.dat"] = lines("abcdefghijklmnopqrstuvwxyz0123", 12);  // 30 wide
    boot(600, 800);                                                           // portrait: 14 x 10
    std::vector<std::pair<int, int>> cells;
    auto reveal = [&](int n) {
        for (int i = 0; i < n && game->myNovel.runFlag; ++i) {
            game->myNovel.show();
            ASSERT_FALSE(game->strPoss.empty());
            const Main::Position p = game->strPoss.back();
            ASSERT_TRUE(p.x >= 0 && p.x < Main::str_max.x && p.y >= 0 && p.y < Main::str_max.y)
                << p.x << "," << p.y;
            cells.emplace_back(p.x, p.y);
        }
    };
    reveal(14 * 3 + 3);  // into row 3
    EXPECT_EQ(cells.back(), std::make_pair(2, 3));
    stage->setSize(1200, 800);  // to landscape: 25 x 5
    reveal(100000);
    // Row 3 ends at its 14 columns; row 4 is the fifth line loaded, the last that fits now.
    EXPECT_EQ(cells.back(), std::make_pair(13, 4));
    EXPECT_FALSE(game->myNovel.runFlag);

    game->startNovel(u"b");  // landscape: rows of 25, then the 5 left over
    cells.clear();
    reveal(20);
    stage->setSize(600, 800);  // back to portrait in the middle of a 25-wide row
    reveal(100000);
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(24, 0)), cells.end())
        << "the row in progress keeps its 25 columns";
    int widest = 0;
    for (const auto& [x, y] : cells)
        if (y > 0) widest = std::max(widest, x);
    EXPECT_EQ(widest, 13) << "the lines after it wrap at 14";
    // Rows: 25, 5, then 14, 14, 2 per line, up to the tenth row.
    EXPECT_EQ(cells.back(), std::make_pair(13, 9));
}
