#include "platform/display/DisplayObjectContainer.h"

namespace plat {

DisplayObjectContainer::DisplayObjectContainer() = default;
DisplayObjectContainer::~DisplayObjectContainer() = default;
std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(std::shared_ptr<DisplayObject> c) { children_.push_back(c); return c; }
std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(std::shared_ptr<DisplayObject> c, int) { return addChild(c); }
std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(const std::shared_ptr<DisplayObject>&) { return nullptr; }
std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(const DisplayObject*) { return nullptr; }
std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int) { return nullptr; }
void DisplayObjectContainer::removeChildren() {}
std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int) const { return nullptr; }
std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildByName(const String&) const { return nullptr; }
int DisplayObjectContainer::getChildIndex(const DisplayObject*) const { return -1; }
void DisplayObjectContainer::setChildIndex(const DisplayObject*, int) {}
bool DisplayObjectContainer::contains(const DisplayObject*) const { return false; }
DisplayObject* DisplayObjectContainer::renderChildAt(int) const { return nullptr; }
std::shared_ptr<DisplayObject> DisplayObjectContainer::detach(int) { return nullptr; }

}  // namespace plat
