/*
 * Tests the scroll bar on its own and on a stage: default sizes and range, values set from code,
 * dragging the thumb, pressing the track, drawing, and removal while a drag is under way. Changes
 * counts the change events, and DragScene sets up a horizontal bar with whole-number steps at an
 * offset on a stage. Values set from code are kept exactly as given, even outside the range or off
 * the snap grid. Values that come from the pointer are clamped to the range and snapped. Pointer
 * input always passes through the Stage's pointerDown, pointerMove and pointerUp, in that order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/events/Event.h"
#include "platform/ui/HScrollBar.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/VScrollBar.h"

namespace {

using namespace plat;

// Records the value at every "change".
struct Changes {
    // Values are stored in dispatch order and read at the moment of dispatch, so each one is the
    // bar's value after the update.
    std::vector<double> values;
    void watch(ScrollBar& bar) {
        // Each watch gets a fresh token, so every listener is a separate registration; the
        // listener also checks that the event's target is the bar itself.
        bar.addEventListener(Event::CHANGE, ListenerId::fromToken(ListenerId::newToken()),
                             [this, &bar](Event& e) {
                                 EXPECT_EQ(e.target(), static_cast<EventDispatcher*>(&bar));
                                 values.push_back(bar.value());
                             });
    }
};

TEST(ScrollBar, DefaultsAndSizes) {
    HScrollBar h;
    VScrollBar v(5, 0, 10);
    EXPECT_EQ(h.width(), 100);
    EXPECT_EQ(h.height(), 16);
    EXPECT_EQ(v.width(), 16);
    EXPECT_EQ(v.height(), 100);
    EXPECT_EQ(h.value(), 0);
    EXPECT_EQ(h.minimum(), 0);
    EXPECT_EQ(h.maximum(), 1);
    EXPECT_EQ(h.step(), 0.01);
    EXPECT_EQ(h.snapInterval(), 0);
    EXPECT_EQ(h.page(), 0);
    EXPECT_EQ(v.value(), 5);
    h.setWidth(240);
    EXPECT_EQ(h.width(), 240);
    EXPECT_EQ(h.scaleX(), 1);
    // The constructor does not clamp: 50 is kept even though the range is 0 to 10.
    EXPECT_EQ(HScrollBar(50, 0, 10).value(), 50) << "constructed as given";
}

// Code sets the value and the range as it gives them; every change is dispatched once.
TEST(ScrollBar, CodeSetsValuesAsGivenAndChangesAreDispatched) {
    HScrollBar bar(0, 0, 10);
    bar.setSnapInterval(1);
    Changes changes;
    changes.watch(bar);
    struct Case {
        double set;
        double value;
        bool change;
    };
    // Setting 3 again dispatches nothing; 3.4 is kept despite the snap interval of 1; -5 and 99
    // are kept outside the range; NaN is ignored, so the value stays 99 and no change is
    // dispatched.
    const Case cases[] = {{3, 3, true},   {3, 3, false},  {3.4, 3.4, true},
                          {-5, -5, true}, {99, 99, true}, {std::nan(""), 99, false}};
    size_t expected = 0;
    for (const Case& c : cases) {
        bar.setValue(c.set);
        EXPECT_EQ(bar.value(), c.value) << c.set;
        expected += c.change;
        EXPECT_EQ(changes.values.size(), expected) << c.set;
    }
    EXPECT_EQ(bar.thumbRect().x, bar.width() - bar.thumbRect().width)
        << "past the maximum: at the end";
    bar.setValue(8);
    bar.setMaximum(5);  // the range moves under the value, which stays
    bar.setMinimum(-1);
    bar.setSnapInterval(2.5);
    EXPECT_EQ(bar.value(), 8);
    EXPECT_EQ(bar.minimum(), -1);
    EXPECT_EQ(bar.maximum(), 5);
    EXPECT_EQ(changes.values.back(), 8);
}

// A value outside the range and a NaN bound, as a layout can give them, are kept until the
// player moves the thumb; that move is clamped to the range and snapped.
TEST(ScrollBar, ThePlayersMoveClampsAValueOutsideTheRange) {
    auto stage = std::make_shared<Stage>(400, 300);
    auto bar = std::make_shared<HScrollBar>(16, 0, 1);
    bar->setWidth(200);
    stage->addChild(bar);
    EXPECT_EQ(bar->value(), 16);
    const Rectangle t = bar->thumbRect();
    // Value 16 is past the maximum of 1, so the thumb sits at the right end of the 200-wide bar.
    EXPECT_EQ(t.x, 200 - t.width);
    stage->pointerDown(t.x + t.width / 2, 8);
    stage->pointerMove(t.x + t.width / 2 + 50, 8);
    // The drag goes 50 past the thumb's centre, and the value is clamped to the maximum of 1.
    EXPECT_EQ(bar->value(), 1);
    // The thumb travels over 200 minus its width. Going back half of that travel from the right
    // end gives half of the range 0 to 1.
    stage->pointerMove(t.x + t.width / 2 - (200 - t.width) / 2, 8);
    EXPECT_NEAR(bar->value(), 0.5, 1e-9);
    stage->pointerUp(0, 0);

    auto nan = std::make_shared<HScrollBar>(3, std::nan(""), 10);
    nan->setY(50);
    nan->setSnapInterval(1);
    stage->addChild(nan);
    EXPECT_TRUE(std::isnan(nan->minimum()));
    EXPECT_EQ(nan->value(), 3);
    const Rectangle n = nan->thumbRect();
    stage->pointerDown(n.x + n.width / 2, 58);
    stage->pointerMove(n.x + n.width / 2 + 60, 58);
    stage->pointerUp(0, 0);
    EXPECT_EQ(nan->value(), 3) << "a range with a NaN end gives the pointer no value";
}

// The bar sits at (20, 30) with range 0 to 10 and whole steps. thumbRect is in the bar's
// coordinates, so thumbCentre adds the bar's offset to reach stage coordinates.
struct DragScene {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(400, 300);
    std::shared_ptr<HScrollBar> bar = std::make_shared<HScrollBar>(0, 0, 10);
    Changes changes;
    DragScene() {
        bar->setX(20);
        bar->setY(30);
        bar->setWidth(200);
        bar->setStep(1);
        bar->setSnapInterval(1);
        stage->addChild(bar);
        changes.watch(*bar);
    }
    Point thumbCentre() const {
        const Rectangle r = bar->thumbRect();
        return {bar->x() + r.x + r.width / 2, bar->y() + r.y + r.height / 2};
    }
};

TEST(ScrollBar, DraggingTheThumbChangesTheValue) {
    DragScene s;
    const Point p = s.thumbCentre();
    EXPECT_EQ(s.stage->objectUnderPoint(p.x, p.y), s.bar.get()) << "the thumb is not a target";
    // The pointer moves in before it presses, as a real pointer would.
    s.stage->pointerMove(p.x, p.y);
    s.stage->pointerDown(p.x, p.y);
    EXPECT_TRUE(s.bar->dragging());
    EXPECT_TRUE(s.changes.values.empty()) << "pressing the thumb alone changes nothing";
    const double room = 200 - s.bar->thumbRect().width;
    // 0.3 of the travel gives 3; the next move gives 0.52 × 10 = 5.2, which is snapped to 5.
    s.stage->pointerMove(p.x + room * 0.3, p.y);
    EXPECT_EQ(s.bar->value(), 3);
    s.stage->pointerMove(p.x + room * 0.52, p.y + 120);  // far below the bar: still dragging
    EXPECT_EQ(s.bar->value(), 5);
    // The far corner of the stage lies beyond the bar's end, so the value is clamped to 10.
    s.stage->pointerMove(399, 299);
    EXPECT_EQ(s.bar->value(), 10);
    s.stage->pointerUp(399, 299);
    EXPECT_FALSE(s.bar->dragging());
    s.stage->pointerMove(p.x, p.y);  // after the release moves do nothing
    EXPECT_EQ(s.bar->value(), 10);
    const std::vector<double> expected{3, 5, 10};
    // Each distinct value is dispatched once: repeated or unchanged values are not dispatched
    // again.
    EXPECT_EQ(s.changes.values, expected);
    // The thumb follows the value.
    EXPECT_NEAR(s.bar->thumbRect().x, room, 0.5);
}

TEST(ScrollBar, PressingTheTrackPagesOrJumps) {
    DragScene s;
    s.bar->setPage(2);
    // At value 0 the thumb is at the left, so x + 190 is to its right and the value pages up by 2.
    // From 2, x + 1 is left of the thumb and pages back to 0.
    s.stage->pointerDown(s.bar->x() + 190, s.bar->y() + 8);
    s.stage->pointerUp(s.bar->x() + 190, s.bar->y() + 8);
    EXPECT_EQ(s.bar->value(), 2);
    EXPECT_FALSE(s.bar->dragging());
    s.stage->pointerDown(s.bar->x() + 1, s.bar->y() + 8);
    s.stage->pointerUp(s.bar->x() + 1, s.bar->y() + 8);
    EXPECT_EQ(s.bar->value(), 0);

    s.bar->setPage(0);  // no page: the thumb jumps under the pointer, then drags
    const double room = 200 - s.bar->thumbRect().width;
    // This puts the pointer where the thumb's centre would be at 0.7 of the travel, so the value
    // becomes 7 and the press turns into a drag.
    const double x = s.bar->x() + s.bar->thumbRect().width / 2 + room * 0.7;
    s.stage->pointerDown(x, s.bar->y() + 8);
    EXPECT_EQ(s.bar->value(), 7);
    EXPECT_TRUE(s.bar->dragging());
    // Going 0.4 of the travel to the left gives 7 - 4 = 3.
    s.stage->pointerMove(x - room * 0.4, s.bar->y() + 8);
    EXPECT_EQ(s.bar->value(), 3);
    s.stage->pointerUp(0, 0);
    const std::vector<double> expected{2, 0, 7, 3};
    EXPECT_EQ(s.changes.values, expected);
}

TEST(ScrollBar, VerticalBarDragsDownwards) {
    auto stage = std::make_shared<Stage>(200, 300);
    auto bar = std::make_shared<VScrollBar>(0, 0, 100);
    bar->setHeight(220);
    stage->addChild(bar);
    const Rectangle t = bar->thumbRect();
    // The thumb's width matches the bar's default thickness of 16.
    EXPECT_EQ(t.width, 16);
    stage->pointerDown(8, t.y + t.height / 2);
    // Horizontal movement is ignored. Going down half the travel, which is 220 minus the thumb's
    // height, gives half of 0 to 100.
    stage->pointerMove(8 + 50, t.y + t.height / 2 + (220 - t.height) / 2);
    EXPECT_NEAR(bar->value(), 50, 1e-9);
    stage->pointerUp(0, 0);
}

TEST(ScrollBar, DrawsATrackAndAThumb) {
    HScrollBar bar(0, 0, 10);
    bar.setWidth(100);
    // Both bitmaps are transparent, 100 by 16, one drawn at value 0 and one at value 10. Any pixel
    // that differs between them marks where the thumb was.
    BitmapData at0(100, 16, true, 0), at10(100, 16, true, 0);
    at0.draw(bar);
    bar.setValue(10);
    at10.draw(bar);
    // The middle pixel is opaque because the track is drawn across the whole bar.
    EXPECT_EQ(at0.getPixel32(50, 8) >> 24, 0xFFu);
    EXPECT_NE(at0.getPixel32(8, 8), at10.getPixel32(8, 8)) << "the thumb moved away";
    EXPECT_NE(at0.getPixel32(92, 8), at10.getPixel32(92, 8)) << "and arrived";
}

TEST(ScrollBar, DyingWhileDraggingIsSafe) {
    auto stage = std::make_shared<Stage>(200, 100);
    {
        auto bar = std::make_shared<HScrollBar>(0, 0, 10);
        stage->addChild(bar);
        stage->pointerDown(bar->thumbRect().width / 2, 8);
        ASSERT_TRUE(bar->dragging());
        // The bar is removed while it is being dragged and is destroyed at the end of this scope;
        // the pointer events that follow must still be handled.
        stage->removeChild(bar);
    }
    stage->pointerMove(50, 8);
    stage->pointerUp(50, 8);
    auto bar = std::make_shared<HScrollBar>(0, 0, 10);
    {
        auto s2 = std::make_shared<Stage>(200, 100);
        s2->addChild(bar);
        // Here the stage s2 is destroyed while the bar is still pressed, and the bar is freed
        // afterwards.
        s2->pointerDown(bar->thumbRect().width / 2, 8);
    }
    bar.reset();
}

}  // namespace
