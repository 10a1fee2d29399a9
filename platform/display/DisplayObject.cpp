/*
 * Setters store position, scale, alpha and visibility, and each real change calls markChanged so
 * the stage re-examines its tree. Geometry composes transform() up the renderParent_ chain, so a
 * button's state is placed in the button's space. render applies the object's matrix and alpha,
 * then emitOwn tags the commands it appends with owner, index and content version for damage
 * tracking and recurses through renderChildAt. Hit testing inverts matrices down the same child
 * list, and setStageTree hands the stage to descendants and to the states a button parents.
 */
#include "platform/display/DisplayObject.h"

#include <algorithm>
#include <cmath>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/DrawList.h"
#include "platform/display/SimpleButton.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"

namespace plat {

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

void DisplayObject::markChanged() {
    if (stage_) stage_->noteChange();
}

void DisplayObject::invalidateContent() {
    ++contentVersion_;
    markChanged();
}

void DisplayObject::setX(double v) {
    // An equal value returns early so no change is reported to the stage; the other setters do the
    // same.
    if (v == x_) return;
    x_ = v;
    markChanged();
}

void DisplayObject::setY(double v) {
    if (v == y_) return;
    y_ = v;
    markChanged();
}

void DisplayObject::setScaleX(double v) {
    if (v == scaleX_) return;
    scaleX_ = v;
    markChanged();
}

void DisplayObject::setScaleY(double v) {
    if (v == scaleY_) return;
    scaleY_ = v;
    markChanged();
}

void DisplayObject::setAlpha(double v) {
    // A NaN would pass std::clamp unchanged and never compare equal, so it is treated as fully
    // transparent.
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, 0.0, 1.0);
    if (v == alpha_) return;
    alpha_ = v;
    markChanged();
}

void DisplayObject::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    markChanged();
}

double DisplayObject::width() const { return boundsUnder(transform()).width; }

double DisplayObject::height() const { return boundsUnder(transform()).height; }

void DisplayObject::setWidth(double w) {
    // Measured under the identity, so the current scale is ignored: own width 50 and w 100 give
    // scaleX 2. With no extent or a non-finite w the scale stays as it is.
    double own = boundsUnder(Matrix()).width;
    if (own > 0 && std::isfinite(w)) setScaleX(w / own);
}

void DisplayObject::setHeight(double h) {
    double own = boundsUnder(Matrix()).height;
    if (own > 0 && std::isfinite(h)) setScaleY(h / own);
}

Matrix DisplayObject::transform() const { return Matrix(scaleX_, 0, 0, scaleY_, x_, y_); }

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = transform();
    // Each ancestor's transform is applied after the one below it, mapping outward until an object
    // with no render parent.
    for (const DisplayObject* p = renderParent_; p; p = p->renderParent_) m.concat(p->transform());
    return m;
}

Rectangle DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    // Null or the object itself means its own local units, with no transform.
    if (!targetSpace || targetSpace == this) return boundsUnder(Matrix());
    Matrix m = concatenatedMatrix();
    Matrix toTarget = targetSpace->concatenatedMatrix();
    // The inverse maps root units into targetSpace's local units, so the combined matrix goes from
    // this object's units to targetSpace's.
    toTarget.invert();
    m.concat(toTarget);
    return boundsUnder(m);
}

Point DisplayObject::localToGlobal(const Point& p) const {
    return concatenatedMatrix().transformPoint(p);
}

Point DisplayObject::globalToLocal(const Point& p) const {
    Matrix m = concatenatedMatrix();
    m.invert();
    return m.transformPoint(p);
}

Rectangle DisplayObject::contentBounds() const { return {}; }

void DisplayObject::emitContent(DrawList&, const Matrix&, const ColorTransform&) const {}

Rectangle DisplayObject::boundsUnder(const Matrix& m) const {
    Rectangle r;
    Rectangle own = contentBounds();
    // Empty own content adds nothing, so a container's bounds come from its children alone.
    if (!own.isEmpty()) r = m.transformRect(own);
    for (int i = 0, n = renderChildCount(); i < n; ++i) {
        const DisplayObject* c = renderChildAt(i);
        if (!c) continue;
        Matrix cm = c->transform();
        // The child's transform followed by m maps the child's units into the same space as this
        // object's content.
        cm.concat(m);
        r = r.unionWith(c->boundsUnder(cm));
    }
    return r;
}

