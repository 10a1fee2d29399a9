#pragma once
#include <memory>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace plat {

// A display object that owns an ordered list of children (drawn first to last).
class DisplayObjectContainer : public DisplayObject {
  public:
    DisplayObjectContainer();
    ~DisplayObjectContainer() override;

    // Appends the child; a child with another parent is moved here first. Adding an object
    // to itself or to one of its descendants throws plat::Error.
    std::shared_ptr<DisplayObject> addChild(std::shared_ptr<DisplayObject> child);
    // index is clamped to 0..numChildren().
    std::shared_ptr<DisplayObject> addChildAt(std::shared_ptr<DisplayObject> child, int index);
    // Absent: returns null and changes nothing.
    std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& child);
    std::shared_ptr<DisplayObject> removeChild(const DisplayObject* child);
    // Out of range: returns null.
    std::shared_ptr<DisplayObject> removeChildAt(int index);
    void removeChildren();
    std::shared_ptr<DisplayObject> getChildAt(int index) const;  // null out of range
    // Direct children only, the first with that name.
    std::shared_ptr<DisplayObject> getChildByName(const String& name) const;
    int getChildIndex(const DisplayObject* child) const;  // -1 if absent
    void setChildIndex(const DisplayObject* child, int index);
    int numChildren() const { return static_cast<int>(children_.size()); }
    // This object or one of its descendants.
    bool contains(const DisplayObject* child) const;
    bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool v) { mouseChildren_ = v; }

    int renderChildCount() const override { return numChildren(); }
    DisplayObject* renderChildAt(int index) const override;

  private:
    std::shared_ptr<DisplayObject> detach(int index);
    std::vector<std::shared_ptr<DisplayObject>> children_;
    bool mouseChildren_ = true;
};

}  // namespace plat
