// The backlog window, the settings panel and the text-speed slider.
#include <gtest/gtest.h>

#include "platform/ui/HScrollBar.h"
#include "tests/screen/ScreenFixture.h"

using namespace screen_test;
using plat::String;

namespace {

// The helpers all work on the game that ScreenTest boots.
class BacklogTest : public ScreenTest {
  protected:
    void fillBacklog(int entries) {
        // Clearing first numbers the entries from 0 to entries - 1.
        game->myNovel.logs.clear();
        for (int i = 0; i < entries; ++i)
            game->myNovel.logs.push(u"entry " + plat::numberToString(i));
    }
    // The name is passed to logButton, which finds that button in the backlog window; the helper
    // then sends it a click.
    void press(const char16_t* name) { mouse(*logButton(name), plat::MouseEvent::CLICK); }
    // Rows of the landscape window are 150 high; text drawn on the white picture is dark.
    bool rowHasText(int row) {
        auto canvas = game->log_image->bitmapData();
        // Row 2, for example, covers y 300 to 449 across the full width. A pixel counts as text
        // when its lowest byte is below 0x80.
        for (int y = row * 150; y < row * 150 + 150; ++y)
            for (int x = 0; x < canvas->width(); ++x)
                if ((canvas->getPixel32(x, y) & 0xFF) < 0x80) return true;
        return false;
    }
    // The PNG bytes of the canvas let tests compare whole redraws for equality.
    std::string canvasBytes() { return game->log_image->bitmapData()->encodePng(); }
    std::shared_ptr<plat::HScrollBar> slider() {
        // dynamic_pointer_cast gives null when the named child is missing or is not an HScrollBar,
        // which the slider test checks for.
        return std::dynamic_pointer_cast<plat::HScrollBar>(
            game->setting_detail->getChildByName(u"text_speed"));
    }
};

}  // namespace

TEST_F(BacklogTest, OpensOnTheOldestPageAndPagesToTheNewest) {
    boot();
    fillBacklog(12);
    mouse(*game->button_log, plat::MouseEvent::CLICK);
    EXPECT_TRUE(game->log_box->visible());
    EXPECT_EQ(game->myNovel.logs.showC, 0);
    // With 12 entries the oldest page fills all five rows.
    for (int row = 0; row < 5; ++row) EXPECT_TRUE(rowHasText(row)) << row;

    press(u"button_start");
    // Pages hold five entries (0, 5, 10), so the newest page of 12 entries starts at 10.
    EXPECT_EQ(game->myNovel.logs.showC, 10);
    // Entries 10 and 11 in rows 0 and 1; the rows below show the picture alone.
    EXPECT_TRUE(rowHasText(0));
    EXPECT_TRUE(rowHasText(1));
    for (int row = 2; row < 5; ++row) EXPECT_FALSE(rowHasText(row)) << row;

    // Next on the newest page and prev on the oldest redraw the same page.
    const auto newest = canvasBytes();
    press(u"button_next");
    EXPECT_EQ(game->myNovel.logs.showC, 10);
    EXPECT_EQ(canvasBytes(), newest);
    press(u"button_prev");
    // Two presses step back from 10 through 5 to 0.
    press(u"button_prev");
    EXPECT_EQ(game->myNovel.logs.showC, 0);
    const auto oldest = canvasBytes();
    press(u"button_prev");
    EXPECT_EQ(canvasBytes(), oldest);
    press(u"button_next");
    EXPECT_EQ(game->myNovel.logs.showC, 5);
}

TEST_F(BacklogTest, AnEmptyEntryLeavesItsRowEmpty) {
    boot();
    game->myNovel.logs.clear();
    game->myNovel.logs.push(u"above");
    // The empty entry still takes up row 1, which pushes "below" down to row 2.
    game->myNovel.logs.push(u"");
    game->myNovel.logs.push(u"below");
    game->logShow();
    EXPECT_TRUE(rowHasText(0));
    EXPECT_FALSE(rowHasText(1));
    EXPECT_TRUE(rowHasText(2));
    EXPECT_FALSE(rowHasText(3));
}

TEST_F(BacklogTest, CloseUnhooksTheButtonsAndReopeningHooksEachOnce) {
    boot();
    fillBacklog(12);
    game->logShow();
    game->logShow();  // twice open: still one listener per button
    for (auto name : {u"button_start", u"button_close", u"button_prev", u"button_next"})
        EXPECT_TRUE(logButton(name)->hasEventListener(plat::MouseEvent::CLICK));
    press(u"button_next");
    // Had the second logShow added a second listener, the value would jump to 10.
    EXPECT_EQ(game->myNovel.logs.showC, 5);  // one move, not two

    press(u"button_close");
    EXPECT_FALSE(game->log_box->visible());
    for (auto name : {u"button_start", u"button_close", u"button_prev", u"button_next"})
        EXPECT_FALSE(logButton(name)->hasEventListener(plat::MouseEvent::CLICK));
    press(u"button_next");
    // With the listeners gone, the click leaves the page where it was.
    EXPECT_EQ(game->myNovel.logs.showC, 5);

    mouse(*game->button_log, plat::MouseEvent::CLICK);
    mouse(*game->button_log, plat::MouseEvent::CLICK);
    EXPECT_TRUE(game->log_box->visible());
    press(u"button_prev");
    EXPECT_EQ(game->myNovel.logs.showC, 0);
    press(u"button_next");
    // After two clicks on the log button, prev and next each still move a single page.
    EXPECT_EQ(game->myNovel.logs.showC, 5);

    game->logHide();
    EXPECT_FALSE(game->log_box->visible());
    EXPECT_FALSE(logButton(u"button_next")->hasEventListener(plat::MouseEvent::CLICK));
}

