/*
 * Tests drive a Stage with pointerMove, pointerDown and pointerUp at stage coordinates, then check
 * which object becomes the target, which mouse events reach which objects and in what order, and
 * how a SimpleButton switches its shown state. Recorder puts listeners on chosen objects and logs
 * one "type:current<target" string per event, so each test can compare the whole sequence at once.
 * Each test builds its own stage and tree, and nothing is shared between tests. A Recorder must
 * outlive every dispatch on the objects it watches, because its listeners capture it by pointer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/SimpleButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"

using namespace plat;

namespace {

// Builds an opaque green w x h Bitmap placed at (x, y) in its future parent; these pictures are
// the only parts of the trees that the pointer can land on.
std::shared_ptr<Bitmap> bitmapAt(double x, double y, int w, int h) {
    auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(w, h, true, 0xFF00FF00));
    b->setX(x);
    b->setY(y);
    return b;
}

// Records "type:current<target" for every mouse event reaching the objects it watches.
struct Recorder {
    std::vector<std::string> log;
    // Each of the five types gets a fresh token, so the listeners count as distinct and are never
    // merged. The lambda captures both this and o by reference, so both must live as long as o can
    // dispatch.
    void watch(DisplayObject& o, const std::string& name) {
        names.emplace_back(&o, name);
        for (const char16_t* type :
             {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::MOUSE_DOWN,
              MouseEvent::MOUSE_UP, MouseEvent::CLICK}) {
            o.addEventListener(
                type, ListenerId::fromToken(ListenerId::newToken()), [this, &o](Event& e) {
                    // The middle name is the watched object whose listener runs (the current
                    // target). The last name is the event's target.
                    log.push_back(toUtf8(e.type()) + ":" + nameOf(&o) + "<" + nameOf(e.target()));
                });
        }
    }
    // Matches p against the object's own address and against the address of its EventDispatcher
    // base, because the two need not coincide and e.target() is compared through that base.
    std::string nameOf(const void* p) const {
        for (const auto& [o, n] : names)
            if (static_cast<const void*>(static_cast<const EventDispatcher*>(o)) == p || o == p)
                return n;
        // Objects that were never watched show up as "?" in the log.
        return "?";
    }
    std::vector<std::pair<const DisplayObject*, std::string>> names;
};

}  // namespace

// The bitmap lies inside the sprite, but the sprite is the expected target. Each event reaches the
// sprite first and then bubbles to the stage.
TEST(PointerInput, ClickOnBitmapInsideSpriteTargetsTheSpriteAndBubbles) {
    Stage stage(200, 200);
    auto sprite = std::make_shared<Sprite>();
    sprite->setX(50);
    sprite->addChild(bitmapAt(0, 0, 20, 20));
    stage.addChild(sprite);
    Recorder rec;
    rec.watch(*sprite, "sprite");
    rec.watch(stage, "stage");

    double localX = -1;
    sprite->addEventListener(MouseEvent::CLICK, ListenerId::fromToken(ListenerId::newToken()),
                             [&](Event& e) { localX = static_cast<MouseEvent&>(e).localX; });
    // With no move beforehand, pressing first produces mouseOver at the new point and only then
    // mouseDown.
    stage.pointerDown(55, 5);
    stage.pointerUp(55, 5);
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"mouseOver:sprite<sprite", "mouseOver:stage<sprite",
                                        "mouseDown:sprite<sprite", "mouseDown:stage<sprite",
                                        "mouseUp:sprite<sprite", "mouseUp:stage<sprite",
                                        "click:sprite<sprite", "click:stage<sprite"}));
    // localX is in the sprite's own coordinates: stage x 55 minus the sprite's x of 50 gives 5.
    EXPECT_DOUBLE_EQ(localX, 5);
}

// a's bitmap covers x 0..10 and b's covers x 100..110, so these two points hit different sprites.
TEST(PointerInput, DownAndUpOnDifferentObjectsGiveNoClick) {
    Stage stage(200, 200);
    auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>();
    a->addChild(bitmapAt(0, 0, 10, 10));
    b->addChild(bitmapAt(100, 0, 10, 10));
    stage.addChild(a);
    stage.addChild(b);
    int clicks = 0;
    stage.addEventListener(MouseEvent::CLICK, ListenerId::fromToken(ListenerId::newToken()),
                           [&](Event&) { ++clicks; });
    stage.pointerDown(5, 5);
    // The press and the release have different targets, so no click is sent.
    stage.pointerUp(105, 5);
    EXPECT_EQ(clicks, 0);
    stage.pointerDown(105, 5);
    // A press and a release on the same object give exactly one click, and it bubbles to the
    // stage.
    stage.pointerUp(105, 5);
    EXPECT_EQ(clicks, 1);
}

// left covers x 0..10 and right covers x 20..30, both inside the same parent.
TEST(PointerInput, MovingBetweenChildrenOfOneSpriteGivesItOutThenOver) {
    Stage stage(200, 200);
    auto parent = std::make_shared<Sprite>();
    auto left = std::make_shared<Sprite>(), right = std::make_shared<Sprite>();
    left->addChild(bitmapAt(0, 0, 10, 10));
    right->addChild(bitmapAt(20, 0, 10, 10));
    parent->addChild(left);
    parent->addChild(right);
    stage.addChild(parent);
    Recorder rec;
    rec.watch(*parent, "parent");
    rec.watch(*left, "left");
    rec.watch(*right, "right");

    stage.pointerMove(5, 5);
    // Drops the mouseOver entries from the first move so that only the change from left to right
    // is compared.
    rec.log.clear();
    stage.pointerMove(25, 5);
    // The parent is still under the pointer, yet it gets mouseOut and then mouseOver, because both
    // events bubble up from the children.
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"mouseOut:left<left", "mouseOut:parent<left",
                                        "mouseOver:right<right", "mouseOver:parent<right"}));
    rec.log.clear();
    stage.pointerMove(26, 6);  // same target: nothing new
    // Only the stage lies at (100, 100), so right and its parent both get mouseOut.
    stage.pointerMove(100, 100);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"mouseOut:right<right", "mouseOut:parent<right"}));
}

TEST(PointerInput, TargetRules) {
    Stage stage(200, 200);
    auto box = std::make_shared<Sprite>();
    auto inner = std::make_shared<Sprite>();
    inner->addChild(bitmapAt(0, 0, 50, 50));
    box->addChild(inner);
    stage.addChild(box);
    auto top = std::make_shared<Sprite>();
    top->addChild(bitmapAt(40, 40, 20, 20));
    stage.addChild(top);

    // The deepest Sprite holding the hit bitmap is the target, not its outer box.
    EXPECT_EQ(stage.objectUnderPoint(10, 10), inner.get());
    // top's bitmap (40..60) overlaps inner's (0..50). top was added later, so it sits above and
    // wins.
    EXPECT_EQ(stage.objectUnderPoint(45, 45), top.get());  // topmost first
    // Where no child lies, the stage itself is the target.
    EXPECT_EQ(stage.objectUnderPoint(150, 150), &stage);

    // With mouseChildren off, box takes the hits of all its descendants.
    box->setMouseChildren(false);
    EXPECT_EQ(stage.objectUnderPoint(10, 10), box.get());

    top->setVisible(false);
    // An invisible object is skipped, and the point falls through to box (which still has
    // mouseChildren off).
    EXPECT_EQ(stage.objectUnderPoint(45, 45), box.get());

    // A disabled object lets the pointer through to what lies below.
    top->setVisible(true);
    top->setMouseEnabled(false);
    EXPECT_EQ(stage.objectUnderPoint(45, 45), box.get());
}

// The up, over and down states are 30 x 30, but only the 10 x 10 hit state decides whether the
// pointer is on the button.
TEST(PointerInput, SimpleButtonFollowsThePointerAndHitsByItsHitState) {
    Stage stage(200, 200);
    auto up = bitmapAt(0, 0, 30, 30), over = bitmapAt(0, 0, 30, 30), down = bitmapAt(0, 0, 30, 30);
    auto hit = bitmapAt(0, 0, 10, 10);
    auto button = std::make_shared<SimpleButton>(up, over, down, hit);
    // The button sits at x 100, so the hit state covers stage x 100..110 and y 0..10.
    button->setX(100);
    stage.addChild(button);
    Recorder rec;
    rec.watch(*button, "button");

    EXPECT_EQ(button->currentState(), up);
    stage.pointerMove(120, 20);  // on the up picture, outside the hit state
    EXPECT_EQ(button->currentState(), up);
    // A pointer outside the hit state sends no events to the button at all.
    EXPECT_TRUE(rec.log.empty());

    stage.pointerMove(105, 5);
    EXPECT_EQ(button->currentState(), over);
    stage.pointerDown(105, 5);
    EXPECT_EQ(button->currentState(), down);
    stage.pointerMove(150, 150);  // dragged off while pressed
    EXPECT_EQ(button->currentState(), up);
    stage.pointerMove(105, 5);
    // Coming back while the press is still held shows the down state again.
    EXPECT_EQ(button->currentState(), down);
    stage.pointerUp(105, 5);
    // Releasing inside the hit state shows over and sends a click.
    EXPECT_EQ(button->currentState(), over);
    EXPECT_EQ(rec.log.back(), "click:button<button");
    // The shown state picture is part of the display list, so its stage is the button's stage.
    EXPECT_EQ(up->stage(), &stage);

    // The state shown is drawn.
    auto shot = stage.renderToBitmap();
    // (110, 10) lies outside the 10 x 10 hit state but inside the 30 x 30 shown state, so the
    // green there comes from the shown state.
    EXPECT_EQ(shot->getPixel32(110, 10), 0xFF00FF00u);
    button->enabled = false;
    stage.pointerMove(106, 5);
    // A disabled button shows up even with the pointer inside its hit state.
    EXPECT_EQ(button->currentState(), up);
}

TEST(PointerInput, ListenerRemovingTheTargetDuringDispatchIsSafe) {
    Stage stage(100, 100);
    auto s = std::make_shared<Sprite>();
    s->addChild(bitmapAt(0, 0, 10, 10));
    stage.addChild(s);
    int after = 0;
    s->addEventListener(MouseEvent::MOUSE_DOWN, ListenerId::fromToken(ListenerId::newToken()),
                        [&](Event&) {
                            stage.removeChild(s);
                            // Also drops the test's own reference, so after removeChild nothing in
                            // the test keeps the sprite alive while its listener is still running.
                            s.reset();
                        });
    stage.addEventListener(MouseEvent::MOUSE_DOWN, ListenerId::fromToken(ListenerId::newToken()),
                           [&](Event&) { ++after; });
    stage.pointerDown(5, 5);
    stage.pointerUp(5, 5);
    EXPECT_EQ(after, 1);  // the chain was fixed when the dispatch began
}
