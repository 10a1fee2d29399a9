/*
 * Holds four state objects: the one currentState picks from enabled and the pointer phase is the
 * single render child, and hitTestState alone decides hits. A state with no parent of its own is
 * drawn inside the button and follows its stage.
 */
#include "platform/display/SimpleButton.h"

#include "platform/display/Stage.h"

namespace plat {

SimpleButton::SimpleButton(std::shared_ptr<DisplayObject> up, std::shared_ptr<DisplayObject> over,
                           std::shared_ptr<DisplayObject> down,
                           std::shared_ptr<DisplayObject> hit) {
    replaceState(up_, std::move(up));
    replaceState(over_, std::move(over));
    replaceState(down_, std::move(down));
    replaceState(hit_, std::move(hit));
}

SimpleButton::~SimpleButton() {
    // States the button parents leave its space and stage; states owned elsewhere are left alone.
    for (auto* s : {&up_, &over_, &down_, &hit_})
        if (*s && (*s)->renderParent_ == this) {
            (*s)->renderParent_ = nullptr;
            (*s)->setStageTree(nullptr, nullptr);
        }
}

void SimpleButton::replaceState(std::shared_ptr<DisplayObject>& slot,
                                std::shared_ptr<DisplayObject> s) {
    if (slot == s) return;
    std::shared_ptr<DisplayObject> old = std::move(slot);
    slot = std::move(s);
    // The old object is detached only if no other slot still holds it: one object used as up and
    // over stays attached when over is replaced.
    if (old && old != up_ && old != over_ && old != down_ && old != hit_ &&
        old->renderParent_ == this) {
        old->renderParent_ = nullptr;
        old->setStageTree(nullptr, nullptr);
    }
    // A state that is already some container's child keeps its parent and stage; the button draws
    // it without taking it over.
    if (slot && !slot->parent_) {
        // Shown inside the button: positioned in its space, and on its stage so that its own
        // changes are seen.
        slot->renderParent_ = this;
        slot->setStageTree(stage_, nullptr);
    }
    markChanged();
}

void SimpleButton::setUpState(std::shared_ptr<DisplayObject> s) { replaceState(up_, std::move(s)); }
void SimpleButton::setOverState(std::shared_ptr<DisplayObject> s) {
    replaceState(over_, std::move(s));
}
void SimpleButton::setDownState(std::shared_ptr<DisplayObject> s) {
    replaceState(down_, std::move(s));
}
void SimpleButton::setHitTestState(std::shared_ptr<DisplayObject> s) {
    replaceState(hit_, std::move(s));
}

std::shared_ptr<DisplayObject> SimpleButton::currentState() const {
    // A disabled button always shows its up state, whatever the pointer does.
    if (!enabled) return up_;
    switch (phase_) {
        case Phase::DOWN:
            // Missing states fall back: down to over to up.
            return down_ ? down_ : (over_ ? over_ : up_);
        case Phase::OVER:
            return over_ ? over_ : up_;
        case Phase::UP:
            break;
    }
    return up_;
}

DisplayObject* SimpleButton::renderChildAt(int index) const {
    return index == 0 ? currentState().get() : nullptr;
}

bool SimpleButton::hitsButton(double stageX, double stageY) const {
    if (!visible() || !hit_) return false;
    Matrix m = hit_->transform();
    // The hit state's own transform followed by the button's stage matrix maps hit units to stage
    // pixels.
    m.concat(concatenatedMatrix());
    if (!m.isInvertible()) return false;
    m.invert();
    return hit_->hitLocal(m.transformPoint({stageX, stageY}));
}

void SimpleButton::setPointer(bool over, bool pressedHere) {
    // Down only when the pointer is over and was pressed on this button; pressed elsewhere it is
    // just over.
    Phase next = over ? (pressedHere ? Phase::DOWN : Phase::OVER) : Phase::UP;
    if (next == phase_) return;
    auto before = currentState();
    phase_ = next;
    // Redrawn only when the shown object changes: with no over state, OVER and UP both show up.
    if (currentState() != before) markChanged();
}

}  // namespace plat
