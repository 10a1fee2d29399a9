/*
 * Checks the display tree's geometry, container and event rules without a window, by reading
 * properties, bounds and hit tests and by rendering small stages. Geometry tests compare width,
 * scale and bounds against hand-computed numbers through nested transforms. Container tests cover
 * ordering, lookup by name, reparenting, cycle errors and the stage add/remove events reaching
 * every descendant. The rendering tests compose into a plain pixel vector or call renderToBitmap,
 * and check damage rects, NaN and zero scales, and pixel snapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

using namespace plat;

namespace {

std::shared_ptr<Bitmap> bitmapOf(int w, int h, uint32_t color = 0xFF0000FF) {
    return std::make_shared<Bitmap>(std::make_shared<BitmapData>(w, h, true, color));
}

std::shared_ptr<Sprite> spriteNamed(const char16_t* name) {
    auto s = std::make_shared<Sprite>();
    s->setName(name);
    return s;
}

}  // namespace

TEST(DisplayGeometry, WidthOfBitmapAndSpriteIsScaledBoundsAndSettingItScales) {
    auto bmp = bitmapOf(40, 20);
    EXPECT_EQ(bmp->width(), 40);
    // setWidth divides by the unscaled width: 100 / 40 = 2.5.
    bmp->setWidth(100);
    EXPECT_DOUBLE_EQ(bmp->scaleX(), 2.5);
    EXPECT_DOUBLE_EQ(bmp->width(), 100);
    EXPECT_DOUBLE_EQ(bmp->scaleY(), 1);
    bmp->setHeight(10);
    // 10 / 20 = 0.5.
    EXPECT_DOUBLE_EQ(bmp->scaleY(), 0.5);

    auto sprite = std::make_shared<Sprite>();
    EXPECT_EQ(sprite->width(), 0);
    sprite->setWidth(50);  // no extent: nothing to scale
    EXPECT_EQ(sprite->scaleX(), 1);
    auto child = bitmapOf(10, 10);
    child->setX(30);
    sprite->addChild(child);
    sprite->addChild(bitmapOf(10, 10));
    EXPECT_EQ(sprite->width(), 40);  // 0..40
    sprite->setWidth(80);
    // 80 / 40 = 2.
    EXPECT_DOUBLE_EQ(sprite->scaleX(), 2);
    // Bounds in its own space stay 0..40 although scaleX is now 2.
    EXPECT_EQ(sprite->getBounds(nullptr), (Rectangle{0, 0, 40, 10}));
}

TEST(DisplayGeometry, BoundsAndCoordinatesThroughTheTree) {
    Stage stage(200, 100);
    auto outer = std::make_shared<Sprite>();
    outer->setX(10);
    outer->setY(20);
    outer->setScaleX(2);
    auto inner = bitmapOf(5, 5);
    inner->setX(3);
    outer->addChild(inner);
    stage.addChild(outer);
    Point g = inner->localToGlobal({1, 1});
    // x = 10 + 2 * (3 + 1) = 18; y = 20 + 1 = 21, since scaleY is 1.
    EXPECT_DOUBLE_EQ(g.x, 10 + 2 * (3 + 1));
    EXPECT_DOUBLE_EQ(g.y, 21);
    Point back = inner->globalToLocal(g);
    EXPECT_DOUBLE_EQ(back.x, 1);
    // inner spans 3..8 in outer; scaled by 2 and offset by 10 that is 16..26, width 10; y spans
    // 20..25.
    EXPECT_EQ(inner->getBounds(&stage), (Rectangle{16, 20, 10, 5}));
    EXPECT_EQ(inner->getBounds(outer.get()), (Rectangle{3, 0, 5, 5}));
}

TEST(DisplayContainer, ChildrenOrderLookupAndMoves) {
    auto root = spriteNamed(u"root");
    auto a = spriteNamed(u"a"), b = spriteNamed(u"b"), dupe = spriteNamed(u"a");
    auto nested = spriteNamed(u"deep");
    root->addChild(a);
    root->addChild(b);
    root->addChild(dupe);
    b->addChild(nested);

    EXPECT_EQ(root->getChildByName(u"a"), a);           // first match
    EXPECT_EQ(root->getChildByName(u"deep"), nullptr);  // direct children only
    EXPECT_EQ(b->getChildByName(u"deep"), nested);
    EXPECT_TRUE(root->contains(nested.get()));
    EXPECT_EQ(root->getChildIndex(dupe.get()), 2);
    // An index out of range gives null rather than throwing.
    EXPECT_EQ(root->getChildAt(3), nullptr);
    EXPECT_EQ(root->getChildAt(-1), nullptr);

    // Adding a child of another parent moves it; re-adding moves it to the end.
    a->addChild(nested);
    EXPECT_EQ(b->numChildren(), 0);
    EXPECT_EQ(nested->parent(), a.get());
    // Order was a, b, dupe; re-adding a moves it to the end: b, dupe, a.
    root->addChild(a);
    EXPECT_EQ(root->getChildIndex(a.get()), 2);
    root->addChildAt(dupe, 0);
    EXPECT_EQ(root->getChildAt(0), dupe);

    // Removing an object that is not a child returns null.
    EXPECT_EQ(root->removeChild(std::make_shared<Sprite>()), nullptr);
    EXPECT_EQ(root->removeChildAt(7), nullptr);
    EXPECT_EQ(root->removeChild(b), b);
    EXPECT_EQ(b->parent(), nullptr);
    // Only dupe and a remain.
    EXPECT_EQ(root->numChildren(), 2);

    // root contains a, which contains nested, so adding root under nested would close a loop.
    EXPECT_THROW(nested->addChild(root), Error);  // a cycle
    EXPECT_THROW(root->addChild(root), Error);
}

TEST(DisplayContainer, AddedAndRemovedFromStageReachEveryDescendant) {
    Stage stage(100, 100);
    auto parent = spriteNamed(u"parent");
    auto child = spriteNamed(u"child");
    parent->addChild(child);
    std::vector<std::string> log;
    for (auto* o : {parent.get(), child.get()}) {
        for (const char16_t* type : {Event::ADDED_TO_STAGE, Event::REMOVED_FROM_STAGE}) {
            o->addEventListener(type, ListenerId::fromToken(ListenerId::newToken()),
                                [&, o](Event& e) {
                                    // Records the event type, the object's name, and whether it
                                    // still has a stage at the moment the event fires.
                                    log.push_back(toUtf8(e.type()) + ":" + toUtf8(o->name()) +
                                                  (o->stage() ? "+" : "-"));
                                });
        }
    }
    stage.addChild(parent);
    // The parent hears first, then its descendant.
    EXPECT_EQ(log, (std::vector<std::string>{"addedToStage:parent+", "addedToStage:child+"}));
    EXPECT_EQ(child->stage(), &stage);

    log.clear();
    auto late = spriteNamed(u"late");
    child->addChild(late);
    // A child added under a node already on stage gets the stage at once.
    EXPECT_EQ(late->stage(), &stage);

    stage.removeChild(parent);
    // Still on the stage while told it leaves.
    EXPECT_EQ(log,
              (std::vector<std::string>{"removedFromStage:parent+", "removedFromStage:child+"}));
    EXPECT_EQ(child->stage(), nullptr);
    EXPECT_EQ(late->stage(), nullptr);
}

TEST(DisplayObjectSetters, UnchangedValueCausesNoRedraw) {
    Stage stage(50, 50);
    auto bmp = bitmapOf(10, 10);
    stage.addChild(bmp);
    std::vector<uint32_t> buf(50 * 50);
    // Stride 200 = 50 pixels * 4 bytes.
    Stage::PixelBuffer pb{buf.data(), 50, 50, 200};
    stage.compose(pb);
    EXPECT_FALSE(stage.hasDamage());
    bmp->setX(0);
    bmp->setAlpha(1);
    bmp->setVisible(true);
    // Setting a property to its current value must not damage anything.
    EXPECT_FALSE(stage.hasDamage());
    bmp->setX(3);
    EXPECT_TRUE(stage.hasDamage());
    auto rects = stage.compose(pb);
    // The 10x10 bitmap moved from x 0 to x 3; the damage is the union of old and new, 0..13.
    EXPECT_EQ(rects, (std::vector<Stage::IntRect>{{0, 0, 13, 10}}));
    EXPECT_TRUE(stage.compose(pb).empty());
}

TEST(DisplayBadInput, NaNOrZeroScaleShowsNothingAndIsHitNowhere) {
    Stage stage(40, 40, 0xFFFFFF);
    auto s = std::make_shared<Sprite>();
    auto b = bitmapOf(10, 10, 0xFF000000);
    s->addChild(b);
    stage.addChild(s);
    std::vector<uint32_t> buf(40 * 40);
    Stage::PixelBuffer pb{buf.data(), 40, 40, 160};
    stage.compose(pb);

    // A NaN position leaves the bitmap undrawn and not hittable.
    b->setX(std::nan(""));
    stage.compose(pb);
    EXPECT_EQ(stage.renderToBitmap()->getPixel32(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(buf[5 * 40 + 5] | 0xFF000000u, 0xFFFFFFFFu);  // its old place was redrawn
    // With nothing under the point, the hit falls through to the stage.
    EXPECT_EQ(stage.objectUnderPoint(5, 5), &stage);

    b->setX(0);
    // A zero scale collapses the sprite and its child.
    s->setScaleX(0);
    EXPECT_EQ(stage.objectUnderPoint(0, 5), &stage);
    EXPECT_EQ(stage.renderToBitmap()->getPixel32(0, 5), 0xFFFFFFFFu);
    s->setScaleX(1);
    // With the scale back, the hit is reported as the sprite, not its bitmap child.
    EXPECT_EQ(stage.objectUnderPoint(0, 5), s.get());
}

TEST(DisplayRendering, AutoSnappingKeepsUnscaledBitmapsCrisp) {
    struct Case {
        PixelSnapping snapping;
        double scale;
        bool crisp;
    };
    // AUTO snaps at scales 1 and 2 but not 1.5; NEVER does not snap even at 1; ALWAYS snaps even
    // at 1.5.
    const Case cases[] = {{PixelSnapping::AUTO, 1, true},
                          {PixelSnapping::AUTO, 2, true},
                          {PixelSnapping::AUTO, 1.5, false},
                          {PixelSnapping::NEVER, 1, false},
                          {PixelSnapping::ALWAYS, 1.5, true}};
    for (const Case& c : cases) {
        Stage stage(40, 10, 0xFFFFFF);
        auto b = std::make_shared<Bitmap>(std::make_shared<BitmapData>(4, 4, false, 0xFF000000),
                                          c.snapping);
        // At x = 10.4, a snapped edge rounds to pixel 10, while an unsnapped one only partly
        // covers it.
        b->setX(10.4);
        b->setScaleX(c.scale);
        stage.addChild(b);
        auto shot = stage.renderToBitmap();
        // Crisp: the left edge lands on pixel 10, fully black.
        bool crisp =
            shot->getPixel32(10, 1) == 0xFF000000u && shot->getPixel32(9, 1) == 0xFFFFFFFFu;
        EXPECT_EQ(crisp, c.crisp) << int(c.snapping) << " x" << c.scale;
    }
}
