/*
 * A clickable button built from a skin and an auto-sized, unselectable label, whose state comes
 * from its enabled, hovering and pressed flags. Mouse over, out, down and up events on the button
 * set those flags, and every change goes through refresh. refresh picks the state, merges that
 * state's label format onto the defaults, and sizes the skin and centres the label. A press also
 * registers a mouse-up listener on the stage, so a release anywhere ends it; that listener is
 * removed when it fires or when the button is destroyed.
 */
#include "platform/ui/Button.h"

#include <cmath>

#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/text/TextField.h"
#include "platform/ui/Skin.h"

namespace plat {

namespace {

Skin::Look lookOf(ButtonState s) {
    switch (s) {
        case ButtonState::HOVER:
            return Skin::Look::BUTTON_HOVER;
        case ButtonState::DOWN:
            return Skin::Look::BUTTON_DOWN;
        case ButtonState::DISABLED:
            return Skin::Look::BUTTON_DISABLED;
        default:
            return Skin::Look::BUTTON_UP;
    }
}

// Labels start from the field defaults but at 14 pixels instead of 12.
TextFormat labelDefaults() {
    TextFormat f = TextFormat::fieldDefaults();
    f.size = 14.0;
    return f;
}

}  // namespace

Button::Button(const String& text)
    : skin_(std::make_shared<Skin>()),
      label_(std::make_shared<TextField>()),
      stageUpToken_(ListenerId::newToken()) {
    label_->setSelectable(false);
    label_->setTextFormat(labelDefaults());
    label_->setAutoSize(TextFieldAutoSize::LEFT);
    label_->setText(text);
    addChild(skin_);
    addChild(label_);
    // The button itself, not its skin or label, becomes the target of mouse events.
    setMouseChildren(false);
    addEventListener(MouseEvent::MOUSE_OVER, this, &Button::onOver);
    addEventListener(MouseEvent::MOUSE_OUT, this, &Button::onOut);
    addEventListener(MouseEvent::MOUSE_DOWN, this, &Button::onDown);
    addEventListener(MouseEvent::MOUSE_UP, this, &Button::onUp);
    refresh();
}

Button::~Button() { stopListeningToStage(); }

void Button::stopListeningToStage() {
    if (!stageListening_) return;
    // A stage owned by a shared pointer may be gone already; one that is not (a test's
    // stage on the stack) outlives the buttons on it.
    const std::weak_ptr<DisplayObject> none;
    // owner_before in both directions against an empty weak pointer is false only when stageWeak_
    // never had an owner, which tells a stage on the stack apart from a shared one that has been
    // destroyed.
    const bool everShared = stageWeak_.owner_before(none) || none.owner_before(stageWeak_);
    const bool gone = everShared && stageWeak_.expired();
    if (!gone) {
        stageListening_->removeEventListener(MouseEvent::MOUSE_UP,
                                             ListenerId::fromToken(stageUpToken_));
    }
    stageListening_ = nullptr;
    stageWeak_.reset();
}

const String& Button::text() const { return label_->text(); }

void Button::setText(const String& text) {
    // The same text returns before any relayout.
    if (text == label_->text()) return;
    label_->setText(text);
    refresh();
}

void Button::setTextFormatForState(ButtonState state, const TextFormat& format) {
    // formats_ holds one optional format per state, indexed by the enum's value.
    formats_[static_cast<size_t>(state)] = format;
    refresh();
}

std::optional<TextFormat> Button::getTextFormatForState(ButtonState state) const {
    return formats_[static_cast<size_t>(state)];
}

void Button::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    setMouseEnabled(enabled);
    // Disabling clears hover and press, so re-enabling starts in UP.
    if (!enabled) pressed_ = hovering_ = false;
    refresh();
}

// Without an explicit size, the button wraps the label plus padding on each side.
double Button::width() const { return width_.value_or(label_->width() + 2 * kPaddingX); }
double Button::height() const { return height_.value_or(label_->height() + 2 * kPaddingY); }

void Button::setWidth(double w) {
    // NaN is ignored and negative values clamp to 0.
    if (std::isnan(w)) return;
    w = std::max(0.0, w);
    if (width_ && *width_ == w) return;
    width_ = w;
    refresh();
}

void Button::setHeight(double h) {
    if (std::isnan(h)) return;
    h = std::max(0.0, h);
    if (height_ && *height_ == h) return;
    height_ = h;
    refresh();
}

void Button::onOver(Event&) {
    hovering_ = true;
    refresh();
}

void Button::onOut(Event&) {
    hovering_ = false;
    refresh();
}

void Button::onDown(Event&) {
    pressed_ = true;
    // A release anywhere ends the press, also away from the button.
    if (Stage* st = stage(); st && !stageListening_) {
        std::weak_ptr<DisplayObject> self = weak_from_this();
        st->addEventListener(MouseEvent::MOUSE_UP, ListenerId::fromToken(stageUpToken_),
                             [self](Event& e) {
                                 if (auto me = self.lock()) static_cast<Button&>(*me).onStageUp(e);
                             });
        stageListening_ = st;
        stageWeak_ = st->weak_from_this();
    }
    refresh();
}

void Button::onUp(Event&) {
    pressed_ = false;
    refresh();
}

void Button::onStageUp(Event&) {
    pressed_ = false;
    stopListeningToStage();
    refresh();
}

void Button::refresh() {
    ButtonState s = ButtonState::UP;
    // DOWN needs both pressed and hovering, so a press dragged off the button shows UP until the
    // pointer returns.
    if (!enabled_)
        s = ButtonState::DISABLED;
    else if (pressed_ && hovering_)
        s = ButtonState::DOWN;
    else if (hovering_)
        s = ButtonState::HOVER;
    state_ = s;

    TextFormat f = labelDefaults();
    // A state without its own format falls back to the UP format, then to the defaults alone; with
    // only UP set, HOVER shows UP's format.
    if (const auto& own = formats_[static_cast<size_t>(s)])
        f.merge(*own);
    else if (const auto& up = formats_[static_cast<size_t>(ButtonState::UP)])
        f.merge(*up);
    // Because f starts fully set, merging it replaces every property of the label's format, so
    // nothing lingers from a previous state.
    label_->setTextFormat(f);

    const double w = width(), h = height();
    skin_->setLook(lookOf(s));
    skin_->setWidth(w);
    skin_->setHeight(h);
    // The label is centred in the button and rounded to whole pixels.
    label_->setX(std::round((w - label_->width()) / 2));
    label_->setY(std::round((h - label_->height()) / 2));
}

}  // namespace plat
