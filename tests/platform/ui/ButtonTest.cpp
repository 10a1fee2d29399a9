/*
 * Drives a Button on a Stage through synthetic pointer events. Scene places a button labelled OK
 * at (50,40) on a 400 by 300 stage. The tests cover hit testing over the label and the padding,
 * the UP, HOVER, DOWN and DISABLED states, per-state label formats, sizing and centring, skin
 * shading, skipped redraws, and lifetime relative to the stage. Every event enters through the
 * stage's pointerMove, pointerDown, pointerUp and pointerLeave, and the button's state depends on
 * their order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/text/TextField.h"
#include "platform/ui/Button.h"
#include "platform/ui/Skin.h"

namespace {

using namespace plat;

struct Scene {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(400, 300);
    std::shared_ptr<Button> button = std::make_shared<Button>(u"OK");
    Scene() {
        button->setX(50);
        button->setY(40);
        stage->addChild(button);
    }
    // Stage point at the middle of the label.
    Point label() const {
        const TextField& l = button->label();
        // Label coordinates are relative to the button, so the button's position is added to reach
        // stage coordinates.
        return {button->x() + l.x() + l.width() / 2, button->y() + l.y() + l.height() / 2};
    }
};

TEST(Button, ClickOnTheLabelTargetsTheButton) {
    Scene s;
    std::vector<EventDispatcher*> targets;
    s.button->addEventListener(MouseEvent::CLICK, ListenerId::fromToken(ListenerId::newToken()),
                               [&](Event& e) { targets.push_back(e.target()); });
    const Point p = s.label();
    // The point lies on the label's TextField, yet the hit test must name the button itself.
    EXPECT_EQ(s.stage->objectUnderPoint(p.x, p.y), s.button.get());
    // A move, then a press and release on the same spot, must yield one click whose target is the
    // button.
    s.stage->pointerMove(p.x, p.y);
    s.stage->pointerDown(p.x, p.y);
    s.stage->pointerUp(p.x, p.y);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], static_cast<EventDispatcher*>(s.button.get()));
    // The padding around the label counts as the button too.
    EXPECT_EQ(s.stage->objectUnderPoint(s.button->x() + 2, s.button->y() + 2), s.button.get());
}

TEST(Button, StateFollowsThePointer) {
    Scene s;
    const Point in = s.label();
    struct Step {
        std::function<void()> act;
        ButtonState state;
        const char* what;
    };
    Stage& st = *s.stage;
    // The steps run in order on one stage, each followed by a state check. Dragging away while
    // pressed shows UP, and coming back shows DOWN again. After a release away from the button,
    // returning gives HOVER, not DOWN.
    const Step steps[] = {
        {[&] { st.pointerMove(in.x, in.y); }, ButtonState::HOVER, "over"},
        {[&] { st.pointerDown(in.x, in.y); }, ButtonState::DOWN, "pressed"},
        {[&] { st.pointerMove(300, 250); }, ButtonState::UP, "dragged away"},
        {[&] { st.pointerMove(in.x, in.y); }, ButtonState::DOWN, "back while pressed"},
        {[&] { st.pointerUp(in.x, in.y); }, ButtonState::HOVER, "released"},
        {[&] { st.pointerDown(in.x, in.y); }, ButtonState::DOWN, "pressed again"},
        {[&] {
             st.pointerMove(300, 250);
             st.pointerUp(300, 250);
         },
         ButtonState::UP, "released away"},
        {[&] { st.pointerMove(in.x, in.y); }, ButtonState::HOVER, "over, not pressed"},
        {[&] { st.pointerLeave(); }, ButtonState::UP, "pointer left the window"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(s.button->currentState(), step.state) << step.what;
    }
}

TEST(Button, DisabledButtonShowsItAndTakesNoClick) {
    Scene s;
    int clicks = 0;
    s.button->addEventListener(MouseEvent::CLICK, ListenerId::fromToken(ListenerId::newToken()),
                               [&](Event&) { ++clicks; });
    s.button->setEnabled(false);
    // Disabling applies at once, with no pointer event. Re-enabling gives UP rather than any
    // earlier state.
    EXPECT_EQ(s.button->currentState(), ButtonState::DISABLED);
    const Point p = s.label();
    s.stage->pointerMove(p.x, p.y);
    s.stage->pointerDown(p.x, p.y);
    s.stage->pointerUp(p.x, p.y);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(s.button->currentState(), ButtonState::DISABLED);
    s.button->setEnabled(true);
    EXPECT_EQ(s.button->currentState(), ButtonState::UP);
}

TEST(Button, LabelTakesTheFormatOfItsState) {
    Scene s;
    // hover sets only a colour, leaving font and size unset.
    TextFormat up(u"BIZ UDPMincho", 20.0, 0x0000FFu), hover(std::nullopt, std::nullopt, 0xFF0000u);
    s.button->setTextFormatForState(ButtonState::UP, up);
    s.button->setTextFormatForState(ButtonState::HOVER, hover);
    EXPECT_EQ(*s.button->label().getTextFormat().color, 0x0000FFu);
    EXPECT_EQ(*s.button->label().getTextFormat().size, 20);
    const Point p = s.label();
    s.stage->pointerMove(p.x, p.y);
    EXPECT_EQ(*s.button->label().getTextFormat().color, 0xFF0000u);
    // HOVER has no size, so the label takes the default of 14, not UP's 20.
    EXPECT_EQ(*s.button->label().getTextFormat().size, 14) << "over the label defaults, not UP";
    s.stage->pointerDown(p.x, p.y);  // DOWN has no format: UP's
    EXPECT_EQ(*s.button->label().getTextFormat().color, 0x0000FFu);
    EXPECT_EQ(s.button->getTextFormatForState(ButtonState::HOVER), hover);
    // No format was set for DISABLED, so the getter returns an empty optional.
    EXPECT_FALSE(s.button->getTextFormatForState(ButtonState::DISABLED));
}

TEST(Button, SizeFollowsTheLabelUntilSetAndKeepsItCentred) {
    Button b(u"OK");
    const double w = b.width(), h = b.height();
    // Until a size is set, the button is the label plus padding on each side.
    EXPECT_NEAR(w, b.label().width() + 2 * Button::kPaddingX, 1e-9);
    EXPECT_NEAR(h, b.label().height() + 2 * Button::kPaddingY, 1e-9);
    b.setText(u"A longer label");
    EXPECT_GT(b.width(), w);
    // Once set, width and height survive a text change. The skin is resized rather than the button
    // scaled, and the label is recentred at 58/2 = 29 and 34/2 = 17, within half a pixel.
    b.setWidth(58);
    b.setHeight(34);
    b.setText(u"OK");
    EXPECT_EQ(b.width(), 58);
    EXPECT_EQ(b.height(), 34);
    EXPECT_EQ(b.scaleX(), 1);
    EXPECT_EQ(b.skin().width(), 58);
    const TextField& l = b.label();
    EXPECT_NEAR(l.x() + l.width() / 2, 29, 0.5);
    EXPECT_NEAR(l.y() + l.height() / 2, 17, 0.5);
}

TEST(Button, SkinIsARoundedBoxThatDarkensWhenHoveredAndPressed) {
    Button b(u"");
    b.setWidth(60);
    b.setHeight(30);
    // The sum of the three colour bytes, from 0 to 765. Above 3 * 0xD0 = 624 means a light face.
    auto brightness = [](uint32_t p) {
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    };
    auto render = [&](ButtonState state) {
        BitmapData bd(60, 30, true, 0);
        // state is unused: this button is on no stage, so each render shows it as UP.
        bd.draw(b);
        (void)state;
        return std::make_tuple(bd.getPixel32(0, 0), bd.getPixel32(30, 0), bd.getPixel32(30, 15));
    };
    auto [corner, edge, middle] = render(ButtonState::UP);
    // A corner alpha below half shows the box is rounded, while the top edge's midpoint is opaque.
    EXPECT_LT(corner >> 24, 0x80u) << "rounded corner";
    EXPECT_EQ(edge >> 24, 0xFFu);
    EXPECT_LT(brightness(edge), brightness(middle)) << "a border darker than the face";
    EXPECT_GT(brightness(middle), 3 * 0xD0);

    // This button is on a stage so pointer events can take it through HOVER and DOWN. Its face at
    // (30,15) must darken at each step.
    auto stage = std::make_shared<Stage>(100, 100);
    auto bp = std::make_shared<Button>(u"");
    bp->setWidth(60);
    bp->setHeight(30);
    stage->addChild(bp);
    auto face = [&] {
        BitmapData bd(60, 30, true, 0);
        bd.draw(*bp);
        return brightness(bd.getPixel32(30, 15));
    };
    const int up = face();
    stage->pointerMove(30, 15);
    const int hover = face();
    stage->pointerDown(30, 15);
    const int down = face();
    EXPECT_LT(hover, up);
    EXPECT_LT(down, hover);
}

TEST(Button, UnchangedStateCausesNoRedrawOfTheSkin) {
    auto stage = std::make_shared<Stage>(100, 100);
    auto b = std::make_shared<Button>(u"OK");
    stage->addChild(b);
    BitmapData bd(100, 100, true, 0);
    bd.draw(*b);
    // Baseline render counts after one draw. The calls that follow change nothing, so neither
    // count may rise.
    const int skins = b->skin().renderCount(), labels = b->label().renderCount();
    b->setText(u"OK");
    b->setWidth(b->width());
    stage->pointerMove(90, 90);  // moving outside changes nothing
    bd.draw(*b);
    EXPECT_EQ(b->skin().renderCount(), skins);
    EXPECT_EQ(b->label().renderCount(), labels);
}

TEST(Button, OutlivingOrDyingBeforeItsStageIsSafe) {
    auto button = std::make_shared<Button>(u"OK");
    {
        auto stage = std::make_shared<Stage>(100, 100);
        stage->addChild(button);
        stage->pointerMove(10, 10);
        stage->pointerDown(10, 10);  // now listening on the stage for the release
    }
    button.reset();  // the stage went first: nothing to unhook, no crash
    auto stage = std::make_shared<Stage>(100, 100);
    {
        auto b = std::make_shared<Button>(u"OK");
        stage->addChild(b);
        stage->pointerMove(10, 10);
        stage->pointerDown(10, 10);
        // Removed while pressed, then destroyed at the end of the scope, so the later release must
        // not reach it.
        stage->removeChild(b);
    }
    stage->pointerUp(10, 10);  // the button is gone: its stage listener must be too
}

}  // namespace
