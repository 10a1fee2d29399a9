#include "platform/display/DisplayObject.h"

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/DrawList.h"

namespace plat {

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;
void DisplayObject::setX(double v) { x_ = v; }
void DisplayObject::setY(double v) { y_ = v; }
void DisplayObject::setScaleX(double v) { scaleX_ = v; }
void DisplayObject::setScaleY(double v) { scaleY_ = v; }
void DisplayObject::setAlpha(double v) { alpha_ = v; }
void DisplayObject::setVisible(bool v) { visible_ = v; }
double DisplayObject::width() const { return 0; }
void DisplayObject::setWidth(double) {}
double DisplayObject::height() const { return 0; }
void DisplayObject::setHeight(double) {}
Matrix DisplayObject::transform() const { return Matrix(scaleX_, 0, 0, scaleY_, x_, y_); }
Matrix DisplayObject::concatenatedMatrix() const { return transform(); }
Rectangle DisplayObject::getBounds(const DisplayObject*) const { return {}; }
Point DisplayObject::localToGlobal(const Point& p) const { return p; }
Point DisplayObject::globalToLocal(const Point& p) const { return p; }
Rectangle DisplayObject::contentBounds() const { return {}; }
void DisplayObject::emitContent(DrawList&, const Matrix&, const ColorTransform&) const {}
void DisplayObject::render(DrawList&, const Matrix&, const ColorTransform&) const {}
void DisplayObject::renderAsRoot(DrawList&, const Matrix&, const ColorTransform&) const {}
bool DisplayObject::hitTestPoint(double, double) const { return false; }
void DisplayObject::invalidateContent() {}
void DisplayObject::markChanged() {}
EventDispatcher* DisplayObject::eventParent() const { return parent_; }
std::shared_ptr<const void> DisplayObject::keepAlive() const { return weak_from_this().lock(); }
void DisplayObject::willDeliver(Event&) const {}
Rectangle DisplayObject::boundsUnder(const Matrix&) const { return {}; }
bool DisplayObject::hitLocal(const Point&) const { return false; }
void DisplayObject::emitOwn(DrawList&, const Matrix&, const ColorTransform&) const {}
void DisplayObject::setStageTree(Stage*, std::vector<std::shared_ptr<DisplayObject>>*) {}

}  // namespace plat