void DisplayObject::emitOwn(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const {
    // Marks where this object's commands start, so only they are tagged; children tag their own in
    // their render calls.
    size_t first = out.size();
    emitContent(out, toTarget, ct);
    auto& cmds = out.commands();
    for (size_t i = first; i < cmds.size(); ++i) {
        cmds[i].owner = this;
        // ownerIndex counts from 0 within this object's own commands, not the whole list.
        cmds[i].ownerIndex = static_cast<uint32_t>(i - first);
        cmds[i].contentVersion = contentVersion_;
    }
    for (int i = 0, n = renderChildCount(); i < n; ++i)
        if (const DisplayObject* c = renderChildAt(i)) c->render(out, toTarget, ct);
}

void DisplayObject::render(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const {
    // An invisible or fully transparent object emits nothing, and neither do its children.
    if (!visible_ || alpha_ <= 0) return;
    Matrix m = transform();
    m.concat(toTarget);
    if (alpha_ == 1) {
        emitOwn(out, m, ct);
        return;
    }
    ColorTransform c = ct;
    // Both terms are scaled so alpha compounds down the tree: an inherited multiplier of 0.5 under
    // alpha 0.4 becomes 0.2.
    c.alphaMultiplier *= alpha_;
    c.alphaOffset *= alpha_;
    emitOwn(out, m, c);
}

void DisplayObject::renderAsRoot(DrawList& out, const Matrix& toTarget,
                                 const ColorTransform& ct) const {
    emitOwn(out, toTarget, ct);
}

bool DisplayObject::hitLocal(const Point& p) const {
    // Own content is hit by its bounding rectangle, not by pixels; children are then tried
    // last-drawn first.
    if (contentBounds().contains(p.x, p.y)) return true;
    for (int i = renderChildCount() - 1; i >= 0; --i) {
        const DisplayObject* c = renderChildAt(i);
        if (!c || !c->visible_) continue;
        Matrix inv = c->transform();
        if (!inv.isInvertible()) continue;  // zero scale: hit nowhere
        inv.invert();
        if (c->hitLocal(inv.transformPoint(p))) return true;
    }
    return false;
}

bool DisplayObject::hitTestPoint(double stageX, double stageY) const {
    // Only this object's own visibility is checked; ancestors' visibility is not.
    if (!visible_) return false;
    Matrix m = concatenatedMatrix();
    if (!m.isInvertible()) return false;
    m.invert();
    return hitLocal(m.transformPoint({stageX, stageY}));
}

EventDispatcher* DisplayObject::eventParent() const { return parent_; }

// Empty when the object is not owned by a shared_ptr.
std::shared_ptr<const void> DisplayObject::keepAlive() const { return weak_from_this().lock(); }

void DisplayObject::willDeliver(Event& event) const {
    // Each object the event reaches gets localX/localY in its own units.
    if (auto* me = dynamic_cast<MouseEvent*>(&event)) {
        Point p = globalToLocal({me->stageX, me->stageY});
        me->localX = p.x;
        me->localY = p.y;
    }
}

void DisplayObject::setStageTree(Stage* stage,
                                 std::vector<std::shared_ptr<DisplayObject>>* changed) {
    // Only objects whose stage actually changes are collected, each before its descendants.
    if (stage_ != stage) {
        stage_ = stage;
        if (changed) {
            if (auto self = weak_from_this().lock()) changed->push_back(std::move(self));
        }
    }
    // A button's render children list only its current state, so all four states are walked here,
    // but only those the button parents; a state placed elsewhere keeps its own stage.
    if (auto* button = dynamic_cast<SimpleButton*>(this)) {
        // Every state, shown or not, follows the button.
        for (const auto& s :
             {button->upState(), button->overState(), button->downState(), button->hitTestState()})
            if (s && s->renderParent_ == this) s->setStageTree(stage, changed);
        return;
    }
    for (int i = 0, n = renderChildCount(); i < n; ++i)
        if (DisplayObject* c = renderChildAt(i)) c->setStageTree(stage, changed);
}

}  // namespace plat