TEST_F(BacklogTest, TheWindowShowsTheStorySoFar) {
    // The blank line splits the opening into two pages; the two clicks reveal the first page and
    // then start the second.
    files["data/event/opn.dat"] = "第一頁\r\r第二頁";
    boot();
    clickBox();
    clickBox();
    game->logShow();
    EXPECT_EQ(game->myNovel.logs.show().str.size(), 2u);
    EXPECT_TRUE(rowHasText(0));
    EXPECT_TRUE(rowHasText(1));
    EXPECT_FALSE(rowHasText(2));
    // The game keeps running under the open window.
    clickBox();
    EXPECT_FALSE(game->myNovel.runFlag);
}

TEST_F(BacklogTest, HoverShowsThePanelAndHooksTheLogButton) {
    boot();
    // Leaving the settings box hides the panel and leaves the log button with no listener, so the
    // click opens nothing.
    mouse(*game->setting_box, plat::MouseEvent::MOUSE_OUT);
    EXPECT_FALSE(game->setting_detail->visible());
    EXPECT_FALSE(game->button_log->hasEventListener(plat::MouseEvent::CLICK));
    mouse(*game->button_log, plat::MouseEvent::CLICK);
    EXPECT_FALSE(game->log_box->visible());

    mouse(*game->setting_box, plat::MouseEvent::MOUSE_OVER);
    mouse(*game->setting_box, plat::MouseEvent::MOUSE_OVER);
    EXPECT_TRUE(game->setting_detail->visible());
    EXPECT_TRUE(game->button_log->hasEventListener(plat::MouseEvent::CLICK));
    mouse(*game->button_log, plat::MouseEvent::CLICK);
    EXPECT_TRUE(game->log_box->visible());
}

TEST_F(BacklogTest, TheSliderSetsTheTextSpeed) {
    files["data/event/opn.dat"] = "abcdefgh\r\rnext page";
    boot();
    auto bar = slider();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->step(), 1.0);
    EXPECT_EQ(bar->snapInterval(), 1.0);
    EXPECT_EQ(bar->value(), 1.0);

    bar->setValue(5);
    // Slider value 5 gives a text speed of 0.05.
    EXPECT_DOUBLE_EQ(game->myNovel.getTextSpeed(), 0.05);
    tickAt(1000.0);
    EXPECT_EQ(game->pos.x, 1);
    // 0.04 after the first step is before the 0.05 deadline, so no new character appears.
    tickAt(1000.04);
    EXPECT_EQ(game->pos.x, 1);
    tickAt(1000.0 + 0.05);
    EXPECT_EQ(game->pos.x, 2);

    // 0 finishes the running page at once and shows later pages whole.
    bar->setValue(0);
    EXPECT_FALSE(game->myNovel.runFlag);
    // 8 is the length of "abcdefgh", which means the page was revealed whole.
    EXPECT_EQ(game->pos.x, 8);
    clickBox();
    EXPECT_FALSE(game->myNovel.runFlag);
    // 9 is the length of "next page", shown whole as soon as the click starts it.
    EXPECT_EQ(game->pos.x, 9);
}

TEST_F(BacklogTest, PortraitWindowRowsFollowTheOrientation) {
    boot(600, 800);
    EXPECT_EQ(game->myNovel.logs.log_max, 8);
    EXPECT_EQ(game->log_hp, 93.75);
    fillBacklog(9);
    game->logShow();
    // Nine entries are pushed, but a page shows only the eight rows the portrait window allows.
    EXPECT_EQ(game->myNovel.logs.show().str.size(), 8u);
    auto canvas = game->log_image->bitmapData();
    ASSERT_EQ(canvas->width(), 600);
    ASSERT_EQ(canvas->height(), 800);
    // One line of text at the top of each row of 93.75, and nothing in the rest of the row.
    auto dark = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < canvas->width(); ++x)
                if ((canvas->getPixel32(x, y) & 0xFF) < 0x80) return true;
        return false;
    };
    for (int row = 0; row < 8; ++row) {
        const double top = row * 93.75;
        // For row 3, for example, the top is 281.25: dark pixels are expected in y 281 to 304, and
        // none in 311 to 374.
        EXPECT_TRUE(dark(static_cast<int>(top), static_cast<int>(top) + 24)) << row;
        EXPECT_FALSE(dark(static_cast<int>(top) + 30, static_cast<int>(top + 93.75))) << row;
    }
}
