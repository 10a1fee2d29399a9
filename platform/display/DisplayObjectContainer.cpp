/*
 * Holds children as shared_ptrs in drawing order and keeps each child's parent_ and renderParent_
 * pointing at the container. Adding under a staged container hands the stage to the whole subtree
 * and sends ADDED_TO_STAGE to each object that joined; removal sends REMOVED_FROM_STAGE while
 * objects still see the stage, then unlinks. Each structural change calls markChanged so the stage
 * re-examines the tree.
 */
#include "platform/display/DisplayObjectContainer.h"

#include <algorithm>

#include "platform/core/Error.h"
#include "platform/display/Stage.h"

namespace plat {

namespace {

// A fresh Event for each object, dispatched in the order the objects were collected.
void dispatchEach(const std::vector<std::shared_ptr<DisplayObject>>& objects,
                  const char16_t* type) {
    for (const auto& o : objects) {
        Event e(type);
        o->dispatchEvent(e);
    }
}

}  // namespace

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children may outlive the container through other shared_ptrs, so their back pointers are
    // cleared and they leave the stage without events.
    for (auto& c : children_) {
        c->parent_ = nullptr;
        c->renderParent_ = nullptr;
        c->setStageTree(nullptr, nullptr);
    }
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(
    std::shared_ptr<DisplayObject> child) {
    return addChildAt(std::move(child), numChildren());
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(
    std::shared_ptr<DisplayObject> child, int index) {
    if (!child) return nullptr;
    // Walks up the render parents from this container; meeting the child, itself included, means
    // the add would make a cycle.
    for (const DisplayObject* p = this; p; p = p->renderParent_)
        if (p == child.get())
            throw Error(u"A display object cannot be added to itself or its descendant");

    if (DisplayObjectContainer* old = child->parent_) {
        int at = old->getChildIndex(child.get());
        // Erasing first shrinks the count the index is clamped to: with 3 children, addChild of
        // child 0 clamps 3 to 2 and puts it last.
        if (old == this) {
            // Re-adding moves the child within this container; it stays on the stage.
            children_.erase(children_.begin() + at);
            index = std::clamp(index, 0, numChildren());
            children_.insert(children_.begin() + index, child);
            markChanged();
            return child;
        }
        // Leaving the old container sends its removal events before this one links the child.
        old->removeChildAt(at);
    }
    // A negative index puts the child first; one past the end appends.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
    child->renderParent_ = this;
    markChanged();
    // Events go out only after the child is inserted and linked, so listeners find it in place.
    if (stage_) {
        std::vector<std::shared_ptr<DisplayObject>> joined;
        child->setStageTree(stage_, &joined);
        dispatchEach(joined, Event::ADDED_TO_STAGE);
    }
    return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::detach(int index) {
    // index must be in range; the public callers check it.
    std::shared_ptr<DisplayObject> child = children_[index];
    if (child->stage_) {
        // Listeners see the object still on the stage, as it leaves.
        std::vector<std::shared_ptr<DisplayObject>> leaving;
        Stage* stage = child->stage_;
        child->setStageTree(nullptr, &leaving);
        // The stage is put back on the collected objects just for dispatch, then cleared again.
        for (auto& o : leaving) o->stage_ = stage;
        for (auto& o : leaving) {
            Event e(Event::REMOVED_FROM_STAGE);
            o->dispatchEvent(e);
        }
        for (auto& o : leaving) o->stage_ = nullptr;
        // Notified directly through the pointer kept earlier, as the child no longer holds it.
        stage->noteChange();
        // A listener may have moved things around meanwhile.
        index = getChildIndex(child.get());
        if (index < 0) return child;
    }
    children_.erase(children_.begin() + index);
    child->parent_ = nullptr;
    child->renderParent_ = nullptr;
    child->setStageTree(nullptr, nullptr);
    markChanged();
    return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(
    const std::shared_ptr<DisplayObject>& child) {
    return removeChild(child.get());
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(const DisplayObject* child) {
    int index = getChildIndex(child);
    if (index < 0) return nullptr;
    return detach(index);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) return nullptr;
    return detach(index);
}

// Removing from the end keeps the remaining indices valid; each removal sends its own events.
void DisplayObjectContainer::removeChildren() {
    while (!children_.empty()) detach(numChildren() - 1);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index];
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildByName(const String& name) const {
    for (const auto& c : children_)
        if (c->name() == name) return c;
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

void DisplayObjectContainer::setChildIndex(const DisplayObject* child, int index) {
    int at = getChildIndex(child);
    if (at < 0) return;
    // Clamped to the last valid index, so moving past either end puts the child first or last.
    index = std::clamp(index, 0, numChildren() - 1);
    if (index == at) return;
    // Holding a copy keeps the child alive between erase and insert.
    auto keep = children_[at];
    children_.erase(children_.begin() + at);
    children_.insert(children_.begin() + index, keep);
    markChanged();
}

bool DisplayObjectContainer::contains(const DisplayObject* child) const {
    // Follows parent_, not renderParent_, so a button's state is not counted; the container itself
    // counts.
    for (const DisplayObject* p = child; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

DisplayObject* DisplayObjectContainer::renderChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index].get();
}

}  // namespace plat
